/*
 * Connects the Smart Focus coordinator to the running app in both directions. hostFor() wraps the
 * app model in callbacks through which the coordinator reads state, switches apps and starts or
 * ends previews; start() builds the coordinator on them and then subscribes it to services,
 * preferences, focus, clock and session. The remaining methods forward to the coordinator and have
 * no effect until start() has run. Many signals reach it through postToMain(), so it reads their
 * source a main-loop turn later, after the emitting call has returned.
 */
#include "shell/smart_focus_feature.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "agents/agents_service.h"
#include "calendar/calendar_controller.h"
#include "core/clock.h"
#include "media/now_playing_service.h"
#include "platform/clock_events.h"
#include "platform/login_session.h"
#include "platform/main_thread.h"
#include "reminders/reminders_controller.h"
#include "shell/agents_service_feature.h"
#include "shell/app_model.h"
#include "shell/calendar_controller_feature.h"
#include "shell/preferences.h"
#include "smartfocus/smart_focus_coordinator.h"
#include "smartfocus/smart_focus_reminders.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_service.h"

namespace perchlight {

namespace {

// The feature may be missing from the model and its controller may be null too, so callers test
// the result.
CalendarController* calendarOf(const AppModel& model) {
    return model.calendar() ? model.calendar()->controller() : nullptr;
}

RemindersController* remindersOf(const AppModel& model) {
    return model.reminders() ? model.reminders()->controller() : nullptr;
}

AgentsService* agentsOf(const AppModel& model) { return AgentsServiceFeature::of(model.agents()); }

// Translates the timer service's state into the coordinator's own type, mapping the run states one
// to one; without a warning setting, warningMinutes keeps its default.
SmartFocusCountdown countdownOf(const CountdownTimerState& state) {
    SmartFocusCountdown countdown;
    switch (state.runState) {
    case CountdownRunState::ready: countdown.runState = SmartFocusCountdown::RunState::ready; break;
    case CountdownRunState::running: countdown.runState = SmartFocusCountdown::RunState::running; break;
    case CountdownRunState::paused: countdown.runState = SmartFocusCountdown::RunState::paused; break;
    case CountdownRunState::completed: countdown.runState = SmartFocusCountdown::RunState::completed; break;
    }
    countdown.deadline = state.deadline;
    countdown.completedAt = state.completedAt;
    if (state.settings.warningMinutes) countdown.warningMinutes = static_cast<int>(*state.settings.warningMinutes);
    countdown.activityID = state.activityID;
    return countdown;
}

// Another window of ours (settings, the tab picker, a sheet) holds the
// keyboard while the app is active; the corner itself never takes focus.
bool otherOwnWindowIsKey() {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    const QWindow* window = QGuiApplication::focusWindow();
    // The flag test leaves out windows that refuse keyboard focus, so one of them reported as the
    // focus window does not count as the user being busy.
    return window && window->isVisible() && !(window->flags() & Qt::WindowDoesNotAcceptFocus);
}

// Builds the callbacks the coordinator works through. Each holds a QPointer, which Qt clears when
// the model is destroyed, so a late call gets a neutral answer (defaults, an empty set, false,
// nullopt) or does nothing. Services are looked up on each call, not captured, and a missing one
// is tolerated the same way.
SmartFocusHost hostFor(AppModel& model) {
    QPointer<AppModel> owner(&model);
    SmartFocusHost host;
    host.settings = [owner] { return owner ? owner->preferences().smartFocus() : SmartFocusSettings{}; };
    host.storeSettings = [owner](const SmartFocusSettings& settings) {
        if (owner) owner->preferences().setSmartFocus(settings);
    };
    host.enabledApps = [owner] { return owner ? owner->effectiveApps().enabled : std::set<CornerApp>{}; };
    host.visibleApp = [owner] { return owner ? owner->visibleApp() : std::nullopt; };
    host.cornerShown = [owner] { return owner && owner->preferences().showPlayer(); };
    host.cornerMinimized = [owner] { return owner && owner->isCornerMinimized(); };
    // One reason is enough to be busy: scrubbing media, editing a timer, a corner drag in
    // progress, a reminder completion being saved, or another window of the app holding the
    // keyboard.
    host.userBusy = [owner] {
        if (!owner) return false;
        const RemindersController* reminders = remindersOf(*owner);
        const bool savingCompletion = reminders && reminders->isSavingCompletion();
        return owner->isMediaScrubbing() || owner->isTimerEditing() || owner->cornerDragExpansion().has_value() ||
               savingCompletion || otherOwnWindowIsKey();
    };
    // What the corner shows now, as an app plus an item where one is known. Media without a
    // snapshot gives {media, nullopt}; with one, the item is the snapshot's player id.
    host.currentTarget = [owner]() -> std::optional<SmartFocusTarget> {
        if (!owner || !owner->visibleApp()) return std::nullopt;
        const CornerApp app = *owner->visibleApp();
        SmartFocusTarget target{app, std::nullopt};
        if (app == CornerApp::media) {
            if (const auto snapshot = owner->currentSnapshot()) target.itemID = snapshot->playerID();
        } else if (app == CornerApp::calendar) {
            if (CalendarController* calendar = calendarOf(*owner)) target.itemID = calendar->agenda().selectedID;
        } else if (app == CornerApp::agents) {
            if (AgentsService* agents = agentsOf(*owner)) target.itemID = agents->selectedID();
        }
        return target;
    };
    host.keepApp = [owner](CornerApp app) {
        if (owner) owner->preferences().updateApps([app](CornerApps& apps) { apps.select(app); });
    };
    host.openApp = [owner](CornerApp app) {
        if (owner) owner->selectApp(app, true);
    };
    host.mediaPlayers = [owner] {
        return owner && owner->media() ? owner->media()->players().players : std::vector<PlaybackSnapshot>{};
    };
    host.setMediaFollowsActivePlayer = [owner](bool follows) {
        if (owner && owner->media() && owner->media()->service())
            owner->media()->service()->setFollowsActivePlayer(follows);
    };
    host.pomodoroPhase = [owner]() -> std::optional<std::string> {
        if (!owner || !owner->pomodoro() || !owner->pomodoro()->service()) return std::nullopt;
        return toString(owner->pomodoro()->service()->state().phase);
    };
    host.agents = [owner] {
        AgentsService* agents = owner ? agentsOf(*owner) : nullptr;
        return agents ? smartFocusAgents(*agents) : std::vector<SmartFocusAgent>{};
    };
    host.agentsContext = [owner] {
        AgentsService* agents = owner ? agentsOf(*owner) : nullptr;
        return agents ? agents->contextID().text() : std::string();
    };
    // Gathers in one pass what timed events are computed from. Each source is filled only if its
    // service exists, so a missing calendar leaves its fields at their defaults while the
    // countdown and reminders are still read.
    host.scheduledSources = [owner] {
        SmartFocusScheduledSources sources;
        if (!owner) return sources;
        if (owner->timer() && owner->timer()->service())
            sources.countdown = countdownOf(owner->timer()->service()->state());
        if (CalendarController* calendar = calendarOf(*owner)) {
            sources.calendarAuthorized = calendar->authorization() == CalendarAuthorization::authorized;
            sources.calendarEvents = calendar->snapshot().events;
            sources.calendarIDs = calendar->settings().calendarIDs;
        }
        if (RemindersController* reminders = remindersOf(*owner))
            readReminders(sources, reminders->authorization(), reminders->collection().items());
        return sources;
    };
    // A preview needs an item: a target with the app alone is ignored. A target has one app, so at
    // most one of the branches below starts a preview.
    host.beginPreview = [owner](const SmartFocusTarget& target) {
        if (!owner || !target.itemID) return;
        if (target.app == CornerApp::media && owner->media() && owner->media()->service())
            owner->media()->service()->beginFocusPreview(*target.itemID);
        if (target.app == CornerApp::calendar)
            if (CalendarController* calendar = calendarOf(*owner)) calendar->beginFocusPreview(*target.itemID);
        if (target.app == CornerApp::agents)
            if (AgentsService* agents = agentsOf(*owner)) agents->beginFocusPreview(*target.itemID);
        if (target.app == CornerApp::reminders)
            if (RemindersController* reminders = remindersOf(*owner)) reminders->beginFocusPreview(*target.itemID);
    };
    // Mirrors beginPreview for the same four apps but takes no item id; adopting is handed to the
    // service unchanged.
    host.endPreview = [owner](CornerApp app, bool adopting) {
        if (!owner) return;
        if (app == CornerApp::media && owner->media() && owner->media()->service())
            owner->media()->service()->endFocusPreview(adopting);
        if (app == CornerApp::calendar)
            if (CalendarController* calendar = calendarOf(*owner)) calendar->endFocusPreview(adopting);
        if (app == CornerApp::agents)
            if (AgentsService* agents = agentsOf(*owner)) agents->endFocusPreview(adopting);
        if (app == CornerApp::reminders)
            if (RemindersController* reminders = remindersOf(*owner)) reminders->endFocusPreview(adopting);
    };
    return host;
}

}  // namespace

SmartFocusCoordinatorFeature::SmartFocusCoordinatorFeature(UptimeClock uptime, WallClock wallNow)
    : uptime_(std::move(uptime)), wallNow_(std::move(wallNow)) {}
SmartFocusCoordinatorFeature::~SmartFocusCoordinatorFeature() = default;

// Empty before start() and while nothing is presented.
std::optional<CornerApp> SmartFocusCoordinatorFeature::presentedApp() const {
    if (!coordinator_ || !coordinator_->presentation()) return std::nullopt;
    return coordinator_->presentation()->event.target().app;
}

// Order matters: the coordinator must exist before anything is connected to it. Services missing
// from the model are skipped, and one added later is not picked up, so the model's features must
// be set before this call. Signal connections have the coordinator as sender or context, so Qt
// drops them when it is destroyed; the plain callbacks lack that protection and check a QPointer.
void SmartFocusCoordinatorFeature::start(AppModel& model) {
    coordinator_ =
        std::make_unique<SmartFocusCoordinator>(hostFor(model), &model.preferences().store(), uptime_, wallNow_);
    SmartFocusCoordinator* c = coordinator_.get();
    connect(c, &SmartFocusCoordinator::presentationChanged, this, &FeatureService::changed);
    connect(c, &SmartFocusCoordinator::indicatorsChanged, this, &FeatureService::changed);
    QPointer<SmartFocusCoordinator> weak(c);
    // Any action of the user on a card keeps the card a preview shows.
    const auto keep = [weak] {
        if (weak) weak->keepPresentedApp();
    };

    if (MediaFeature* media = model.media(); media && media->service()) {
        NowPlayingService* service = media->service();
        service->setOnPlaybackEvent([weak](const PlayerEvent& event) {
            if (weak) weak->handlePlaybackEvent(event);
        });
        // Runs on each connection change that leaves a state other than connected, so a move
        // between two such states reports the loss again.
        connect(service, &NowPlayingService::connectionChanged, c, [c, service] {
            if (service->connection().state != MediaConnection::State::connected) c->mediaConnectionLost();
        });
    }
    if (AgentsService* agents = agentsOf(model)) {
        // A plain callback field holds one handler, so assigning here replaces any earlier one.
        // The services get copies of keep that share nothing but the weak pointer.
        agents->onInteraction = keep;
        // Posting means the connected flag and the sources are read together when the posted call
        // runs, not as they were at the signal. Two signals in one turn therefore both report the
        // latest state.
        const auto deliver = [c, agents] {
            postToMain(c, [c, agents] { c->agentsChanged(agents->isConnected(), agents->connectedSources()); });
        };
        connect(agents, &AgentsService::agentsChanged, c, deliver);
        connect(agents, &AgentsService::contextChanged, c, deliver);
        // The connected flag counts only when it flips.
        connect(agents, &AgentsService::changed, c, [deliver, agents, connected = agents->isConnected()]() mutable {
            if (agents->isConnected() == connected) return;
            connected = agents->isConnected();
            deliver();
        });
        // Agents already known at this point raise no signal for the new connections, so their
        // state is delivered once by hand.
        deliver();
    }
    if (PomodoroFeature* pomodoro = model.pomodoro(); pomodoro && pomodoro->service()) {
        pomodoro->service()->onCompletion = [weak](const PomodoroCompletion& completion, Date deadline) {
            if (weak) weak->pomodoroCompleted(toString(completion.finished), toString(completion.next), deadline);
        };
        pomodoro->service()->onInteraction = keep;
        connect(pomodoro, &FeatureService::changed, c, &SmartFocusCoordinator::reconcile);
    }
    if (CountdownFeature* timer = model.timer(); timer && timer->service()) {
        CountdownTimerService* service = timer->service();
        service->onInteraction = keep;
        // The state only: the service's date moves every second while it runs.
        connect(service, &CountdownTimerService::stateChanged, c,
                [c] { postToMain(c, [c] { c->refreshScheduledEvents(); }); });
    }
    if (CalendarController* calendar = calendarOf(model)) {
        connect(calendar, &CalendarController::snapshotChanged, c, &SmartFocusCoordinator::refreshScheduledEvents);
        // The id is looked up when the meeting is opened: if the calendar no longer has the event,
        // the lookup gives null and nothing is reported. The calendar is captured raw because the
        // callback is stored in that same controller.
        calendar->onMeetingOpenRequested = [weak, calendar](const std::string& eventID) {
            if (!weak) return;
            if (const CalendarEvent* event = calendar->event(eventID)) weak->meetingOpened(*event);
        };
        calendar->onInteraction = keep;
    }
    if (RemindersController* reminders = remindersOf(model)) {
        reminders->onInteraction = keep;
        connect(reminders, &RemindersController::collectionChanged, c,
                [c] { postToMain(c, [c] { c->refreshScheduledEvents(); }); });
    }
    Preferences& preferences = model.preferences();
    // These handlers are posted so that the coordinator reads preferences and corner state after
    // the setter has returned. This also covers its own writes through the host, such as
    // storeSettings, whose signals could otherwise call back into it halfway through an operation.
    connect(&preferences, &Preferences::smartFocusChanged, c, [c] { postToMain(c, [c] { c->settingsChanged(); }); });
    connect(&preferences, &Preferences::appsChanged, c, [c] { postToMain(c, [c] { c->refreshScheduledEvents(); }); });
    connect(&preferences, &Preferences::showPlayerChanged, c, [c] { postToMain(c, [c] { c->reconcile(); }); });
    connect(&model, &AppModel::cornerStateChanged, c, [c] { postToMain(c, [c] { c->reconcile(); }); });
    // The cast gives null when the application object is not a QGuiApplication, and focus then
    // goes unwatched. Both signals are needed because otherOwnWindowIsKey() depends on the
    // application's active state as well as on its focus window.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, c, [c] { postToMain(c, [c] { c->reconcile(); }); });
        connect(application, &QGuiApplication::applicationStateChanged, c,
                [c] { postToMain(c, [c] { c->reconcile(); }); });
    }
    // Timed events follow the wall clock: a new day, zone or set clock moves them.
    if (ClockEvents* clock = model.clockEvents()) {
        for (const auto change : {&ClockEvents::dayChanged, &ClockEvents::timeZoneChanged, &ClockEvents::clockSet})
            connect(clock, change, c, [c] { postToMain(c, [c] { c->refreshScheduledEvents(); }); });
    }
    // Nothing previews while another user's session holds the seat.
    if (LoginSession* session = model.loginSession()) {
        connect(session, &LoginSession::resignedActive, c, &SmartFocusCoordinator::suspend);
        connect(session, &LoginSession::becameActive, c, &SmartFocusCoordinator::resume);
    }
    // The first delivery sets the baselines a main-loop turn later, as a
    // subscription to a published value would.
    postToMain(c, [c] { c->settingsChanged(); });
}

// A call made before start() is dropped, not remembered: a selection made then is not replayed
// once the coordinator exists.
void SmartFocusCoordinatorFeature::userSelected(CornerApp app) {
    if (coordinator_) coordinator_->userSelected(app);
}
void SmartFocusCoordinatorFeature::keepPresentedApp() {
    if (coordinator_) coordinator_->keepPresentedApp();
}
void SmartFocusCoordinatorFeature::updateInteraction(bool active, bool hovering) {
    if (coordinator_) coordinator_->updateInteraction(active, hovering);
}
void SmartFocusCoordinatorFeature::reconcile() {
    if (coordinator_) coordinator_->reconcile();
}
void SmartFocusCoordinatorFeature::refreshScheduledEvents() {
    if (coordinator_) coordinator_->refreshScheduledEvents();
}
void SmartFocusCoordinatorFeature::suspend() {
    if (coordinator_) coordinator_->suspend();
}
void SmartFocusCoordinatorFeature::resume() {
    if (coordinator_) coordinator_->resume();
}

}  // namespace perchlight
