#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/playback_snapshot.h"
#include "core/player_event.h"
#include "core/smart_focus_settings.h"
#include "core/uuid.h"
#include "smartfocus/smart_focus_event.h"

namespace perchlight {

// The source a user may exclude: the parent application, else the player's
// own application, else the empty text.
std::string mediaSource(const PlaybackSnapshot& player);

const PlaybackSnapshot* findPlayer(const std::vector<PlaybackSnapshot>& players, const std::string& playerID);

// The player whose start deserves a preview between two consecutive lists:
// the default player is playing, its source is not excluded, and it is a
// different player than before or was not playing before.
std::optional<std::string> startedMediaPlayer(const PlayerEvent& previous, const PlayerEvent& next,
                                              const SmartFocusSettings& settings);

// Every start is its own occurrence, so the id carries a fresh UUID.
SmartFocusEvent mediaStartedEvent(const std::string& playerID, const Uuid& occurrence, double now);

// A media event stays while its player (looked up in the current players,
// else in the last list received) plays and is not excluded.
bool isMediaEventStillRelevant(const SmartFocusEvent& event, const std::vector<PlaybackSnapshot>& currentPlayers,
                               const std::optional<PlayerEvent>& lastList, const SmartFocusSettings& settings);

}  // namespace perchlight
