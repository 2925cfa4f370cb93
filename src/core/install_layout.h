#pragma once

#include <array>
#include <string>
#include <string_view>

namespace perchlight {

// Where the program finds its private files: the app library and the Now
// Playing adapter. Installed, they live in lib/perchlight/ beside the bin/
// folder that holds the program (a launcher's PATH has no business with
// them); in a build tree they sit beside the program. Both are found from
// the program's own path, so a prefix can move as a whole.
//
// Header only: the program entry uses it before it has loaded anything but
// the C library.
inline constexpr std::string_view installedPrivateFolder = "lib/perchlight";

// The paths to try for a private file, best first, for the program at
// `executable` (an absolute path, as /proc/self/exe names it).
inline std::array<std::string, 2> privateFileCandidates(std::string_view executable, std::string_view fileName) {
    const auto slash = executable.rfind('/');
    const std::string folder =
        slash == std::string_view::npos ? std::string(".") : std::string(executable.substr(0, slash));
    std::string installed = folder + "/../";
    installed.append(installedPrivateFolder).append("/").append(fileName);
    std::string beside = folder + "/";
    beside.append(fileName);
    return {installed, beside};
}

}  // namespace perchlight
