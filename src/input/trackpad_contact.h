#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace perchlight {

// Trackpad positions are normalised to 0...1 on both axes, y growing downwards.
inline bool isNormalizedPosition(Point point) {
    return point.isFinite() && point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1;
}

inline double pointDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One raw finger contact of a touchpad frame, as the contact reader reports it.
struct TrackpadContact {
    // The states the recognisers care about; every other state (0...7) means
    // the contact is known but not on the surface (lifting, hovering, a palm).
    static constexpr std::int32_t madeTouchState = 3;  // touch made in this frame
    static constexpr std::int32_t touchingState = 4;  // touching since an earlier frame
    static constexpr std::int32_t notTouchingState = 5;
    static constexpr std::uint32_t highestState = 7;
    static constexpr std::size_t maximumContacts = 16;

    std::int32_t id = 0;
    std::int32_t state = 0;
    Point position;  // normalised 0...1; y grows downwards

    bool isTouching() const { return state == madeTouchState || state == touchingState; }
    friend bool operator==(const TrackpadContact&, const TrackpadContact&) = default;
};

// One touch as every trackpad recogniser consumes it.
struct AppSwitchTouch {
    enum class Phase { began, moved, stationary, ended, cancelled };

    std::int64_t id = 0;  // a contact identifier, or a platform touch-point id
    Point position;  // normalised 0...1
    Phase phase = Phase::began;

    friend bool operator==(const AppSwitchTouch&, const AppSwitchTouch&) = default;
};

// True for a raw frame the reader may deliver: at most 16 contacts, a finite
// time, states 0...7 and positions inside 0...1. A bad frame is dropped whole.
bool isDeliverableContactFrame(const std::vector<TrackpadContact>& contacts, double timestamp);

}  // namespace perchlight
