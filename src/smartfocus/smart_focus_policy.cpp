/*
 * Decides which waiting event is previewed, for how long, and when to look again. Events enter
 * through offer and wait in events_; advance drops stale ones, pauses, resumes or ends the current
 * preview and may start another, and nextWake then gives the next moment worth calling advance. A
 * preview lives only while its event is still pending, so removing the event also ends the preview
 * at a later advance. All times share one clock in seconds, passed in by the caller.
 */
#include "smartfocus/smart_focus_policy.h"

#include <algorithm>
#include <cmath>

namespace perchlight {

namespace {

// A NaN expiry would never compare as reached, and the event would stay for good.
bool isFinite(const SmartFocusEvent& event) {
    return std::isfinite(event.createdAt()) && std::isfinite(event.readyAt()) && std::isfinite(event.expiresAt());
}

// Modes other than peek and off let an event wait and be listed without ever previewing it.
bool mayPeek(const SmartFocusSettings& settings, const SmartFocusEvent& event) {
    if (settings.mode(event.target().app) != SmartFocusMode::peek) return false;
    return event.kind() != SmartFocusKind::timerWarning || settings.peekTimerWarning;
}

}  // namespace

// Higher priority first, then the newer event; the id settles exact ties so the order does not
// depend on arrival.
bool SmartFocusPolicy::precedes(const SmartFocusEvent& lhs, const SmartFocusEvent& rhs) {
    const int left = priority(lhs.kind());
    const int right = priority(rhs.kind());
    if (left != right) return left > right;
    if (lhs.createdAt() != rhs.createdAt()) return lhs.createdAt() > rhs.createdAt();
    return lhs.id() < rhs.id();
}

bool SmartFocusPolicy::isPending(const std::string& id) const {
    return std::any_of(events_.begin(), events_.end(), [&](const SmartFocusEvent& event) { return event.id() == id; });
}

// Keeps presentedIDs_ a subset of the pending ids, so it cannot outgrow events_. Call it after
// each removal from events_.
void SmartFocusPolicy::trimPresentedIDs() {
    std::erase_if(presentedIDs_, [&](const std::string& id) { return !isPending(id); });
}

void SmartFocusPolicy::offer(const SmartFocusEvent& event, bool alreadyPresented) {
    if (!isFinite(event)) return;
    // An id is accepted once. Offering it again does nothing, even after the event was
    // acknowledged or dismissed, until newer ids push it out of the seen list.
    if (seenLookup_.contains(event.id())) return;

    seenIDs_.push_back(event.id());
    seenLookup_.insert(event.id());
    // The queue holds the order of arrival and the set answers lookups, so both must change
    // together.
    while (seenIDs_.size() > maximumSeenIDs) {
        seenLookup_.erase(seenIDs_.front());
        seenIDs_.pop_front();
    }

    // A newer occurrence replaces the older one of the same kind for the same target.
    std::erase_if(events_, [&](const SmartFocusEvent& pending) {
        return pending.target() == event.target() && pending.kind() == event.kind();
    });
    events_.push_back(event);
    // Must follow the push above, because trimming removes ids that are not pending. The event
    // then starts no preview, but it can still be listed if its kind keeps an indicator.
    if (alreadyPresented) presentedIDs_.insert(event.id());
    if (events_.size() > maximumEvents) {
        // New events go to the back, so the ones cut here are those offered earliest, whatever
        // their priority.
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - maximumEvents));
    }
    trimPresentedIDs();
}

void SmartFocusPolicy::retainEvents(const std::function<bool(const SmartFocusEvent&)>& keep) {
    std::erase_if(events_, [&](const SmartFocusEvent& event) { return !keep(event); });
    trimPresentedIDs();
}

// The whole target must match: acknowledging a card without an item leaves events for items inside
// that card.
void SmartFocusPolicy::acknowledge(const SmartFocusTarget& target) {
    std::erase_if(events_, [&](const SmartFocusEvent& event) { return event.target() == target; });
    trimPresentedIDs();
}

// The seen ids stay, so dismissed events do not return when a source offers them again.
void SmartFocusPolicy::dismissAll() {
    events_.clear();
    presentedIDs_.clear();
}

void SmartFocusPolicy::manualSelection(double at) {
    presentation_.reset();
    // Taking the maximum means a selection can lengthen a quiet time already running but never
    // shorten it.
    quietUntil_ = std::max(quietUntil_, at + selectionGrace);
}

void SmartFocusPolicy::cancelPresentation() { presentation_.reset(); }

// Forgets the seen ids, quiet time and cooldown too, so earlier ids can be offered afresh.
void SmartFocusPolicy::reset() { *this = SmartFocusPolicy(); }

void SmartFocusPolicy::pausePresentation(double now) {
    // A second pause leaves the saved time alone, so advance can call this on every pass while the
    // user interacts. With a deadline of 108, pausing at 105 saves 3 s.
    if (!presentation_ || presentation_->isPaused()) return;
    const double left = std::min(*presentation_->deadline - now, duration(presentation_->event.kind()));
    presentation_->savedRemaining = std::max(0.0, left);
    presentation_->deadline.reset();
}

bool SmartFocusPolicy::mayReplacePresentation(SmartFocusKind candidate) const {
    if (!presentation_) return true;
    const SmartFocusKind shown = presentation_->event.kind();
    // A finished timer replaces all but another finished timer, and a starting calendar event
    // yields to both of these kinds. Other kinds wait until no preview is shown.
    switch (candidate) {
    case SmartFocusKind::timerFinished: return shown != SmartFocusKind::timerFinished;
    case SmartFocusKind::calendarNow:
        return shown != SmartFocusKind::timerFinished && shown != SmartFocusKind::calendarNow;
    default: return false;
    }
}

void SmartFocusPolicy::advance(double at, const SmartFocusSettings& settings, const std::set<CornerApp>& enabledApps,
                               bool visible, bool minimized, bool interacting,
                               const std::optional<SmartFocusTarget>& current) {
    const double now = at;
    if (!std::isfinite(now)) return;

    // A preview that replaces another keeps returning to the card the user had
    // before the first one.
    std::optional<CornerApp> returnApp;
    // Read before the steps below can clear the preview, so the return card also carries over when
    // one preview ends and the next starts in the same call.
    if (presentation_ && presentation_->returnApp) {
        returnApp = presentation_->returnApp;
    } else if (current) {
        returnApp = current->app;
    }

    std::erase_if(events_, [&](const SmartFocusEvent& event) {
        return now >= event.expiresAt() || !enabledApps.contains(event.target().app) ||
               settings.mode(event.target().app) == SmartFocusMode::off;
    });
    trimPresentedIDs();

    if (interacting) {
        pausePresentation(now);
    } else if (blocked_) {
        // blocked_ still holds the previous call's state here, so the grace time starts once, on
        // the first call after interaction ends.
        quietUntil_ = std::max(quietUntil_, now + interactionGrace);
    }
    blocked_ = interacting;

    if (!settings.enabled || !visible) {
        presentation_.reset();
        return;
    }
    if (presentation_) {
        const CornerApp app = presentation_->event.target().app;
        if (!enabledApps.contains(app) || settings.mode(app) != SmartFocusMode::peek) presentation_.reset();
    }

    // While the user acts, or during the quiet time, nothing starts, resumes or runs out.
    if (interacting || now < quietUntil_) return;

    if (presentation_) {
        // The event may have expired, been acknowledged or been replaced by a newer one since the
        // preview started.
        if (!isPending(presentation_->event.id())) {
            presentation_.reset();
        } else if (presentation_->isPaused()) {
            // A preview paused with no time left would otherwise linger with a
            // deadline that is already due and that no wake-up covers.
            if (presentation_->savedRemaining > 0) {
                // The countdown continues rather than restarts: 3 s saved and resumed at 120 gives
                // a deadline of 123.
                presentation_->deadline = now + presentation_->savedRemaining;
            } else {
                presentation_.reset();
            }
        } else if (std::min(*presentation_->deadline - now, duration(presentation_->event.kind())) <= 0) {
            presentation_.reset();
        }
    }

    // Checked after the block above, so a preview already running still counts down and ends; only
    // new ones are held back.
    if (settings.heldApp || minimized) return;

    // These pointers refer into events_, which must not change until the picked event has been
    // copied.
    std::vector<const SmartFocusEvent*> candidates;
    for (const auto& event : events_) {
        if (presentedIDs_.contains(event.id())) continue;
        if (now < event.readyAt()) continue;
        if (!mayPeek(settings, event)) continue;
        if (!isUrgent(event.kind()) && now < nextOrdinaryPeek_) continue;
        candidates.push_back(&event);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SmartFocusEvent* lhs, const SmartFocusEvent* rhs) { return precedes(*lhs, *rhs); });

    const SmartFocusEvent* picked = nullptr;
    for (const SmartFocusEvent* candidate : candidates) {
        // Skipped while a preview is up, since current may then be the previewed item rather than
        // the user's own choice.
        if (current && !presentation_ && candidate->target() == *current) {
            // The user is already looking at exactly this item.
            presentedIDs_.insert(candidate->id());
            continue;
        }
        if (mayReplacePresentation(candidate->kind())) {
            picked = candidate;
            break;
        }
    }
    if (!picked) return;

    const SmartFocusEvent event = *picked;
    const double shownFor = duration(event.kind());
    presentation_ = SmartFocusPresentation{event, returnApp, now + shownFor, shownFor};
    presentedIDs_.insert(event.id());

    // Events of the same kind made within a second of the shown one count as
    // shown with it, whatever their target.
    for (const auto& pending : events_) {
        // With reminders made at 50.0 and 50.8, showing one marks both; one made at 51.2 goes on
        // waiting if 50.0 was shown.
        if (pending.kind() == event.kind() && pending.readyAt() <= now &&
            std::fabs(pending.createdAt() - event.createdAt()) <= 1) {
            presentedIDs_.insert(pending.id());
        }
    }
    // Counted from the start of this preview, not its end. Urgent previews set it as well, so
    // ordinary ones also keep their distance from those.
    nextOrdinaryPeek_ = now + cooldown;
}

std::vector<SmartFocusEvent> SmartFocusPolicy::indicators() const {
    std::vector<SmartFocusEvent> listed;
    for (const auto& event : events_) {
        if (!presentedIDs_.contains(event.id()) || keepsIndicator(event.kind())) listed.push_back(event);
    }
    std::stable_sort(listed.begin(), listed.end(), precedes);
    return listed;
}

std::optional<double> SmartFocusPolicy::nextWake(double after, const SmartFocusSettings& settings,
                                                 bool canPresent) const {
    const double now = after;
    if (!settings.enabled) return std::nullopt;

    std::vector<double> times;
    // Expiry times count even when nothing can be previewed, so that stale events still leave the
    // list on time.
    for (const auto& event : events_) times.push_back(event.expiresAt());

    if (canPresent && !blocked_) {
        if (presentation_) {
            // A paused preview has no deadline, so the wake is for the end of the quiet time, when
            // advance can resume it.
            times.push_back(presentation_->deadline ? *presentation_->deadline : std::max(now, quietUntil_));
        }
        if (!settings.heldApp) {
            for (const auto& event : events_) {
                if (presentedIDs_.contains(event.id()) || !mayPeek(settings, event)) continue;
                // An event that cannot replace the shown preview needs no time of its own; the
                // preview's deadline brings the next look.
                if (!mayReplacePresentation(event.kind())) continue;
                // Ready at 101, quiet until 103 and cooldown until 110 make an ordinary event due
                // at 110 and an urgent one at 103.
                double due = std::max({now, quietUntil_, event.readyAt()});
                if (!isUrgent(event.kind())) due = std::max(due, nextOrdinaryPeek_);
                times.push_back(due);
            }
        }
    }

    std::optional<double> earliest;
    for (double time : times) {
        // Times at or before now are skipped, so a wake always lies ahead and cannot repeat at the
        // same instant.
        if (time > now && (!earliest || time < *earliest)) earliest = time;
    }
    return earliest;
}

}  // namespace perchlight
