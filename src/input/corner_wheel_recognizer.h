#pragma once

#include <optional>
#include <utility>

#include "core/scroll_phase.h"

namespace perchlight {

// What a wheel movement over a card asks for.
struct CornerWheelAction {
    enum class Kind { horizontal, vertical, scroll };
    Kind kind = Kind::horizontal;
    int step = 0;  // horizontal, vertical: +1 or -1
    double distance = 0;  // scroll: vertical points

    static CornerWheelAction horizontal(int step) { return {Kind::horizontal, step, 0}; }
    static CornerWheelAction vertical(int step) { return {Kind::vertical, step, 0}; }
    static CornerWheelAction scroll(double distance) { return {Kind::scroll, 0, distance}; }
    friend bool operator==(const CornerWheelAction&, const CornerWheelAction&) = default;
};

// Turns mouse-wheel events (and precise events that carry no gesture phase,
// the common case on X11) into discrete steps, or into continuous vertical
// scrolling for cards that show a list. Events closer than 0.25 seconds form
// one sequence with one locked axis; steps repeat at most every 0.2 seconds.
struct CornerWheelRecognizer {
    using Axis = ScrollAxis;

    static constexpr double sequenceGap = 0.25;
    static constexpr double pointsPerLine = 10;
    static constexpr double axisLockDistance = 1;
    static constexpr double axisLockDominance = 1.3;
    static constexpr double preciseStepThreshold = 20;
    static constexpr double lineStepThreshold = 10;
    static constexpr double minimumStepInterval = 0.2;

    std::optional<Axis> axis;
    double x = 0;
    double y = 0;
    std::optional<double> lastEvent;
    std::optional<double> lastAction;

    std::optional<CornerWheelAction> consume(double deltaX, double deltaY, bool precise, bool inverted, bool shift,
                                             bool continuousVertical, double time);
    bool beginsSequence(double time) const;
    void reset() { *this = CornerWheelRecognizer{}; }

    // Shared by the wheel road of scroll switching: Shift turns a purely
    // vertical wheel into a horizontal one, and line deltas become points.
    static std::pair<double, double> scaledDeltas(double deltaX, double deltaY, bool precise, bool shift);
    static std::optional<Axis> lockAxis(std::optional<Axis> current, double x, double y);

    friend bool operator==(const CornerWheelRecognizer&, const CornerWheelRecognizer&) = default;
};

}  // namespace perchlight
