/*
 * Sums scroll deltas per axis, locks one axis for the sequence, and turns the locked sum into a
 * step or a continuous distance. The state carries over between consume() calls, so one instance
 * must see the events of a sequence in order; a time that runs backwards starts a new sequence.
 */
#include "input/corner_wheel_recognizer.h"

#include <cmath>
#include <utility>

namespace perchlight {

bool CornerWheelRecognizer::beginsSequence(double time) const {
    return !lastEvent || time < *lastEvent || time - *lastEvent > sequenceGap;
}

std::pair<double, double> CornerWheelRecognizer::scaledDeltas(double deltaX, double deltaY, bool precise, bool shift) {
    // With Shift, a line delta of (0, 3) becomes (30, 0).
    if (shift && deltaX == 0) std::swap(deltaX, deltaY);  // leaves (dy, 0)
    const double factor = precise ? 1 : pointsPerLine;
    return {deltaX * factor, deltaY * factor};
}

std::optional<CornerWheelRecognizer::Axis> CornerWheelRecognizer::lockAxis(std::optional<Axis> current, double x,
                                                                           double y) {
    return lockScrollAxis(current, x, y, axisLockDistance, axisLockDominance);
}

std::optional<CornerWheelAction> CornerWheelRecognizer::consume(double deltaX, double deltaY, bool precise,
                                                                bool inverted, bool shift, bool continuousVertical,
                                                                double time) {
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY) || !std::isfinite(time)) {
        reset();
        return std::nullopt;
    }
    if (beginsSequence(time)) {
        axis.reset();
        lastAction.reset();
        x = 0;
        y = 0;
    }
    lastEvent = time;

    const auto [scaledX, scaledY] = scaledDeltas(deltaX, deltaY, precise, shift);
    x += scaledX;
    y += scaledY;

    const bool hadAxis = axis.has_value();
    axis = lockAxis(axis, x, y);
    if (!axis) return std::nullopt;

    if (*axis == Axis::vertical && continuousVertical) {
        // Lists follow the wheel as the device reports it; no step, no sum reset.
        const double distance = hadAxis ? scaledY : y;
        if (distance == 0) return std::nullopt;
        return CornerWheelAction::scroll(distance);
    }

    const double value = *axis == Axis::horizontal ? x : y;
    if (std::abs(value) < (precise ? preciseStepThreshold : lineStepThreshold)) return std::nullopt;
    // The sums are cleared before the interval check. A threshold reached 0.1 seconds after a step
    // is therefore discarded, not saved up as a late step.
    x = 0;
    y = 0;
    if (lastAction && time - *lastAction < minimumStepInterval) return std::nullopt;
    lastAction = time;
    const int step = (inverted ? -value : value) > 0 ? 1 : -1;
    return *axis == Axis::horizontal ? CornerWheelAction::horizontal(step) : CornerWheelAction::vertical(step);
}

}  // namespace perchlight
