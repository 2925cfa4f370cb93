#pragma once

#include <optional>

#include "core/scroll_phase.h"

namespace perchlight {

// What one two-finger scroll over a list card asks for.
struct ReminderScrollAction {
    enum class Kind { browse, scroll };
    Kind kind = Kind::browse;
    int step = 0;  // browse: +1 or -1
    double distance = 0;  // scroll: points for the viewport

    static ReminderScrollAction browse(int step) { return {Kind::browse, step, 0}; }
    static ReminderScrollAction scroll(double distance) { return {Kind::scroll, 0, distance}; }
    friend bool operator==(const ReminderScrollAction&, const ReminderScrollAction&) = default;
};

// Turns the two-finger trackpad gestures over a list card into list browsing
// (one step per sideways gesture) and row scrolling (vertical movement and
// the momentum after it). The Reminders, Calendar and Agents cards each run
// one. Wheels never reach it: they take the corner's wheel road.
struct ReminderScrollRecognizer {
    static constexpr double axisLockDistance = 8;
    static constexpr double axisLockDominance = 1.3;
    static constexpr double browseDistance = 42;

    std::optional<ScrollAxis> axis;
    double x = 0;
    double y = 0;
    bool active = false;  // between a gesture's began and its end
    bool fired = false;  // the gesture has browsed once

    // `precise` is true on this road; the deltas count as points whatever it says.
    std::optional<ReminderScrollAction> consume(double deltaX, double deltaY, ScrollPhase phase, bool precise,
                                                bool momentum, bool inverted);
    void reset() { *this = ReminderScrollRecognizer{}; }

    friend bool operator==(const ReminderScrollRecognizer&, const ReminderScrollRecognizer&) = default;
};

}  // namespace perchlight
