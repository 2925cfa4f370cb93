/*
 * Accumulates one gesture's deltas until an axis locks, then either passes vertical movement
 * through as scrolling or waits for enough sideways travel to browse once. The lock outlives the
 * gesture's end so that momentum can follow it, and the next begin clears everything.
 */
#include "input/reminder_scroll_recognizer.h"

#include <cmath>

namespace perchlight {

std::optional<ReminderScrollAction> ReminderScrollRecognizer::consume(double deltaX, double deltaY, ScrollPhase phase,
                                                                      bool /*precise*/, bool momentum, bool inverted) {
    // A NaN added to the totals would stay there for the rest of the gesture.
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) {
        reset();
        return std::nullopt;
    }
    // Momentum keeps a vertical gesture scrolling and never browses.
    if (momentum) {
        if (axis == ScrollAxis::vertical) return ReminderScrollAction::scroll(deltaY);
        return std::nullopt;
    }
    switch (phase) {
    case ScrollPhase::began:
        reset();
        active = true;
        break;
    case ScrollPhase::changed:
        if (!active) return std::nullopt;
        break;
    case ScrollPhase::ended:
        // Axis and totals stay for the momentum that follows.
        active = false;
        return std::nullopt;
    case ScrollPhase::cancelled: reset(); return std::nullopt;
    case ScrollPhase::none: return std::nullopt;
    }

    x += deltaX;
    y += deltaY;
    if (!axis) {
        axis = lockScrollAxis(axis, x, y, axisLockDistance, axisLockDominance);
        if (!axis) return std::nullopt;
        // Nothing moved before the lock is lost.
        if (axis == ScrollAxis::vertical) return ReminderScrollAction::scroll(y);
    } else if (axis == ScrollAxis::vertical) {
        // Movement before the lock was already paid out: a lock at y = 11 scrolls 11, and a
        // following delta of 4 scrolls just 4.
        return ReminderScrollAction::scroll(deltaY);
    }

    // Sideways totals of 30, 45 and 90 browse once, at 45.
    if (fired || std::abs(x) < browseDistance) return std::nullopt;
    fired = true;
    const double direction = inverted ? -x : x;
    return ReminderScrollAction::browse(direction > 0 ? 1 : -1);
}

}  // namespace perchlight
