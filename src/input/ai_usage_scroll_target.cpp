/*
 * Turns trackpad samples and classified wheel actions into steps through providers or accounts.
 * Both paths end in one helper that tolerates an unset callback, and only the trackpad path
 * touches the recognizer's state.
 */
#include "input/ai_usage_scroll_target.h"

namespace perchlight {

void AIUsageScrollTarget::trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                                         bool inverted) {
    const std::optional<AIUsageGestureAction> action =
        recognizer_.consume(deltaX, deltaY, phase, precise, momentum, inverted);
    if (!action) return;
    switch (action->kind) {
    case AIUsageGestureAction::Kind::provider: step(browseProviders, action->step); break;
    // The recognizer has already reduced vertical movement to its sign, so an account step from a
    // gesture is 1 or -1.
    case AIUsageGestureAction::Kind::account: step(browseAccounts, action->step); break;
    }
}

void AIUsageScrollTarget::wheel(const CornerWheelAction& action) {
    switch (action.kind) {
    case CornerWheelAction::Kind::horizontal: step(browseProviders, action.step); break;
    case CornerWheelAction::Kind::vertical: step(browseAccounts, action.step); break;
    case CornerWheelAction::Kind::scroll: break;  // the card has no list to scroll
    }
}

void AIUsageScrollTarget::step(const std::function<void(int)>& browse, int step) const {
    if (browse) browse(step);
}

}  // namespace perchlight
