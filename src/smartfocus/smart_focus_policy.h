#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/corner_app.h"
#include "core/smart_focus_settings.h"
#include "smartfocus/smart_focus_event.h"

namespace perchlight {

// The whole decision logic of Smart Focus as a plain value: which waiting
// event becomes a preview, when a preview pauses, resumes or ends, how long the
// corner stays quiet after the user acts and how far apart ordinary previews
// are. It has no clock: every time it takes or keeps is seconds of uptime,
// given by the caller.
//
// Expected use: any number of offer / retainEvents / acknowledge / dismissAll /
// manualSelection / cancelPresentation / reset, then advance(now, ...), then
// indicators() and nextWake(now, ...) with the same time and settings.
class SmartFocusPolicy {
public:
    static constexpr double interactionGrace = 5;  // quiet after an interaction ends
    static constexpr double selectionGrace = 15;  // quiet after the user picks a card
    static constexpr double cooldown = 30;  // spacing of non-urgent previews
    static constexpr std::size_t maximumEvents = 64;
    static constexpr std::size_t maximumSeenIDs = 512;

    const std::optional<SmartFocusPresentation>& presentation() const { return presentation_; }
    // Pending events, oldest first.
    const std::vector<SmartFocusEvent>& events() const { return events_; }
    // Pending events that count as already shown.
    const std::set<std::string>& presentedIDs() const { return presentedIDs_; }
    // Every identifier offered, oldest first; none of them is accepted again.
    const std::deque<std::string>& seenIDs() const { return seenIDs_; }
    bool blocked() const { return blocked_; }
    double quietUntil() const { return quietUntil_; }
    double nextOrdinaryPeek() const { return nextOrdinaryPeek_; }

    // Adds an event unless its times are not finite or its id was offered
    // before; a newer event replaces a pending one of the same target and kind.
    // alreadyPresented marks it as shown at once (seen before a relaunch).
    void offer(const SmartFocusEvent& event, bool alreadyPresented = false);
    void retainEvents(const std::function<bool(const SmartFocusEvent&)>& keep);
    // Drops every pending event aimed at the target, whatever its kind.
    void acknowledge(const SmartFocusTarget& target);
    void dismissAll();
    // The user picked a card: the preview ends and the corner stays quiet.
    void manualSelection(double at);
    void cancelPresentation();
    void reset();

    // One decision step at uptime `at`. enabledApps: the cards the user turned
    // on; visible: the corner is shown at all; minimized: it is shrunk to its
    // minimised shape; interacting: the user acts on it (or counts as doing
    // so); current: the card and item the corner shows now, when known.
    void advance(double at, const SmartFocusSettings& settings, const std::set<CornerApp>& enabledApps, bool visible,
                 bool minimized, bool interacting, const std::optional<SmartFocusTarget>& current);

    // The activity list: pending events not yet shown, plus those whose kind
    // stays listed after being shown, in preview order (ready or not).
    std::vector<SmartFocusEvent> indicators() const;

    // The earliest time after `after` at which advance could change something.
    std::optional<double> nextWake(double after, const SmartFocusSettings& settings, bool canPresent) const;

    // Preview order: higher priority first, then newer, then ids ascending.
    static bool precedes(const SmartFocusEvent& lhs, const SmartFocusEvent& rhs);

private:
    bool isPending(const std::string& id) const;
    void trimPresentedIDs();
    void pausePresentation(double now);
    bool mayReplacePresentation(SmartFocusKind candidate) const;

    std::optional<SmartFocusPresentation> presentation_;
    std::vector<SmartFocusEvent> events_;
    std::set<std::string> presentedIDs_;
    std::deque<std::string> seenIDs_;
    std::unordered_set<std::string> seenLookup_;
    bool blocked_ = false;
    double quietUntil_ = 0;
    double nextOrdinaryPeek_ = 0;
};

}  // namespace perchlight
