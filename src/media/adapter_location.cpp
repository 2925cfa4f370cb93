#include "media/adapter_location.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace perchlight {

std::optional<std::string> locateAdapterBesideExecutable() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const auto adapter = executable.parent_path() / nowPlayingAdapterName;
    if (!std::filesystem::is_regular_file(adapter, error) || ::access(adapter.c_str(), X_OK) != 0) return std::nullopt;
    return adapter.string();
}

}  // namespace perchlight
