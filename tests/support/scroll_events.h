#pragma once

#include <vector>

#include "core/scroll_phase.h"

// One scroll event as the gesture recognisers take it.
struct ScrollEvent {
    double dx = 0;
    double dy = 0;
    perchlight::ScrollPhase phase = perchlight::ScrollPhase::changed;
    bool precise = true;
    bool momentum = false;
    bool inverted = false;
};

// Feeds the events to a recogniser in turn; what it answered to each.
template <typename Recognizer>
auto runScrollEvents(Recognizer& recognizer, const std::vector<ScrollEvent>& events) {
    std::vector<decltype(recognizer.consume(0, 0, perchlight::ScrollPhase::changed, true, false, false))> answers;
    for (const ScrollEvent& e : events)
        answers.push_back(recognizer.consume(e.dx, e.dy, e.phase, e.precise, e.momentum, e.inverted));
    return answers;
}
