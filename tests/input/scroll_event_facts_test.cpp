/*
 * Checks how a Qt wheel event is reduced to the plain facts the scroll code works with. Each row
 * pairs the values of one event with the facts expected from it; the loop builds a real
 * QWheelEvent from the row and converts it. The rows cover notched wheels, touchpads with and
 * without phases, and momentum.
 */
#include "input/scroll_event_facts.h"

#include <gtest/gtest.h>

#include "qt_test_application.h"

using namespace perchlight;
using Modifiers = AppSwitchShortcut::Modifiers;

namespace {

struct Wheel {
    QPoint pixels;
    QPoint angle;
    Qt::KeyboardModifiers modifiers;
    Qt::ScrollPhase phase;
    bool inverted;
    quint64 timestampMs;
};

Wheel wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase, bool inverted,
            quint64 timestampMs) {
    return {pixels, angle, modifiers, phase, inverted, timestampMs};
}

}  // namespace

TEST(ScrollEventFacts, WheelNotchesBecomeLinesAndPixelDeltasPoints) {
    testApplication();
    struct Case {
        const char* name;
        Wheel event;
        ScrollEventFacts expected;
    };
    // An angle of 120 makes one line, so -60 gives -0.5. Where pixel deltas exist they win over
    // the angle: {-7, 3} is kept and {-56, 24} ignored. The begin and end rows have no movement at
    // all, yet still count as precise because they carry a phase. Momentum becomes phase none plus
    // its own flag.
    const Case cases[] = {
        {"a notch up with Control",
         wheel({}, {0, 120}, Qt::ControlModifier, Qt::NoScrollPhase, false, 1500),
         {0, 1, false, false, ScrollPhase::none, false, Modifiers::control(), 1.5}},
        {"a high-resolution wheel sends part of a notch",
         wheel({}, {-60, 0}, Qt::NoModifier, Qt::NoScrollPhase, false, 0),
         {-0.5, 0, false, false, ScrollPhase::none, false, Modifiers::none(), 0}},
        {"a touchpad without phases, as on X11",
         wheel({-7, 3}, {-56, 24}, Qt::AltModifier | Qt::ShiftModifier, Qt::NoScrollPhase, true, 2000),
         {-7, 3, true, true, ScrollPhase::none, false, Modifiers::option() | Modifiers::shift(), 2}},
        {"a touchpad gesture beginning without movement",
         wheel({0, 0}, {}, Qt::NoModifier, Qt::ScrollBegin, false, 0),
         {0, 0, true, false, ScrollPhase::began, false, Modifiers::none(), 0}},
        {"an update",
         wheel({4, 0}, {}, Qt::MetaModifier, Qt::ScrollUpdate, false, 0),
         {4, 0, true, false, ScrollPhase::changed, false, Modifiers::command(), 0}},
        {"the end",
         wheel({}, {}, Qt::NoModifier, Qt::ScrollEnd, false, 0),
         {0, 0, true, false, ScrollPhase::ended, false, Modifiers::none(), 0}},
        {"momentum",
         wheel({9, 0}, {}, Qt::NoModifier, Qt::ScrollMomentum, false, 0),
         {9, 0, true, false, ScrollPhase::none, true, Modifiers::none(), 0}},
    };
    for (const auto& item : cases) {
        const auto& w = item.event;
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), w.pixels, w.angle, Qt::NoButton, w.modifiers, w.phase,
                          w.inverted);
        // The constructor takes no timestamp, so it is set afterwards. Qt counts milliseconds and
        // the facts hold seconds: 1500 becomes 1.5.
        event.setTimestamp(w.timestampMs);
        EXPECT_EQ(scrollEventFacts(event), item.expected) << item.name;
    }
}
