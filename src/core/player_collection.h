#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/player_event.h"

namespace perchlight {

// The stable list of reported players, the player the media card shows and
// the player the system names as its Now Playing player.
struct PlayerCollection {
    std::vector<PlaybackSnapshot> players;  // display order
    std::optional<std::string> selectedID;  // names a listed player or is absent
    std::optional<std::string> systemID;  // the last event's default id, as sent

    const PlaybackSnapshot* selected() const;
    std::optional<std::size_t> selectedIndex() const;

    // Merges an event: players that stay keep their place and take their new
    // state, new ones are appended, gone ones dropped; then the selection is
    // decided again (following the system's player when asked to).
    void update(const PlayerEvent& event, bool followsActivePlayer);
    // Selects a listed player; false (and no change) when it is not listed.
    bool select(const std::string& playerID);
    // Moves the selection by a signed step with wrap-around; false when it
    // cannot move (fewer than two players, no selection, a whole turn).
    bool cycle(long long step);

    friend bool operator==(const PlayerCollection&, const PlayerCollection&) = default;
};

}  // namespace perchlight
