/*
 * Compares two successive player lists to find a start worth previewing, builds its event, and
 * later checks whether that event still holds. Both checks share the same player lookup and
 * exclusion test, so excluding a source also ends events already waiting.
 */
#include "smartfocus/smart_focus_media_events.h"

namespace perchlight {

namespace {

bool isExcluded(const SmartFocusSettings& settings, const PlaybackSnapshot& player) {
    return settings.excludedMediaSources.contains(mediaSource(player));
}

}  // namespace

std::string mediaSource(const PlaybackSnapshot& player) {
    // The parent comes first, so excluding an application covers players that name it as their
    // parent.
    if (player.parentApplicationBundleIdentifier) return *player.parentApplicationBundleIdentifier;
    if (player.bundleIdentifier) return *player.bundleIdentifier;
    return {};
}

const PlaybackSnapshot* findPlayer(const std::vector<PlaybackSnapshot>& players, const std::string& playerID) {
    for (const auto& player : players) {
        if (player.playerID() == playerID) return &player;
    }
    return nullptr;
}

std::optional<std::string> startedMediaPlayer(const PlayerEvent& previous, const PlayerEvent& next,
                                              const SmartFocusSettings& settings) {
    if (!next.defaultPlayerID) return std::nullopt;
    const PlaybackSnapshot* player = findPlayer(next.players, *next.defaultPlayerID);
    if (!player || player->playing != true) return std::nullopt;
    if (isExcluded(settings, *player)) return std::nullopt;
    // The earlier state matters only when the default player is unchanged. A player that was
    // already playing and has just become the default counts as started.
    if (previous.defaultPlayerID == next.defaultPlayerID) {
        const PlaybackSnapshot* before = findPlayer(previous.players, *next.defaultPlayerID);
        if (before && before->playing == true) return std::nullopt;  // it was already playing
    }
    return next.defaultPlayerID;
}

SmartFocusEvent mediaStartedEvent(const std::string& playerID, const Uuid& occurrence, double now) {
    // Made at 100, the event is ready at 101 and expires at 110, so a start that stops again
    // within the first second can be dropped unseen.
    return SmartFocusEvent("media:" + occurrence.text(), SmartFocusTarget{CornerApp::media, playerID},
                           SmartFocusKind::mediaStarted, "Now playing", now, 1, 10);
}

bool isMediaEventStillRelevant(const SmartFocusEvent& event, const std::vector<PlaybackSnapshot>& currentPlayers,
                               const std::optional<PlayerEvent>& lastList, const SmartFocusSettings& settings) {
    if (!event.target().itemID) return false;
    const std::string& playerID = *event.target().itemID;
    const PlaybackSnapshot* player = findPlayer(currentPlayers, playerID);
    // The older list serves only a player missing from the current one; a player found there but
    // not playing is final.
    if (!player && lastList) player = findPlayer(lastList->players, playerID);
    if (!player) return false;
    return player->playing == true && !isExcluded(settings, *player);
}

}  // namespace perchlight
