#include "platform/thread_name.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace perchlight {

namespace {

// A thread's name as /proc shows it, without the line end; empty when gone.
std::string taskName(const std::string& commPath) {
    const int fd = ::open(commPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[32];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0) return {};
    std::string name(text, static_cast<std::size_t>(got));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

}  // namespace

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

int processThreadCount() {
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    // The command's name may hold spaces and parentheses: fields count from the last ')'.
    const char* field = std::strrchr(text, ')');
    if (!field) return 0;
    // After the name: state (3), ppid, pgrp, session, tty, tpgid, flags, minflt,
    // cminflt, majflt, cmajflt, utime, stime, cutime, cstime, priority, nice,
    // num_threads (20).
    for (int number = 2; number < 20; ++number) {
        field = std::strchr(field + 1, ' ');
        if (!field) return 0;
    }
    return static_cast<int>(std::strtol(field + 1, nullptr, 10));
}

void nameThreadsStartedHere(std::string_view label) {
    char own[16] = {};
    if (pthread_getname_np(pthread_self(), own, sizeof own) != 0) return;
    const std::string shown = shownThreadName(label);
    if (shown == own) return;
    const pid_t self = ::gettid();
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    constexpr int taskLimit = 4096;
    int looked = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (++looked > taskLimit) break;
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0 || tid == self) continue;
        const std::string comm = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (taskName(comm) != own) continue;
        const int fd = ::open(comm.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)!::write(fd, shown.data(), shown.size());
        ::close(fd);
    }
    ::closedir(tasks);
}

}  // namespace perchlight
