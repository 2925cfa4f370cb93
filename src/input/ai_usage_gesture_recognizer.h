#pragma once

#include <optional>

#include "core/player_gesture_recognizer.h"
#include "core/scroll_phase.h"

namespace perchlight {

// A step through what the AI Usage card shows.
struct AIUsageGestureAction {
    enum class Kind { provider, account };
    Kind kind = Kind::provider;
    int step = 0;  // +1 or -1

    static AIUsageGestureAction provider(int step) { return {Kind::provider, step}; }
    static AIUsageGestureAction account(int step) { return {Kind::account, step}; }
    friend bool operator==(const AIUsageGestureAction&, const AIUsageGestureAction&) = default;
};

// One two-finger trackpad gesture over the AI Usage card gives at most one
// step: sideways through providers, up or down through the provider's
// accounts.
struct AIUsageGestureRecognizer {
    PlayerGestureRecognizer recognizer;  // used only as the gesture's state

    std::optional<AIUsageGestureAction> consume(double deltaX, double deltaY, ScrollPhase phase, bool precise,
                                                bool momentum, bool inverted);
    void reset() { recognizer.reset(); }
};

}  // namespace perchlight
