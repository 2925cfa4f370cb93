#pragma once

#include <cmath>
#include <functional>
#include <optional>

#include "core/cancellation.h"
#include "core/playback_snapshot.h"
#include "core/player_automation_error.h"

namespace perchlight {

// One action on Music or Spotify.
struct ApplicationPlayerAction {
    enum class Kind { transport, seek, seekTo };
    Kind kind = Kind::transport;
    MediaCommand command = MediaCommand::togglePlayPause;  // with `transport`
    double seconds = 0;  // `seek`: the offset; `seekTo`: the position

    static ApplicationPlayerAction transport(MediaCommand command) { return {Kind::transport, command, 0}; }
    static ApplicationPlayerAction seek(double offset) { return {Kind::seek, MediaCommand::togglePlayPause, offset}; }
    static ApplicationPlayerAction seekTo(double position) {
        return {Kind::seekTo, MediaCommand::togglePlayPause, position};
    }

    friend bool operator==(const ApplicationPlayerAction& a, const ApplicationPlayerAction& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::transport ? a.command == b.command : a.seconds == b.seconds;
    }
};

// Drives Music and Spotify directly. The media service runs it on its
// "app.perchlight.player-controls" queue; the automation library provides
// the implementation over the Apple-event transport.
class ApplicationPlayerControl {
public:
    virtual ~ApplicationPlayerControl() = default;
    // One blocking run: returns the position sent for the seeks, none for
    // transport; throws PlayerAutomationFailure. `onAuthorized` runs once on
    // the worker right after the permission check passed.
    virtual std::optional<double> perform(const ApplicationPlayerAction& action, const PlaybackSnapshot& snapshot,
                                          const AutomationCancellation& cancellation,
                                          const std::function<void()>& onAuthorized) = 0;
};

}  // namespace perchlight
