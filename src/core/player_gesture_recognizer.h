#pragma once

#include <optional>

#include "core/scroll_phase.h"

namespace perchlight {

// What a two-finger swipe over the media card asks for.
struct PlayerGestureAction {
    enum class Kind { browse, seek };
    Kind kind = Kind::browse;
    int value = 0;  // browse: a step of +1 or -1; seek: signed seconds

    static PlayerGestureAction browse(int step) { return {Kind::browse, step}; }
    static PlayerGestureAction seek(int seconds) { return {Kind::seek, seconds}; }
    friend bool operator==(const PlayerGestureAction&, const PlayerGestureAction&) = default;
};

// Turns one two-finger trackpad gesture into at most one action: sideways
// browses players, up or down seeks ten seconds. Other recognisers (scroll
// switching, the AI usage card) keep their state in a value of this type and
// read and write its five fields directly.
struct PlayerGestureRecognizer {
    using Axis = ScrollAxis;

    static constexpr double axisLockDistance = 10;
    static constexpr double axisLockDominance = 1.3;
    static constexpr double browseDistance = 42;
    static constexpr double seekDistance = 32;
    static constexpr int seekSeconds = 10;

    std::optional<Axis> axis;
    double x = 0;
    double y = 0;
    bool active = false;
    bool fired = false;

    std::optional<PlayerGestureAction> consume(double deltaX, double deltaY, ScrollPhase phase, bool precise,
                                               bool momentum, bool inverted);
    void reset() { *this = PlayerGestureRecognizer{}; }

    // The axis lock shared by every two-finger recogniser: decides the axis
    // from the sums when none is locked yet; returns the axis in force.
    static std::optional<Axis> lockAxis(std::optional<Axis> current, double x, double y);

    friend bool operator==(const PlayerGestureRecognizer&, const PlayerGestureRecognizer&) = default;
};

}  // namespace perchlight
