#pragma once

#include <optional>
#include <string>

namespace perchlight {

// The Now Playing adapter's file name; it ships with the app's private files.
inline constexpr const char* nowPlayingAdapterName = "perchlight-nowplaying";

// The adapter for the running program (/proc/self/exe): in the installed
// private folder, else beside the program as in a build tree; none when
// neither holds an executable file.
std::optional<std::string> locateAdapterBesideExecutable();

// The same search for the program at `executable`.
std::optional<std::string> locateAdapterFor(const std::string& executable);

}  // namespace perchlight
