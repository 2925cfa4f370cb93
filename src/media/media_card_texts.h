#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/playback_snapshot.h"

namespace perchlight {

// The user-facing texts of the media card, the empty media card and the
// progress line, and the small state table of the card's controls. Pure.

namespace MediaCardText {
inline constexpr const char* untitled = "Untitled audio";
inline constexpr const char* live = "LIVE";
inline constexpr const char* badgeHelp = "Two fingers left or right to switch players";
inline constexpr const char* previousTrack = "Previous track";
inline constexpr const char* nextTrack = "Next track";
inline constexpr const char* play = "Play";
inline constexpr const char* pause = "Pause";
inline constexpr const char* openPlayerForControls = "Open this player to use its controls";
inline constexpr const char* closeChromeTabHelp = "Choose a Chrome tab to close\u2026";
inline constexpr const char* closeChromeTab = "Close Chrome tab\u2026";
inline constexpr const char* playerOptions = "Player options";
inline constexpr const char* openPictureInPicture = "Open Picture in Picture";
inline constexpr const char* openingPictureInPicture = "Opening Picture in Picture\u2026";
inline constexpr const char* mediaOptions = "Media options";
inline constexpr const char* noMediaPlaying = "No media playing";
inline constexpr const char* startSomething = "Start a song or video.";
inline constexpr const char* emptyMessageIdentifier = "emptyMediaMessage";
inline constexpr const char* progressLabel = "Playback position";
inline constexpr const char* progressIdentifier = "mediaProgressSlider";
inline constexpr const char* progressHelp = "Drag along the progress line to seek. Arrow keys adjust by five seconds.";
inline constexpr const char* progressSeekable = "Drag to seek";
inline constexpr const char* progressUnavailable = "Seeking unavailable for this item";
}  // namespace MediaCardText

// A playback position as the card writes it: "0:59", "1:02:05"; "0:00" for a
// value that is not finite. Clamped to 0 … 999:59:59, fractions dropped.
std::string mediaTimeText(double seconds);
// The time label: "LIVE" without a known duration, else the position being
// scrubbed or the item's position at `at`.
std::string playerCardTimeText(const PlaybackSnapshot& snapshot, std::optional<double> scrubPosition, Date at);

// The player badge: "2/3", and its spoken form "Player 2 of 3. Next player".
std::string playerBadgeText(int playerIndex, int playerCount);
std::string playerBadgeAccessibilityLabel(int playerIndex, int playerCount);

// The source button: the app's name in capitals ("CHROME" for Google Chrome)
// and its help "Open <source>".
std::string playerSourceLabel(std::string_view source);
std::string openSourceText(std::string_view source);

// The title, or "Untitled audio"; its help adds " — Open <source>".
std::string playerTitleText(const PlaybackSnapshot& snapshot);
std::string playerTitleHelp(const PlaybackSnapshot& snapshot, std::string_view source);

// The line under the title: the artist, or the source without one; its help
// joins the artist and the album that are known with " · ".
std::string playerSubtitleText(const PlaybackSnapshot& snapshot, std::string_view source);
std::string playerSubtitleHelp(const PlaybackSnapshot& snapshot);

// The error button's spoken label: the error sentence and where to go.
std::string commandErrorAccessibilityLabel(std::string_view error);

// What the card's controls allow for a snapshot.
struct PlayerCardControls {
    bool playing = false;
    bool previousEnabled = false;
    bool playPauseEnabled = false;
    bool nextEnabled = false;
    bool progressEnabled = false;  // the progress line is offered (it may still not seek)
    std::string playPauseHelp;
    std::string playPauseLabel;
    double timelineInterval = 60;  // seconds between redraws of time and progress

    friend bool operator==(const PlayerCardControls&, const PlayerCardControls&) = default;
};
PlayerCardControls playerCardControls(const PlaybackSnapshot& snapshot, bool commandsBusy);

}  // namespace perchlight
