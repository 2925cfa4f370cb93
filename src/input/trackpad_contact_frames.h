#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "input/trackpad_contact.h"

namespace perchlight {

// Turns successive raw contact frames into touches with began, moved and
// ended phases. It reports nothing until it has seen a frame in which every
// touching finger had just landed, so a finger already resting when reading
// began is never mistaken for a new touch. A finger that did not move is
// reported as moved with an unchanged position; this type never reports
// stationary or cancelled.
class TrackpadContactFrames {
public:
    // None for an invalid frame (which changes nothing); empty while not yet
    // primed or when no finger touches or lifts.
    std::optional<std::vector<AppSwitchTouch>> consume(const std::vector<TrackpadContact>& contacts, double timestamp);
    void reset() { *this = TrackpadContactFrames{}; }

    bool primed() const { return primed_; }
    std::optional<double> lastTimestamp() const { return lastTimestamp_; }

private:
    std::map<std::int32_t, Point> previous_;
    bool primed_ = false;
    std::optional<double> lastTimestamp_;
};

}  // namespace perchlight
