/*
 * Adds up scroll movement until it is long enough to mean one action. consume drops events that
 * cannot count, updates the sums, locks an axis through lockAxis and compares the sum on that axis
 * with its distance. Once fired is set, nothing more comes out until the next began event.
 */
#include "core/player_gesture_recognizer.h"

#include <cmath>

namespace perchlight {

std::optional<PlayerGestureRecognizer::Axis> PlayerGestureRecognizer::lockAxis(std::optional<Axis> current, double x,
                                                                               double y) {
    return lockScrollAxis(current, x, y, axisLockDistance, axisLockDominance);
}

std::optional<PlayerGestureAction> PlayerGestureRecognizer::consume(double deltaX, double deltaY, ScrollPhase phase,
                                                                    bool precise, bool momentum, bool inverted) {
    // Mouse wheels and the coasting after a flick never act.
    if (!precise || momentum) return std::nullopt;
    switch (phase) {
    case ScrollPhase::ended:
    case ScrollPhase::cancelled: reset(); return std::nullopt;
    case ScrollPhase::began:
        *this = PlayerGestureRecognizer{};
        active = true;
        break;
    case ScrollPhase::changed:
    case ScrollPhase::none:
        if (!active) return std::nullopt;  // the gesture began elsewhere
        break;
    }
    // A NaN added to a sum would stay there for the rest of the gesture, so non-finite deltas are
    // dropped first.
    if (phase == ScrollPhase::none || fired || !std::isfinite(deltaX) || !std::isfinite(deltaY)) return std::nullopt;

    const double factor = inverted ? -1 : 1;
    x += factor * deltaX;
    y += factor * deltaY;
    // Sums of 12 and 5 lock horizontal, as 12 reaches 10 and exceeds 1.3 * 5 = 6.5; browsing then
    // waits for 42.
    axis = lockAxis(axis, x, y);
    if (!axis) return std::nullopt;
    if (*axis == Axis::horizontal) {
        if (std::abs(x) < browseDistance) return std::nullopt;
        fired = true;
        return PlayerGestureAction::browse(x > 0 ? 1 : -1);
    }
    if (std::abs(y) < seekDistance) return std::nullopt;
    fired = true;
    return PlayerGestureAction::seek(y > 0 ? seekSeconds : -seekSeconds);
}

}  // namespace perchlight
