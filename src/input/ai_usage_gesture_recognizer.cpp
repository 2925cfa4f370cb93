#include "input/ai_usage_gesture_recognizer.h"

namespace perchlight {

// The AI Usage card's gesture is the media card's with other meanings: the
// same axis lock, the same 42-point sideways and 32-point vertical distances,
// one step per gesture.
std::optional<AIUsageGestureAction> AIUsageGestureRecognizer::consume(double deltaX, double deltaY, ScrollPhase phase,
                                                                      bool precise, bool momentum, bool inverted) {
    const auto action = recognizer.consume(deltaX, deltaY, phase, precise, momentum, inverted);
    if (!action) return std::nullopt;
    if (action->kind == PlayerGestureAction::Kind::browse) return AIUsageGestureAction::provider(action->value);
    return AIUsageGestureAction::account(action->value > 0 ? 1 : -1);
}

}  // namespace perchlight
