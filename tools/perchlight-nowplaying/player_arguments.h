#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/playback_snapshot.h"

namespace perchlight::nowplaying {

// The well-known name prefix of every MPRIS player.
inline constexpr std::string_view mprisPrefix = "org.mpris.MediaPlayer2.";

// "org.mpris.MediaPlayer2.vlc.instance4711" -> "vlc"; none for other names.
std::optional<std::string> bundleFromBusName(std::string_view busName);

// A player id as the app sends it: a decimal process id in 1 ... 2^31-1, a
// colon, and a non-empty bundle identifier.
struct PlayerAddress {
    std::int64_t processID = 0;
    std::string bundleIdentifier;
};
std::optional<PlayerAddress> parsePlayerID(std::string_view text);

// "2", "4" or "5": digits only.
std::optional<MediaCommand> parseCommandNumber(std::string_view text);

// A finite, non-negative decimal number of seconds ("42.0", "42.25").
std::optional<double> parseSeconds(std::string_view text);

// D-Bus object path syntax: "/" or "/" followed by non-empty elements of
// [A-Za-z0-9_] separated by single slashes, no trailing slash.
bool isValidObjectPath(std::string_view text);

// MPRIS's placeholder for "no track".
inline constexpr std::string_view noTrackPath = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

}  // namespace perchlight::nowplaying
