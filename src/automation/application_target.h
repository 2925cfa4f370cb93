#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/playback_snapshot.h"

namespace perchlight {

// The application an automation run drives: its process, the scriptable
// player it is (when it is one) and the bundle identifier the process must
// still have when an event is sent.
struct ApplicationTarget {
    std::int32_t processID = 0;
    std::optional<ScriptablePlayer> player;
    std::string bundleIdentifier;

    // Each throws PlayerAutomationFailure(notRunning) when its item does not fit.
    // A Music or Spotify item with a process id in 1 ... 2^31-1.
    static ApplicationTarget forSnapshot(const PlaybackSnapshot& snapshot);
    // A Chrome item ("com.google.Chrome") with a process id in range.
    static ApplicationTarget forChromeSnapshot(const PlaybackSnapshot& snapshot);
    // The Reminders app's process.
    static ApplicationTarget forReminders(std::int64_t processID);

    friend bool operator==(const ApplicationTarget&, const ApplicationTarget&) = default;
};

}  // namespace perchlight
