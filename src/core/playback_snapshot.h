#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/date.h"

namespace perchlight {

// The transport commands a player takes. The raw values are the command
// numbers of the Now Playing adapter's "send" invocation.
enum class MediaCommand { togglePlayPause = 2, next = 4, previous = 5 };

int mediaCommandNumber(MediaCommand command);
// Exactly 2, 4 and 5; anything else is no command.
std::optional<MediaCommand> mediaCommandFromNumber(long long number);

// The players driven by Apple events instead of the adapter.
enum class ScriptablePlayer { music, spotify };

inline constexpr std::array<ScriptablePlayer, 2> allScriptablePlayers{ScriptablePlayer::music,
                                                                      ScriptablePlayer::spotify};
// The bundle identifier: "com.apple.Music", "com.spotify.client".
std::string_view scriptablePlayerBundleIdentifier(ScriptablePlayer player);
// The display name: "Music", "Spotify".
std::string_view scriptablePlayerName(ScriptablePlayer player);
// An exact, case-sensitive match of the bundle identifier.
std::optional<ScriptablePlayer> scriptablePlayerFromBundleIdentifier(std::string_view bundleIdentifier);

// How a snapshot's player is controlled.
struct PlayerControlRoute {
    enum class Kind { application, system, unavailable };
    Kind kind = Kind::unavailable;
    std::optional<ScriptablePlayer> player;  // set with `application` only

    static PlayerControlRoute application(ScriptablePlayer player) { return {Kind::application, player}; }
    static PlayerControlRoute system() { return {Kind::system, std::nullopt}; }
    static PlayerControlRoute unavailable() { return {Kind::unavailable, std::nullopt}; }

    friend bool operator==(const PlayerControlRoute&, const PlayerControlRoute&) = default;
};

// One media player as the Now Playing adapter reports it. Every field is
// absent when the adapter did not report it. Times are microseconds.
struct PlaybackSnapshot {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> parentApplicationBundleIdentifier;
    std::optional<std::int64_t> processIdentifier;
    std::optional<bool> playing;
    std::optional<double> durationMicros;
    std::optional<double> elapsedTimeMicros;
    std::optional<double> timestampEpochMicros;  // since 1970-01-01 UTC
    std::optional<double> playbackRate;
    std::optional<std::string> artworkData;  // Base64 of the image file
    std::optional<bool> prohibitsSkip;
    std::optional<std::string> sourceName;
    std::optional<std::string> trackIdentifier;
    std::optional<bool> supportsSeeking;
    std::optional<bool> isLive;
    std::optional<bool> canControl;

    // A demonstration item from seconds; it has no process and so no player.
    static PlaybackSnapshot sample(std::optional<std::string> title, std::optional<std::string> artist,
                                   std::optional<std::string> album, std::optional<std::string> bundleIdentifier,
                                   bool playing, std::optional<double> duration, double elapsed, Date timestamp);

    bool hasMedia() const;
    std::optional<double> duration() const;  // seconds, only when finite and above 0
    double position(Date at) const;  // seconds, 0 ... duration
    double progress(Date at) const;  // 0 ... 1
    // "812:com.apple.Music" when the process id is above 0 and the bundle is not empty.
    std::optional<std::string> playerID() const;
    bool matchesTrack(const PlaybackSnapshot& other) const;
    std::optional<ScriptablePlayer> scriptablePlayer() const;
    PlayerControlRoute controlRoute() const;
    bool controlsAvailable() const;
    bool seekingAvailable() const;
    // The target of a relative seek, clamped to the item; none when it cannot seek.
    std::optional<double> seekPosition(double by, Date at) const;

    // The process id lies in 1 ... 2,147,483,647.
    bool hasControllableProcess() const;

    friend bool operator==(const PlaybackSnapshot&, const PlaybackSnapshot&) = default;
};

// JSON under the field names; encoding writes only present fields, decoding
// takes null as absent and throws on a value of the wrong type.
void to_json(nlohmann::json& json, const PlaybackSnapshot& snapshot);
void from_json(const nlohmann::json& json, PlaybackSnapshot& snapshot);

}  // namespace perchlight
