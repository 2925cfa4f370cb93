#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "input/card_scroll_target.h"
#include "input/reminder_scroll_recognizer.h"

namespace perchlight {

// The Agents card's scrolls: sideways steps to the next agent, up and down
// scrolls the output excerpt continuously. A two-finger gesture stays with
// the agent it began on. The agents service's adapter owns one and points
// the callbacks at the service.
class AgentsScrollTarget final : public CardScrollTarget {
public:
    std::function<std::optional<std::string>()> selectedID;
    std::function<void(std::int64_t step)> browse;
    std::function<void(double distance)> scroll;

    std::optional<std::string> gestureItemKey() const override {
        const auto id = selectedID ? selectedID() : std::nullopt;
        return id.value_or("");
    }
    // Two-finger gestures: a sideways swipe steps once, vertical movement
    // and its momentum scroll the excerpt.
    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override;
    void resetTrackpadGesture() override { recognizer_.reset(); }
    bool scrollsContinuously() const override { return true; }
    void wheel(const CornerWheelAction& action) override;

private:
    ReminderScrollRecognizer recognizer_;
};

}  // namespace perchlight
