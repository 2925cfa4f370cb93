/*
 * Routes two kinds of input, raw trackpad samples and already classified wheel actions, to the
 * same two callbacks. Trackpad samples pass through the stateful recognizer first, while wheel
 * actions are forwarded directly and leave that state untouched.
 */
#include "input/agents_scroll_target.h"

namespace perchlight {

void AgentsScrollTarget::trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                                        bool inverted) {
    const auto action = recognizer_.consume(deltaX, deltaY, phase, precise, momentum, inverted);
    if (!action) return;
    switch (action->kind) {
    case ReminderScrollAction::Kind::browse:
        // Invoking an empty std::function throws, so an action whose callback is unset is dropped
        // instead.
        if (browse) browse(action->step);
        break;
    case ReminderScrollAction::Kind::scroll:
        if (scroll) scroll(action->distance);
        break;
    }
}

void AgentsScrollTarget::wheel(const CornerWheelAction& action) {
    switch (action.kind) {
    case CornerWheelAction::Kind::horizontal:
        if (browse) browse(action.step);
        break;
    case CornerWheelAction::Kind::scroll:
        if (scroll) scroll(action.distance);
        break;
    case CornerWheelAction::Kind::vertical: break;  // vertical wheels scroll this card continuously instead
    }
}

}  // namespace perchlight
