#pragma once

#include <string>

#include <QDBusConnection>

#include "core/playback_snapshot.h"
#include "player_arguments.h"

namespace perchlight::nowplaying {

// Exit statuses of the one-shot commands.
enum ExitStatus : int {
    exitDone = 0,
    exitRefused = 1,  // the player is gone, refused, or plays another track
    exitUsage = 2,  // the arguments are not valid
};

// Play/pause, next or previous on the player with that process and bundle.
int sendCommand(QDBusConnection bus, const PlayerAddress& player, MediaCommand command);

// Moves that player to `seconds` when it still plays `trackID` (empty: the
// item had no track id).
int seekPlayer(QDBusConnection bus, const PlayerAddress& player, double seconds, const std::string& trackID);

}  // namespace perchlight::nowplaying
