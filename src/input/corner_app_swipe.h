#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "input/trackpad_contact.h"

namespace perchlight {

// Judges a horizontal three-finger swipe begun over the corner from two
// streams together: the raw touches, and the desktop's own swipe gesture
// events (type, subtype, axis and phase as integers). It answers whether to
// swallow each desktop event and gives at most one app step per swipe.
// Where the desktop offers no way to take its swipe over, only the touch side
// is ever fed and nothing is swallowed.
class CornerAppSwipe {
public:
    static constexpr double maximumFingerSpread = 0.18;
    static constexpr double expiry = 3;
    static constexpr double takeoverWindow = 0.2;
    static constexpr double stepWindow = 0.3;
    static constexpr double minimumMeanTravel = 0.055;
    static constexpr double horizontalDominance = 1.5;
    static constexpr double minimumFingerTravel = 0.025;

    // The desktop gesture events this recogniser understands.
    static constexpr std::int64_t gestureEventType = 29;
    static constexpr std::int64_t swipeEventType = 30;
    static constexpr std::int64_t spacesSwipeSubtype = 23;
    static constexpr std::int64_t horizontalAxis = 1;
    enum SwipePhase : std::int64_t { phaseBegan = 1, phaseChanged = 2, phaseEnded = 4, phaseCancelled = 8 };

    struct Contact {
        double started = 0;
        double updated = 0;
        bool valid = false;
        std::map<std::int64_t, Point> origins;
        std::map<std::int64_t, Point> positions;
        int count = 0;
        bool reachedThree = false;
        bool released = false;
    };

    struct Decision {
        bool suppress = false;
        std::optional<int> step;
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    bool isIntercepting() const { return intercepting_; }
    bool isEnabled() const { return enabled_; }
    bool hasFired() const { return fired_; }
    const std::optional<Contact>& contact() const { return contact_; }

    // While true the touch stream must keep flowing even after the pointer
    // left the corner: a swipe that began over it is still in progress.
    bool keepsContactStream() const;

    void setEnabled(bool enabled);
    void reset();
    void expire(double now);

    void consume(const std::vector<AppSwitchTouch>& touches, double now, bool pointerInside);
    Decision handle(std::int64_t type, std::int64_t hid, std::int64_t axis, std::int64_t phase, double now);

private:
    std::optional<int> evaluateStep(double now) const;

    std::optional<Contact> contact_;
    bool enabled_ = false;
    bool fired_ = false;
    std::optional<double> lastNative_;
    bool intercepting_ = false;
};

}  // namespace perchlight
