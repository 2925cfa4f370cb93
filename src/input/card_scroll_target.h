#pragma once

#include <optional>
#include <string>

#include "core/scroll_phase.h"
#include "input/corner_wheel_recognizer.h"

namespace perchlight {

// What a card other than the media card does with scrolls over the corner.
// A card's service adapter implements it beside its service interface; the
// corner's scroll router finds it for the visible card and feeds it. The
// router keeps what all cards share: the switch keys, the wheel recogniser,
// and holding a two-finger gesture to the item it began on. A card without
// a target lets scrolls over it pass, like a card without scroll gestures.
class CardScrollTarget {
public:
    virtual ~CardScrollTarget() = default;

    // The item a two-finger gesture stays on (the shown list, the selected
    // agent; "" when nothing is selected). A gesture reaches the card only
    // while this is still the key it began with, so a swipe never carries
    // over to the next list. None: the card's gestures follow no item.
    virtual std::optional<std::string> gestureItemKey() const { return std::nullopt; }

    // One event of a two-finger trackpad gesture, deltas in points; the card
    // runs its own recogniser over it and acts on the result.
    virtual void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                                bool inverted) = 0;
    // Forgets the gesture in progress (the card changed, the router gave up).
    virtual void resetTrackpadGesture() = 0;

    // Whether a vertical wheel scrolls this card continuously (a list)
    // instead of stepping.
    virtual bool scrollsContinuously() const { return false; }
    // A step or a scroll from the shared wheel recogniser.
    virtual void wheel(const CornerWheelAction& action) = 0;
};

}  // namespace perchlight
