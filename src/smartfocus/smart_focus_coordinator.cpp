/*
 * Decides when the corner previews an event and drives the host through optional callbacks.
 * Playback, agents, pomodoro and schedule updates become events that pass a receipt check into the
 * policy. reconcile then drops stale events, advances the policy, brings the host's preview and
 * the published state into line, and sets the next wake. User actions first settle the running
 * preview and reconcile last. reconcile decides nothing while suspended or before the first
 * settingsChanged. Uptime governs presentations and wakes; wall-clock time dates receipts and
 * scheduled boundaries.
 */
#include "smartfocus/smart_focus_coordinator.h"

#include <algorithm>
#include <cmath>

#include <QTimer>

#include "core/uuid.h"
#include "smartfocus/smart_focus_media_events.h"
#include "smartfocus/smart_focus_pomodoro_events.h"

namespace perchlight {

namespace {

// A wake timer holds about 24 days; events may expire a year ahead.
constexpr double longestWait = 86400;
// In seconds: a wake that moves by less than this leaves the running timer alone, so frequent
// reconciles do not keep restarting it.
constexpr double wakeTolerance = 0.02;
// Also in seconds: a wake already due still goes through the timer, a little later, and cannot
// spin the event loop.
constexpr double shortestWait = 0.01;

bool isAgentKind(SmartFocusKind kind) {
    return kind == SmartFocusKind::agentWorking || kind == SmartFocusKind::agentBlocked ||
           kind == SmartFocusKind::agentDone;
}

}  // namespace

SmartFocusCoordinator::SmartFocusCoordinator(SmartFocusHost host, KeyValueStore* store, UptimeClock uptime,
                                             WallClock wallNow, QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      receipts_(store),
      uptime_(std::move(uptime)),
      wallNow_(std::move(wallNow)),
      wake_(new QTimer(this)) {
    // Loaded before any event can be offered, since emitEvent relies on the receipts to refuse
    // acknowledged ones.
    receipts_.load();
    wake_->setSingleShot(true);
    // A coarse timer may be 5 % late: fifteen seconds on five minutes.
    wake_->setTimerType(Qt::PreciseTimer);
    connect(wake_, &QTimer::timeout, this, [this] {
        const double due = wakeTime_.value_or(0);
        // The single-shot timer has run out, so its time must be forgotten: scheduleWake would
        // otherwise take a new wake near it as already armed.
        wakeTime_.reset();
        // A wait capped at a day ends early; it only re-derives.
        if (due > uptime_() + shortestWait) {
            reconcile();
            return;
        }
        refreshScheduledEvents();
    });
}

SmartFocusCoordinator::~SmartFocusCoordinator() = default;

SmartFocusSettings SmartFocusCoordinator::currentSettings() const {
    return host_.settings ? host_.settings() : SmartFocusSettings{};
}

// --- Emitting and acknowledging

void SmartFocusCoordinator::emitEvent(const SmartFocusEvent& event) {
    // Only offers the event; callers reconcile afterwards, so a batch is judged as a whole. An
    // acknowledged receipt stops the event, while one that merely records a showing lets it
    // through, with true telling the policy it was presented before.
    if (!currentSettings().enabled) return;
    const auto receipt = receipts_.receipts().receipt(event.id());
    if (receipt && receipt->acknowledged) return;
    policy_.offer(event, receipt.has_value());
}

void SmartFocusCoordinator::acknowledge(const SmartFocusTarget& target) {
    // Receipts are written while the policy's list is still untouched. They outlast the pending
    // events and are what makes emitEvent refuse the same ids later. Several events may share one
    // target, and each gets its receipt.
    for (const SmartFocusEvent& event : std::vector<SmartFocusEvent>(policy_.events()))
        if (event.target() == target) receipts_.record(event.id(), true, wallNow_());
    policy_.acknowledge(target);
}

void SmartFocusCoordinator::settingsChanged() {
    const SmartFocusSettings settings = currentSettings();
    // The first delivery counts as a switch too. With the baselines gone, the next playback event
    // and the next connected agents update only set a starting point, so changes made while the
    // feature was off raise no events.
    if (!lastSettings_ || lastSettings_->enabled != settings.enabled) {
        endPresentation(false);
        policy_.reset();
        previousMedia_.reset();
        hasAgentBaseline_ = false;
    }
    // Must be set before the refresh, which returns at once without it.
    lastSettings_ = settings;
    refreshScheduledEvents();
}

// --- User actions

void SmartFocusCoordinator::userSelected(CornerApp app) {
    // Choosing the previewed app accepts the preview: its item is acknowledged and the host is
    // told to adopt it. Any other choice ends the preview unadopted and leaves its event
    // unacknowledged.
    if (presentation_ && presentation_->event.target().app == app) {
        acknowledge(presentation_->event.target());
        endPresentation(true);
    } else {
        endPresentation(false);
    }
    policy_.manualSelection(uptime_());
    SmartFocusSettings settings = currentSettings();
    // Choosing an app other than the held one lifts the hold; choosing the held app leaves it.
    if (settings.heldApp && *settings.heldApp != app && host_.storeSettings) {
        settings.heldApp.reset();
        host_.storeSettings(settings);
    }
    reconcile();
}

void SmartFocusCoordinator::keepPresentedApp() {
    if (presentation_) {
        // Copied first, because endPresentation resets the presentation that holds it.
        const CornerApp app = presentation_->event.target().app;
        acknowledge(presentation_->event.target());
        endPresentation(true);
        if (host_.keepApp) host_.keepApp(app);
    }
    policy_.manualSelection(uptime_());
    reconcile();
}

void SmartFocusCoordinator::updateInteraction(bool active, bool hovering) {
    const bool interacting = active || hovering;
    // Only a change of the combined flag needs a reconcile, but hovering must keep the preview
    // even without one. If active is already true and the pointer then arrives, the flag stays
    // true and the preview is still kept.
    if (interacting == interacting_) {
        if (hovering && presentation_) keepPresentedApp();
        return;
    }
    interacting_ = interacting;
    // keepPresentedApp reconciles by itself, so each path does so once.
    if (hovering && presentation_) keepPresentedApp();
    else reconcile();
}

void SmartFocusCoordinator::dismissActivity() {
    // Each pending event gets an acknowledged receipt before the policy drops them, or a source
    // that derives the same id again would bring it back.
    for (const SmartFocusEvent& event : std::vector<SmartFocusEvent>(policy_.events()))
        receipts_.record(event.id(), true, wallNow_());
    endPresentation(false);
    policy_.dismissAll();
    reconcile();
}

void SmartFocusCoordinator::openActivity(const SmartFocusEvent& event) {
    const std::set<CornerApp> enabled = host_.enabledApps ? host_.enabledApps() : std::set<CornerApp>{};
    // The event may have lapsed, or its app been disabled, since it was listed, so both are
    // checked before anything changes.
    if (!enabled.contains(event.target().app) || !isStillRelevant(event)) return;
    // A running preview ends unadopted even if it shows this same event; the begin and end calls
    // below then select the item afresh.
    endPresentation(false);
    if (host_.openApp) host_.openApp(event.target().app);
    if (event.target().itemID && host_.beginPreview) {
        host_.beginPreview(event.target());
        // The opened item becomes the card's own selection at once.
        if (host_.endPreview) host_.endPreview(event.target().app, true);
    }
    acknowledge(event.target());
    reconcile();
}

void SmartFocusCoordinator::toggleHeldApp() {
    // Goes first so that the host is asked for the visible app after a preview has been adopted.
    // The settings are read after it too, as its reconcile may already have cleared a hold on a
    // disabled app.
    keepPresentedApp();
    SmartFocusSettings settings = currentSettings();
    if (settings.heldApp) settings.heldApp.reset();
    else settings.heldApp = host_.visibleApp ? host_.visibleApp() : std::nullopt;
    if (host_.storeSettings) host_.storeSettings(settings);
    reconcile();
}

// --- Lifecycle

void SmartFocusCoordinator::suspend() {
    // Set before anything else, so that a listener of the signals below that calls back in finds
    // reconcile doing nothing.
    suspended_ = true;
    endPresentation(false);
    policy_.reset();
    // Forgetting the baselines keeps changes across the pause from raising events. Updates that
    // arrive while suspended still set new baselines, without events.
    previousMedia_.reset();
    previousAgents_.clear();
    hasAgentBaseline_ = false;
    scheduleWake(std::nullopt);
    if (!indicators_.empty()) {
        indicators_.clear();
        emit indicatorsChanged();
    }
}

void SmartFocusCoordinator::resume() {
    suspended_ = false;
    refreshScheduledEvents();
}

// --- Previews

void SmartFocusCoordinator::endPreview(bool adopting) {
    if (!presentation_ || !host_.endPreview) return;
    const SmartFocusTarget& target = presentation_->event.target();
    // Mirrors the begin calls: the host previews only targets with an item, so only those are
    // ended.
    if (target.itemID) host_.endPreview(target.app, adopting);
}

void SmartFocusCoordinator::endPresentation(bool adopting) {
    // Must precede the reset below, since it reads the target from the presentation.
    endPreview(adopting);
    policy_.cancelPresentation();
    if (presentation_) {
        presentation_.reset();
        emit presentationChanged();
    }
}

// --- Reconcile

void SmartFocusCoordinator::reconcile() {
    // Before the first settings arrive nothing is decided: that delivery
    // resets the policy, and a preview begun earlier would be cut short and
    // yet count as shown.
    if (reconciling_ || suspended_ || !lastSettings_) return;
    // Cleared however this ends: a flag left set by an exception from a host
    // callback would stop every later decision.
    reconciling_ = true;
    // The flag also stops re-entry: a host callback or a signal listener that leads back here
    // returns at once instead of deciding halfway through this pass.
    const struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{reconciling_};
    SmartFocusSettings settings = currentSettings();
    const std::set<CornerApp> enabled = host_.enabledApps ? host_.enabledApps() : std::set<CornerApp>{};
    // A hold on an app that is no longer enabled is lifted. The local copy changes as well, so the
    // rest of this pass already works without the hold.
    if (settings.heldApp && !enabled.contains(*settings.heldApp) && host_.storeSettings) {
        settings.heldApp.reset();
        host_.storeSettings(settings);
    }
    const double now = uptime_();
    const bool blocked = interacting_ || (host_.userBusy && host_.userBusy());
    // True only when Smart Focus is off and the user is neither interacting nor busy.
    if (host_.setMediaFollowsActivePlayer) host_.setMediaFollowsActivePlayer(!(settings.enabled || blocked));

    policy_.retainEvents([this](const SmartFocusEvent& event) { return isStillRelevant(event); });
    // Runs after the relevance check, which needs these copies, and drops those whose event is no
    // longer pending, including events that emitEvent refused.
    for (auto it = agentOccupants_.begin(); it != agentOccupants_.end();) {
        const bool pending = std::any_of(policy_.events().begin(), policy_.events().end(),
                                         [&](const SmartFocusEvent& event) { return event.id() == it->first; });
        it = pending ? std::next(it) : agentOccupants_.erase(it);
    }
    // Taken before the policy advances, so that the comparison further down finds just the events
    // first presented in this pass.
    const std::set<std::string> presentedBefore = policy_.presentedIDs();
    const bool shown = host_.cornerShown ? host_.cornerShown() : true;
    const bool minimized = host_.cornerMinimized && host_.cornerMinimized();
    policy_.advance(now, settings, enabled, shown, minimized, blocked,
                    host_.currentTarget ? host_.currentTarget() : std::nullopt);

    const std::optional<SmartFocusPresentation>& next = policy_.presentation();
    // Compared by id: if only other details of the presentation change, the host's preview goes on
    // undisturbed while presentationChanged is still emitted.
    const bool sameEvent =
        (!presentation_ && !next) || (presentation_ && next && presentation_->event.id() == next->event.id());
    if (!sameEvent) {
        // Ends the old preview while presentation_ still names it, and before the new one begins.
        endPreview(false);
        if (next && next->event.target().itemID && host_.beginPreview) host_.beginPreview(next->event.target());
    }
    if (next != presentation_) {
        presentation_ = next;
        emit presentationChanged();
    }
    // Marked as shown but not acknowledged, so the event may be offered again, with its earlier
    // showing known.
    for (const std::string& id : policy_.presentedIDs())
        if (!presentedBefore.contains(id)) receipts_.record(id, false, wallNow_());

    std::vector<SmartFocusEvent> indicators = settings.enabled ? policy_.indicators() : std::vector<SmartFocusEvent>{};
    if (indicators != indicators_) {
        indicators_ = std::move(indicators);
        emit indicatorsChanged();
    }

    std::optional<double> wake = policy_.nextWake(now, settings, shown && !minimized);
    if (settings.enabled && scheduledBoundary_) {
        // The boundary is a wall-clock date and wakes are in uptime, so the remaining seconds are
        // added to now. At uptime 500 a boundary 90 seconds ahead gives 590; one already past
        // gives 500.01.
        const double untilBoundary = std::max(shortestWait, scheduledBoundary_->since(wallNow_()));
        wake = wake ? std::min(*wake, now + untilBoundary) : now + untilBoundary;
    }
    scheduleWake(wake);
}

void SmartFocusCoordinator::scheduleWake(std::optional<double> at) {
    // Both times must exist to be compared; an absent time always goes on to stop the timer.
    if (at && wakeTime_ && std::abs(*at - *wakeTime_) < wakeTolerance) return;
    wake_->stop();
    wakeTime_ = at;
    if (!at) return;
    // The cap keeps the milliseconds within an int: a wake three days off arms 86,400,000 ms,
    // while wakeTime_ keeps the full time, which is how the timeout handler sees that it came
    // early. Rounding up avoids firing before the time: 0.0123 seconds becomes 13 ms.
    const double wait = std::clamp(*at - uptime_(), shortestWait, longestWait);
    wake_->start(static_cast<int>(std::ceil(wait * 1000)));
}

// --- Sources

void SmartFocusCoordinator::handlePlaybackEvent(const PlayerEvent& event) {
    // Remembered even while disabled or suspended, so that a later comparison is with the latest
    // state. The first event after a reset has nothing to be compared with and starts nothing.
    const std::optional<PlayerEvent> previous = std::exchange(previousMedia_, event);
    const SmartFocusSettings settings = currentSettings();
    if (previous && settings.enabled && !suspended_) {
        if (auto started = startedMediaPlayer(*previous, event, settings))
            emitEvent(mediaStartedEvent(*started, Uuid::random(), uptime_()));
    }
    reconcile();
}

void SmartFocusCoordinator::mediaConnectionLost() {
    // The first playback event after a reconnect is then only a starting point, so a player that
    // is already running does not count as just started.
    previousMedia_.reset();
    reconcile();
}

void SmartFocusCoordinator::agentsChanged(bool connected, const std::set<std::string>& connectedSources) {
    const std::string context = host_.agentsContext ? host_.agentsContext() : std::string();
    // Agents of another context are unrelated to the known ones, so the baseline, the pending
    // agent events and their occupants all go.
    if (agentContext_ != context) {
        agentContext_ = context;
        hasAgentBaseline_ = false;
        previousAgents_.clear();
        policy_.retainEvents([](const SmartFocusEvent& event) { return event.target().app != CornerApp::agents; });
        agentOccupants_.clear();
    }
    const std::vector<SmartFocusAgent> agents = host_.agents ? host_.agents() : std::vector<SmartFocusAgent>{};
    std::map<std::string, SmartFocusAgent> current = agentsByID(agents);
    // The first connected update only sets the baseline, and a lost connection voids it, so agents
    // that changed during the gap raise no events.
    if (!connected || !hasAgentBaseline_) {
        hasAgentBaseline_ = connected;
        reconcile();
    } else if (currentSettings().enabled && !suspended_) {
        for (const SmartFocusAgentEvent& made :
             deriveAgentEvents(previousAgents_, agents, previousAgentSources_, context, uptime_())) {
            // Stored before the event is offered, because the relevance check in reconcile drops
            // an agent event that has no occupant.
            agentOccupants_[made.event.id()] = made.occupant;
            emitEvent(made.event);
        }
        reconcile();
    }
    // Updated on each path, also when disabled or suspended, so the next update is compared with
    // this one.
    previousAgents_ = std::move(current);
    previousAgentSources_ = connectedSources;
}

void SmartFocusCoordinator::pomodoroCompleted(std::string_view finishedPhase, std::string_view nextPhase,
                                              Date deadline) {
    if (!currentSettings().enabled) return;
    const auto event = pomodoroFinishedEvent(finishedPhase, deadline, wallNow_(), uptime_());
    if (!event) return;
    // Both are set before reconcile, whose relevance check compares them with the host's present
    // phase.
    pomodoroEventID_ = event->id();
    pomodoroPhase_ = std::string(nextPhase);
    emitEvent(*event);
    reconcile();
}

void SmartFocusCoordinator::meetingOpened(const CalendarEvent& event) {
    // Written outright, because acknowledge reaches only events that are already pending: a notice
    // not yet derived is refused when its time comes.
    receipts_.record(calendarSoonID(event), true, wallNow_());
    receipts_.record(calendarNowID(event), true, wallNow_());
    acknowledge({CornerApp::calendar, event.id});
    refreshScheduledEvents();
}

void SmartFocusCoordinator::refreshScheduledEvents() {
    if (suspended_ || !lastSettings_) return;
    // Rebuilt from nothing on each refresh. A pending scheduled event that is not derived again is
    // missing from the set, and the reconcile below drops it; with Smart Focus off the set stays
    // empty.
    scheduledBoundary_.reset();
    scheduledEvents_.clear();
    const SmartFocusSettings settings = currentSettings();
    if (settings.enabled && host_.scheduledSources) {
        const std::set<CornerApp> enabled = host_.enabledApps ? host_.enabledApps() : std::set<CornerApp>{};
        const SmartFocusSchedule schedule = deriveScheduledEvents(host_.scheduledSources(), settings, enabled,
                                                                  wallNow_(), uptime_(), receipts_.receipts());
        scheduledBoundary_ = schedule.boundary;
        for (const SmartFocusEvent& event : schedule.events) {
            scheduledEvents_.insert(event.id());
            emitEvent(event);
        }
    }
    reconcile();
}

bool SmartFocusCoordinator::isStillRelevant(const SmartFocusEvent& event) const {
    const SmartFocusKind kind = event.kind();
    if (isAgentKind(kind)) {
        const std::vector<SmartFocusAgent> agents = host_.agents ? host_.agents() : std::vector<SmartFocusAgent>{};
        // Points into the local list above, so it must not outlive this call.
        const SmartFocusAgent* current = nullptr;
        for (const SmartFocusAgent& agent : agents)
            if (event.target().itemID == agent.id) current = &agent;
        const auto occupant = agentOccupants_.find(event.id());
        return isAgentEventStillRelevant(event, current,
                                         occupant == agentOccupants_.end() ? nullptr : &occupant->second);
    }
    if (kind == SmartFocusKind::pomodoroFinished) {
        // Without a callback or a running phase the present phase reads as an empty text.
        const std::string phase = host_.pomodoroPhase ? host_.pomodoroPhase().value_or("") : std::string();
        return isPomodoroEventStillRelevant(event, pomodoroEventID_, pomodoroPhase_, phase);
    }
    if (kind == SmartFocusKind::mediaStarted) {
        const std::vector<PlaybackSnapshot> players =
            host_.mediaPlayers ? host_.mediaPlayers() : std::vector<PlaybackSnapshot>{};
        return isMediaEventStillRelevant(event, players, previousMedia_, currentSettings());
    }
    // Each remaining kind is taken to come from the schedule, and lasts while the latest refresh
    // derived it.
    return scheduledEvents_.contains(event.id());
}

}  // namespace perchlight
