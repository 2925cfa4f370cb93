/*
 * Recognises double taps from a stream of touch frames, keeping at most one open contact and one
 * remembered first tap. Each frame extends the contact until no finger is active; the contact is
 * then judged as a tap and either completes the pair or becomes the new first tap. Mouse presses
 * are judged against the same state, and the verdict is stored for the release that follows.
 * Frames must come in time order, since one that goes back in time clears everything.
 */
#include "input/app_switch_gesture.h"

#include <cmath>
#include <set>

namespace perchlight {

std::optional<AppSwitchGesture::Fingers> AppSwitchGesture::fingersFromRawValue(int rawValue) {
    if (rawValue == 3) return Fingers::three;
    if (rawValue == 4) return Fingers::four;
    return std::nullopt;
}

void AppSwitchGesture::cancel() {
    contact_.reset();
    firstTap_.reset();
    lastTimestamp_.reset();
    lastTapRelease_.reset();
    consumesRelease_ = false;
}

// Keeping lastTimestamp_ preserves the time-order check, and keeping consumesRelease_ lets the
// release of an already swallowed press be swallowed too.
void AppSwitchGesture::interrupt() {
    contact_.reset();
    firstTap_.reset();
}

namespace {

bool isActive(const AppSwitchTouch& touch) {
    return touch.phase == AppSwitchTouch::Phase::began || touch.phase == AppSwitchTouch::Phase::moved ||
           touch.phase == AppSwitchTouch::Phase::stationary;
}

bool isWellFormed(const std::vector<AppSwitchTouch>& touches) {
    std::set<std::int64_t> ids;
    for (const auto& touch : touches) {
        // Origins are keyed by id, so two touches sharing one would count as a single finger.
        if (!ids.insert(touch.id).second) return false;
        if (touch.phase == AppSwitchTouch::Phase::cancelled) return false;
        if (!isNormalizedPosition(touch.position)) return false;
    }
    return true;
}

}  // namespace

bool AppSwitchGesture::consume(const std::vector<AppSwitchTouch>& touches, double time, Point pointer,
                               double doubleTapInterval) {
    const bool timeValid = std::isfinite(time) && (!lastTimestamp_ || time >= *lastTimestamp_);
    if (!timeValid || !pointer.isFinite() || !std::isfinite(doubleTapInterval) || doubleTapInterval <= 0 ||
        !isWellFormed(touches)) {
        cancel();
        return false;
    }
    lastTimestamp_ = time;

    std::vector<const AppSwitchTouch*> active;
    for (const auto& touch : touches) {
        if (isActive(touch)) active.push_back(&touch);
    }

    if (!contact_) {
        if (active.empty()) return false;
        for (const auto* touch : active) {
            if (touch->phase != AppSwitchTouch::Phase::began) {
                // A sequence starts only when every finger on the surface has just landed.
                firstTap_.reset();
                return false;
            }
        }
        contact_ = Contact{time, pointer, {}, false, false, true};
    }
    Contact& contact = *contact_;

    // Once false, valid stays false for this contact. The spoiled contact is still kept until
    // every finger lifts, so its remaining frames cannot pass for a new tap.
    contact.valid = contact.valid && time - contact.started <= maximumTapDuration &&
                    pointDistance(pointer, contact.pointer) <= maximumPointerTravel;

    for (const auto* touch : active) {
        const auto origin = contact.origins.find(touch->id);
        if (origin != contact.origins.end()) {
            if (pointDistance(touch->position, origin->second) > maximumFingerDrift) contact.valid = false;
        } else {
            // A finger may join only before any lift seen in an earlier frame and within 0.12 s of
            // the start: landings at 0, 0.05 and 0.15 s spoil the tap at the third.
            if (contact.released || touch->phase != AppSwitchTouch::Phase::began ||
                time - contact.started > maximumFingerSpread)
                contact.valid = false;
            contact.origins.emplace(touch->id, touch->position);
        }
    }

    const int required = this->required();
    if (static_cast<int>(active.size()) == required) contact.reachedRequiredCount = true;
    // Origins keep lifted fingers as well, so this counts every finger the contact has seen, not
    // just those down now.
    if (static_cast<int>(contact.origins.size()) > required) contact.valid = false;
    for (const auto& touch : touches) {
        if (touch.phase == AppSwitchTouch::Phase::ended) contact.released = true;
    }

    if (!active.empty()) return false;

    // Every finger has lifted: the contact ends.
    const Contact ended = contact;
    // The copy has to be taken before this reset, because contact refers into the optional.
    contact_.reset();
    if (!ended.valid || !ended.reachedRequiredCount || static_cast<int>(ended.origins.size()) != required) {
        firstTap_.reset();
        return false;
    }
    lastTapRelease_ = time;
    Point center;
    for (const auto& [id, origin] : ended.origins) {
        center.x += origin.x;
        center.y += origin.y;
    }
    center.x /= required;
    center.y /= required;

    // The interval runs from the first tap's release to the second's landing: a release at 1.00
    // and a landing at 1.30 fit an interval of 0.4. A tap that comes too late or too far away
    // replaces the first and can pair with the next one.
    if (firstTap_ && firstTap_->ended <= ended.started && ended.started - firstTap_->ended <= doubleTapInterval &&
        pointDistance(ended.pointer, firstTap_->pointer) <= maximumPointerDistanceBetweenTaps &&
        pointDistance(center, firstTap_->center) <= maximumCentreDistanceBetweenTaps) {
        firstTap_.reset();
        return true;
    }
    firstTap_ = Tap{time, ended.pointer, center};
    return false;
}

bool AppSwitchGesture::mouseDown(double time, bool keepSequence) {
    if (contact_) {
        consumesRelease_ = contact_->reachedRequiredCount;
        // With the touches continuing past the click, the contact stays valid and can still finish
        // as a tap. Otherwise it is spoiled, though a press made after the required count was
        // reached is still swallowed.
        if (keepSequence && contact_->reachedRequiredCount) return true;
        contact_->valid = false;
        firstTap_.reset();
        return consumesRelease_;
    }
    if (lastTapRelease_ && *lastTapRelease_ <= time) {
        // After a tap released at 2.00, a press at 2.10 is swallowed, while one at 2.15 is an
        // ordinary click and also forgets the first tap.
        consumesRelease_ = time - *lastTapRelease_ <= clickGraceAfterTap;
        if (!consumesRelease_) firstTap_.reset();
        return consumesRelease_;
    }
    consumesRelease_ = false;
    firstTap_.reset();
    return false;
}

bool AppSwitchGesture::mouseUp() {
    const bool consumed = consumesRelease_;
    consumesRelease_ = false;
    return consumed;
}

}  // namespace perchlight
