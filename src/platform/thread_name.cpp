#include "platform/thread_name.h"

namespace perchlight {

std::string shownThreadName(std::string_view label) {
    constexpr std::string_view appPrefix = "app.perchlight.";
    constexpr std::size_t kernelLimit = 15;  // TASK_COMM_LEN less its terminating zero
    std::string name =
        label.starts_with(appPrefix) ? "pl-" + std::string(label.substr(appPrefix.size())) : std::string(label);
    if (name.size() > kernelLimit) name.resize(kernelLimit);
    return name;
}

void nameThread(pthread_t thread, std::string_view label) {
    pthread_setname_np(thread, shownThreadName(label).c_str());
}

}  // namespace perchlight
