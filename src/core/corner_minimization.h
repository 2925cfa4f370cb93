#pragma once

#include <optional>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// The corner's idle-minimise state. Times are seconds of system uptime.
struct CornerMinimization {
    static constexpr double side = 48;  // the minimised mark's square
    static constexpr double delay = 0.5;  // idle time before minimising
    static constexpr double iconThreshold = 0.01;  // an expansion at or below it counts as minimised

    bool isMinimized = false;
    std::optional<double> deadline;  // when an idle corner minimises
    bool automatic = false;  // idle minimising was on at the last update
    bool waitsForPointerExit = false;  // a minimise by hand holds until the pointer has left once

    // Advances the state for the current pointer and setting; the caller runs
    // it again when the deadline passes.
    void update(bool enabled, bool visible, bool hovered, bool interacting, bool resizing, double now);
    // A minimise (true) or restore (false) by hand.
    void setManuallyMinimized(bool minimized);

    // A stored expansion made valid: kept when finite and strictly between
    // 0.01 and 1, else 1.
    static double savedExpansion(double stored);
    // The visible square of a rectangle at an expansion: the 48-point mark at
    // 0, growing linearly to the whole rectangle at 1, anchored at the corner.
    static Rect rect(Rect rect, PlayerCorner corner, double expansion);
    static Rect rectWhenMinimized(Rect rect, PlayerCorner corner, bool minimized);
    // The resize grip: a 6 × 22 strip on the screen-side edge, 24 points below
    // the top, scaled with the visible square.
    static Rect gripRect(Rect rect, PlayerCorner corner, double expansion);

    friend bool operator==(const CornerMinimization&, const CornerMinimization&) = default;
};

}  // namespace perchlight
