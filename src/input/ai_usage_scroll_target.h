#pragma once

#include <functional>

#include "input/ai_usage_gesture_recognizer.h"
#include "input/card_scroll_target.h"

namespace perchlight {

// The AI Usage card's scrolls: sideways steps through the providers, up and
// down through the shown provider's accounts, one step per two-finger
// gesture or wheel step. The usage service's adapter owns one and points the
// two callbacks at the service.
class AIUsageScrollTarget final : public CardScrollTarget {
public:
    std::function<void(int step)> browseProviders;
    std::function<void(int step)> browseAccounts;

    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override;
    void resetTrackpadGesture() override { recognizer_.reset(); }
    void wheel(const CornerWheelAction& action) override;

    const AIUsageGestureRecognizer& recognizer() const { return recognizer_; }

private:
    void step(const std::function<void(int)>& browse, int step) const;

    AIUsageGestureRecognizer recognizer_;
};

}  // namespace perchlight
