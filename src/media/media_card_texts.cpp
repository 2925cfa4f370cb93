/*
 * Turns a playback snapshot, a source name or a player index into the strings of a media card, and
 * into the enabled state of its controls. The functions keep no state and read no clock: the
 * caller passes the date at which a position is wanted. Title and subtitle treat an absent and an
 * empty string alike and fall back to a fixed text or the source name. The control state combines
 * what the snapshot permits with the caller's busy flag.
 */
#include "media/media_card_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::string mediaTimeText(double seconds) {
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined,
    // so it is caught before the cast; infinities end here too.
    if (!std::isfinite(seconds)) return "0:00";
    const long long whole = static_cast<long long>(std::floor(std::clamp(seconds, 0.0, 3'599'999.0)));
    char buffer[32];
    if (whole < 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
    } else {
        // 3725 seconds gives 1, then 62 % 60 = 2, then 5, written 1:02:05.
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return buffer;
}

std::string playerCardTimeText(const PlaybackSnapshot& snapshot, std::optional<double> scrubPosition, Date at) {
    if (!snapshot.duration()) return MediaCardText::live;
    return mediaTimeText(scrubPosition ? *scrubPosition : snapshot.position(at));
}

std::string playerBadgeText(int playerIndex, int playerCount) {
    return std::to_string(playerIndex + 1) + "/" + std::to_string(playerCount);
}

std::string playerBadgeAccessibilityLabel(int playerIndex, int playerCount) {
    return "Player " + std::to_string(playerIndex + 1) + " of " + std::to_string(playerCount) + ". Next player";
}

std::string playerSourceLabel(std::string_view source) {
    if (source == "Google Chrome") return "CHROME";
    return unicode::upper(source);
}

std::string openSourceText(std::string_view source) { return "Open " + std::string(source); }

std::string playerTitleText(const PlaybackSnapshot& snapshot) {
    return hasText(snapshot.title) ? *snapshot.title : MediaCardText::untitled;
}

std::string playerTitleHelp(const PlaybackSnapshot& snapshot, std::string_view source) {
    return playerTitleText(snapshot) + " \u2014 Open " + std::string(source);
}

std::string playerSubtitleText(const PlaybackSnapshot& snapshot, std::string_view source) {
    return hasText(snapshot.artist) ? *snapshot.artist : std::string(source);
}

std::string playerSubtitleHelp(const PlaybackSnapshot& snapshot) {
    std::string help;
    // The separator is added only once some text stands before it, so an album without an artist
    // gets no leading dot.
    for (const auto* part : {&snapshot.artist, &snapshot.album}) {
        if (!hasText(*part)) continue;
        if (!help.empty()) help += " \u00b7 ";
        help += **part;
    }
    return help;
}

std::string commandErrorAccessibilityLabel(std::string_view error) {
    return std::string(error) + " Open player settings.";
}

PlayerCardControls playerCardControls(const PlaybackSnapshot& snapshot, bool commandsBusy) {
    PlayerCardControls controls;
    controls.playing = snapshot.playing.value_or(false);
    const bool available = snapshot.controlsAvailable() && !commandsBusy;
    // An unknown skip rule counts as skipping allowed; only an explicit true blocks it.
    const bool skips = available && !snapshot.prohibitsSkip.value_or(false);
    controls.previousEnabled = skips;
    controls.nextEnabled = skips;
    controls.playPauseEnabled = available;
    // Unlike the buttons, the progress line stays offered when the snapshot's controls are
    // unavailable.
    controls.progressEnabled = !commandsBusy;
    controls.playPauseLabel = controls.playing ? MediaCardText::pause : MediaCardText::play;
    controls.playPauseHelp =
        !snapshot.controlsAvailable() ? MediaCardText::openPlayerForControls : controls.playPauseLabel;
    controls.timelineInterval = controls.playing ? 1 : 60;
    return controls;
}

}  // namespace perchlight
