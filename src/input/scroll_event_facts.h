#pragma once

#include <QWheelEvent>

#include "core/app_switch_shortcut.h"
#include "core/scroll_phase.h"

namespace perchlight {

// What the scroll recognisers need of one Qt wheel event. Touchpads deliver
// pixel deltas (precise, in points); wheels deliver angle deltas, turned into
// lines of one notch (120 eighths of a degree) each. Qt reports begin,
// update and end phases where the platform has them; on X11 precise events
// usually come without any phase, and Linux has no momentum scrolling, so
// both of those must work as plain wheel input.
struct ScrollEventFacts {
    double deltaX = 0;
    double deltaY = 0;
    bool precise = false;
    bool inverted = false;
    ScrollPhase phase = ScrollPhase::none;
    bool momentum = false;
    AppSwitchShortcut::Modifiers modifiers;
    double time = 0;  // seconds

    friend bool operator==(const ScrollEventFacts&, const ScrollEventFacts&) = default;
};

ScrollPhase scrollPhaseFor(Qt::ScrollPhase phase);
ScrollEventFacts scrollEventFacts(const QWheelEvent& event);

}  // namespace perchlight
