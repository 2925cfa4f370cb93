/*
 * Finds the adapter program by trying the private-file candidates in order and taking the first
 * that qualifies.
 */
#include "media/adapter_location.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "core/install_layout.h"

namespace perchlight {

std::optional<std::string> locateAdapterFor(const std::string& executable) {
    for (const std::string& candidate : privateFileCandidates(executable, nowPlayingAdapterName)) {
        std::error_code error;
        // The file check is needed because access() with X_OK also accepts searchable directories;
        // passing an error_code makes a failed lookup skip the candidate instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return std::filesystem::path(candidate).lexically_normal().string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> locateAdapterBesideExecutable() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return locateAdapterFor(executable.string());
}

}  // namespace perchlight
