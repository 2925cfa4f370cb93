/*
 * Keeps the player list and the selection steady while events replace the players' state. update
 * matches old and new entries by identity, builds the merged list aside, swaps it in and then
 * settles the selection against it. selectedID holds an identity, not a position, so it still fits
 * when players before it are dropped, and selectedIndex looks it up anew on each call.
 */
#include "core/player_collection.h"

#include <unordered_map>

namespace perchlight {

const PlaybackSnapshot* PlayerCollection::selected() const {
    const auto index = selectedIndex();
    return index ? &players[*index] : nullptr;
}

std::optional<std::size_t> PlayerCollection::selectedIndex() const {
    if (!selectedID) return std::nullopt;
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i].playerID() == selectedID) return i;
    return std::nullopt;
}

void PlayerCollection::update(const PlayerEvent& event, bool followsActivePlayer) {
    // Identities of the event's players; a repeated identity keeps its first
    // entry, so a malformed event built by other means cannot break the list.
    std::unordered_map<std::string, const PlaybackSnapshot*> incoming;
    std::vector<std::string> incomingOrder;
    for (const auto& player : event.players) {
        auto id = player.playerID();
        if (!id || incoming.count(*id)) continue;
        incoming.emplace(*id, &player);
        // The map has no order of its own, so this list keeps the event's order for new players.
        // The id is moved out only after emplace has copied it as the key.
        incomingOrder.push_back(std::move(*id));
    }

    std::unordered_map<std::string, const PlaybackSnapshot*> previous;
    std::vector<PlaybackSnapshot> merged;
    std::unordered_map<std::string, bool> placed;
    for (const auto& player : players) {
        auto id = player.playerID();
        if (!id || previous.count(*id)) continue;
        previous.emplace(*id, &player);
        const auto found = incoming.find(*id);
        if (found == incoming.end()) continue;
        merged.push_back(*found->second);
        placed.emplace(*id, true);
    }
    for (const auto& id : incomingOrder)
        if (!placed.count(id)) merged.push_back(*incoming.at(id));

    // The flags of the old list are needed below: read them before replacing it.
    const PlaybackSnapshot* defaultPlayer = nullptr;
    if (event.defaultPlayerID) {
        const auto found = incoming.find(*event.defaultPlayerID);
        if (found != incoming.end()) defaultPlayer = found->second;
    }
    std::optional<bool> defaultWasPlaying;
    if (defaultPlayer) {
        const auto old = previous.find(*event.defaultPlayerID);
        if (old != previous.end()) defaultWasPlaying = old->second->playing;
    }

    // previous points into the old list and must not be used after this line; defaultPlayer points
    // into the event and stays usable.
    players = std::move(merged);
    const bool selectionListed = selectedIndex().has_value();

    if (defaultPlayer) {
        const bool systemSwitched = systemID != event.defaultPlayerID;
        // An empty defaultWasPlaying does not equal false, so a player missing from the old list
        // does not count as just started.
        const bool justStarted = defaultPlayer->playing == true && defaultWasPlaying == false;
        if (followsActivePlayer && (systemSwitched || justStarted)) {
            selectedID = event.defaultPlayerID;
        } else if (!selectionListed) {
            selectedID = event.defaultPlayerID;
        }
    } else if (!selectionListed) {
        // Without a listed default player the choice falls to the first one playing, then to the
        // first in the list, and stays absent for an empty list.
        selectedID.reset();
        for (const auto& player : players)
            if (player.playing == true) {
                selectedID = player.playerID();
                break;
            }
        if (!selectedID && !players.empty()) selectedID = players.front().playerID();
    }
    // Written last because systemSwitched compares against the id of the previous event.
    systemID = event.defaultPlayerID;
}

bool PlayerCollection::select(const std::string& playerID) {
    for (const auto& player : players) {
        if (player.playerID() == playerID) {
            selectedID = playerID;
            return true;
        }
    }
    return false;
}

bool PlayerCollection::cycle(long long step) {
    const auto index = selectedIndex();
    if (players.size() < 2 || !index) return false;
    const auto n = static_cast<long long>(players.size());
    const auto i = static_cast<long long>(*index);
    // step % n keeps the sum small for large steps, and adding n lifts a negative sum back into
    // range: with 3 players, index 0 and step -4, the remainder is -1 and j is (0 - 1 + 3) % 3 =
    // 2.
    const long long j = ((i + (step % n)) + n) % n;
    if (j == i) return false;
    selectedID = players[static_cast<std::size_t>(j)].playerID();
    return true;
}

}  // namespace perchlight
