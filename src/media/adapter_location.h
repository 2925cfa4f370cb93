#pragma once

#include <optional>
#include <string>

namespace perchlight {

// The Now Playing adapter's file name; it ships beside the app's executable.
inline constexpr const char* nowPlayingAdapterName = "perchlight-nowplaying";

// The adapter next to the running executable (/proc/self/exe), when it is
// there and executable.
std::optional<std::string> locateAdapterBesideExecutable();

}  // namespace perchlight
