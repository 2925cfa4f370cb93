/*
 * Folds touch frames into one contact record in consume(), and reads that record in handle() when
 * a desktop swipe event arrives. The began event decides once whether the swipe is taken over; the
 * later events of a taken swipe are suppressed, and at most one of them yields a step. Both calls
 * need times from the same clock, because handle() compares its time with the contact's last
 * update. The touch frames must run ahead of the desktop event, since a takeover needs three
 * fingers already on record.
 */
#include "input/corner_app_swipe.h"

#include <cmath>
#include <set>

namespace perchlight {

bool CornerAppSwipe::keepsContactStream() const {
    return intercepting_ || (contact_ && contact_->valid && contact_->count > 0);
}

void CornerAppSwipe::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        contact_.reset();
        // The rest of a swallowed swipe stays swallowed but switches nothing.
        if (intercepting_) fired_ = true;
    }
}

void CornerAppSwipe::reset() {
    contact_.reset();
    fired_ = false;
    lastNative_.reset();
    intercepting_ = false;
}

// Clears state whose closing event never came. Without it, a lost ended event would leave
// intercepting_ set and later gesture events swallowed.
void CornerAppSwipe::expire(double now) {
    if (contact_ && now - contact_->updated > expiry) contact_.reset();
    if (lastNative_ && now - *lastNative_ > expiry) {
        fired_ = false;
        lastNative_.reset();
        intercepting_ = false;
    }
}

void CornerAppSwipe::consume(const std::vector<AppSwitchTouch>& touches, double now, bool pointerInside) {
    if (!enabled_) return;
    bool wellFormed = std::isfinite(now);
    std::set<std::int64_t> ids;
    for (const auto& touch : touches) {
        // A repeated id, a cancelled touch or a position out of range drops the whole contact.
        // Fingers still resting are then no longer in the began phase, so the next contact is
        // invalid until all have lifted.
        if (!ids.insert(touch.id).second || touch.phase == AppSwitchTouch::Phase::cancelled ||
            !isNormalizedPosition(touch.position))
            wellFormed = false;
    }
    if (!wellFormed) {
        contact_.reset();
        return;
    }

    int active = 0;
    bool allBegan = true;
    for (const auto& touch : touches) {
        if (touch.phase == AppSwitchTouch::Phase::ended || touch.phase == AppSwitchTouch::Phase::cancelled) continue;
        ++active;
        if (touch.phase != AppSwitchTouch::Phase::began) allBegan = false;
    }

    // Fingers that land after a full lift normally start a new contact. During a takeover the old
    // one is kept, because the trailing desktop events still measure travel from its origins.
    const bool keep = contact_ && (contact_->count > 0 || active == 0 || intercepting_);
    if (!keep) {
        if (active == 0) return;
        contact_ = Contact{now, now, pointerInside && allBegan, {}, {}, 0, false, false};
    }
    Contact& contact = *contact_;
    if (contact.updated > now) contact.valid = false;
    contact.updated = now;

    bool anyEnded = false;
    for (const auto& touch : touches) {
        if (!contact.origins.contains(touch.id)) {
            // With the first finger down at 10.00, another may join at 10.15, but one at 10.20
            // exceeds the 0.18 spread and spoils the contact. So does a finger that joins after
            // another has ended.
            if (touch.phase != AppSwitchTouch::Phase::began || contact.released ||
                now - contact.started > maximumFingerSpread)
                contact.valid = false;
            contact.origins.emplace(touch.id, touch.position);
        }
        contact.positions[touch.id] = touch.position;
        if (touch.phase == AppSwitchTouch::Phase::ended) anyEnded = true;
    }
    contact.count = active;
    if (active == 3) contact.reachedThree = true;
    // Origins are never removed from a contact, so a finger lifted and put down under a new id
    // counts as a fourth.
    if (contact.origins.size() > 3) contact.valid = false;
    if (anyEnded) contact.released = true;
}

CornerAppSwipe::Decision CornerAppSwipe::handle(std::int64_t type, std::int64_t hid, std::int64_t axis,
                                                std::int64_t phase, double now) {
    if (!std::isfinite(now)) return {};
    expire(now);

    if (type == gestureEventType) {
        return {intercepting_ && (hid == spacesSwipeSubtype || hid == 0), std::nullopt};
    }
    if (type != swipeEventType || hid != spacesSwipeSubtype || axis != horizontalAxis) return {};

    if (phase == phaseBegan) {
        // This is judged only at the began event. With the last touch at 5.00, a began at 5.15 can
        // take over; at 5.25 the desktop keeps the swipe to its end.
        const bool takeOver = contact_ && enabled_ && contact_->valid && contact_->reachedThree &&
                              !contact_->released && contact_->count == 3 && contact_->origins.size() == 3 &&
                              now >= contact_->updated && now - contact_->updated <= takeoverWindow;
        intercepting_ = takeOver;
        fired_ = false;
        lastNative_ = now;
        return {takeOver, std::nullopt};
    }
    const bool tracked = phase == phaseChanged || phase == phaseEnded || phase == phaseCancelled;
    if (!tracked || !intercepting_) return {};

    lastNative_ = now;
    Decision decision{true, std::nullopt};
    // An ended event can still give the step if no changed event had enough travel. A cancelled
    // one is swallowed without a step. The evaluation must come before the contact is reset below.
    if ((phase == phaseChanged || phase == phaseEnded) && enabled_ && !fired_) {
        decision.step = evaluateStep(now);
        if (decision.step) fired_ = true;
    }
    if (phase == phaseEnded || phase == phaseCancelled) {
        intercepting_ = false;
        contact_.reset();
        lastNative_.reset();
    }
    return decision;
}

std::optional<int> CornerAppSwipe::evaluateStep(double now) const {
    if (!contact_ || !contact_->valid || !contact_->reachedThree || contact_->origins.size() != 3) return std::nullopt;
    if (now < contact_->updated || now - contact_->updated > stepWindow) return std::nullopt;

    std::vector<Point> movements;
    for (const auto& [id, origin] : contact_->origins) {
        const auto latest = contact_->positions.find(id);
        if (latest == contact_->positions.end()) continue;
        movements.push_back({latest->second.x - origin.x, latest->second.y - origin.y});
    }
    if (movements.size() != 3) return std::nullopt;

    double meanX = 0;
    double meanY = 0;
    for (const auto& movement : movements) {
        meanX += movement.x / 3;
        meanY += movement.y / 3;
    }
    // Movements of -0.08, -0.07 and -0.03 average -0.06, enough for the 0.055 minimum. A vertical
    // mean of 0.03 passes, as 1.5 times it is 0.045; a mean of 0.05 gives 0.075 and fails.
    if (std::abs(meanX) < minimumMeanTravel || std::abs(meanX) < horizontalDominance * std::abs(meanY))
        return std::nullopt;
    if (meanX < 0) {
        // Each finger must itself move 0.025 in the common direction, so two moving fingers cannot
        // carry a resting third.
        for (const auto& movement : movements) {
            if (movement.x > -minimumFingerTravel) return std::nullopt;
        }
        return 1;  // a leftward swipe: next app
    }
    for (const auto& movement : movements) {
        if (movement.x < minimumFingerTravel) return std::nullopt;
    }
    return -1;
}

}  // namespace perchlight
