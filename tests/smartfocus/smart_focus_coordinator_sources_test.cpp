/*
 * Drives a real coordinator from calendar events, reminders, a countdown, agents and Pomodoro
 * completions that are set up as plain values. The host callbacks read the fixture's fields at the
 * moment they are called, so a test changes a field first and then calls a method such as
 * refreshScheduledEvents, reconcile or agentsChanged to have the change noticed. Results are read
 * back from the presentation, indicators, receipts and wake time, and from the preview strings
 * that the callbacks append. Uptime and wall time derive from one number, so moving it by hand
 * replaces waiting.
 */
#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include <QTimer>

#include "event_loop.h"
#include "platform/key_value_store.h"
#include "smartfocus/smart_focus_coordinator.h"

using namespace perchlight;

namespace {

// Unix seconds at uptime zero; with the starting uptime of 1000 the wall clock begins at
// 1,800,001,000.
constexpr double wallBase = 1'800'000'000;

// The sequence number becomes part of the event id, as in "agent:context-1:a1::2:blocked", so the
// tests raise it with each state change to give that change an id of its own.
SmartFocusAgent agent(std::string id, SmartFocusAgentState state, std::uint64_t sequence) {
    SmartFocusAgent a;
    a.id = std::move(id);
    a.displayName = "claude";
    a.state = state;
    a.stateChangeSequence = sequence;
    a.occupant = "pane-1";
    return a;
}

// A corner showing the Pomodoro card with every Smart Focus card enabled, the
// timed sources as plain values, and an uptime and wall clock that move together.
struct SourcesFixture : ::testing::Test {
    void SetUp() override {
        ensureCoreApplication();
        settings.enabled = true;
        sources.calendarAuthorized = true;
        sources.calendarIDs = {"work"};
        sources.remindersAuthorized = true;
    }

    // Passing false leaves the first settingsChanged call to the test. The coordinator holds
    // pointers into the fixture (the store and the captured this), so it must be destroyed before
    // the fixture; a local unique_ptr in the test body does that.
    std::unique_ptr<SmartFocusCoordinator> make(bool deliverSettings = true) {
        SmartFocusHost h;
        h.settings = [this] { return settings; };
        h.storeSettings = [this](const SmartFocusSettings& s) { settings = s; };
        h.enabledApps = [this] { return enabled; };
        h.visibleApp = [this] { return visible; };
        h.cornerShown = [] { return true; };
        h.cornerMinimized = [] { return false; };
        h.userBusy = [this] { return busy; };
        // The target carries no item, so an event that names an item, such as a meeting, does not
        // match what the corner shows and still needs a preview.
        h.currentTarget = [this]() -> std::optional<SmartFocusTarget> {
            return SmartFocusTarget{visible, std::nullopt};
        };
        h.keepApp = [](CornerApp) {};
        h.pomodoroPhase = []() -> std::optional<std::string> { return std::string("shortBreak"); };
        h.scheduledSources = [this] { return sources; };
        h.agents = [this] { return agents; };
        h.agentsContext = [this] { return context; };
        // The item id follows the app name, so a test can tell which entry was brought forward and
        // not just which card.
        h.beginPreview = [this](const SmartFocusTarget& target) {
            previews.push_back("begin " + std::string(toString(target.app)) + " " + target.itemID.value_or(""));
        };
        h.endPreview = [this](CornerApp app, bool adopting) {
            previews.push_back("end " + std::string(toString(app)) + (adopting ? " adopting" : ""));
        };
        auto c = std::make_unique<SmartFocusCoordinator>(
            h, &store, [this] { return now; }, [this] { return wall(); });
        if (deliverSettings) c->settingsChanged();
        return c;
    }

    // Adding the same uptime keeps both clocks in step: moving now by 30 also moves wall time by
    // 30 seconds.
    Date wall() const { return Date::fromUnix(wallBase + now); }

    // Times are fixed from the wall clock at the call, so a later change of now brings the meeting
    // closer. It lasts one hour.
    CalendarEvent meeting(std::string id, double startsIn) const {
        CalendarEvent event;
        event.id = std::move(id);
        event.calendarID = "work";
        event.title = "Standup";
        event.start = event.occurrenceStart = wall().adding(startsIn);
        event.end = event.start.adding(3600);
        return event;
    }

    // A negative dueIn makes the reminder already overdue.
    SmartFocusReminder reminder(std::string id, double dueIn) const {
        return {std::move(id), "Call back", false, wall().adding(dueIn), false};
    }

    // An empty result lets ASSERT_EQ report a missing presentation as a mismatch, where
    // dereferencing it would be undefined behaviour.
    std::optional<SmartFocusKind> presentedKind(const SmartFocusCoordinator& c) const {
        if (!c.presentation()) return std::nullopt;
        return c.presentation()->event.kind();
    }

    SmartFocusSettings settings;
    std::set<CornerApp> enabled{SmartFocusSettings::supportedApps.begin(), SmartFocusSettings::supportedApps.end()};
    CornerApp visible = CornerApp::pomodoro;
    bool busy = false;
    SmartFocusScheduledSources sources;
    std::vector<SmartFocusAgent> agents;
    std::string context = "context-1";
    InMemoryKeyValueStore store;
    double now = 1000;
    std::vector<std::string> previews;
};

}  // namespace

// The meeting 200 seconds ahead counts as "soon". Two seconds later a finished countdown takes its
// place, and the return card must still be the user's Pomodoro card and not the calendar preview
// that was just replaced.
TEST_F(SourcesFixture, AnUrgentPreviewRestoresTheReplacedItemAndKeepsTheReturnCard) {
    sources.calendarEvents = {meeting("standup", 200)};
    auto c = make();
    ASSERT_EQ(presentedKind(*c), SmartFocusKind::calendarSoon);
    EXPECT_EQ(c->presentation()->returnApp, CornerApp::pomodoro);

    now += 2;
    sources.countdown.runState = SmartFocusCountdown::RunState::completed;
    // Completed at the present wall time, so the completion is fresh when the refresh reads it.
    sources.countdown.completedAt = wall();
    c->refreshScheduledEvents();
    ASSERT_EQ(presentedKind(*c), SmartFocusKind::timerFinished);
    EXPECT_EQ(c->presentation()->returnApp, CornerApp::pomodoro);
    // The timer card has one item: nothing to bring forward.
    EXPECT_EQ(previews, (std::vector<std::string>{"begin calendar standup", "end calendar"}));
}

TEST_F(SourcesFixture, NothingIsDecidedBeforeTheFirstSettingsArrive) {
    sources.reminders = {reminder("r1", -10)};
    auto c = make(false);
    // The model applies the enabled cards before the settings' first delivery.
    c->refreshScheduledEvents();
    // Neither a refresh nor a reconcile may act yet, although an overdue reminder is waiting. A
    // receipt written here would mark the reminder as shown when nobody had seen it.
    c->reconcile();
    EXPECT_FALSE(c->presentation());
    EXPECT_TRUE(c->receipts().entries().empty()) << "nothing counts as shown yet";
    // The first delivery opens the gate, and the reminder that was due all along is previewed
    // without another refresh from the test.
    c->settingsChanged();
    ASSERT_EQ(presentedKind(*c), SmartFocusKind::reminderDue);
}

TEST_F(SourcesFixture, AnotherOwnWindowHoldingTheKeyboardHoldsPreviewsBackUntilTheGraceEnds) {
    busy = true;
    sources.reminders = {reminder("r1", -10)};
    auto c = make();
    EXPECT_FALSE(c->presentation());
    ASSERT_EQ(c->indicators().size(), 1u) << "listed while held back";

    // Clearing the flag does not release the preview by itself. The reconcile that first sees it
    // cleared starts the grace, so from uptime 1000 the wake is due at 1005.
    busy = false;
    c->reconcile();
    EXPECT_FALSE(c->presentation()) << "five quiet seconds after the window lets go";
    ASSERT_TRUE(c->wakeTime());
    EXPECT_NEAR(*c->wakeTime(), now + SmartFocusPolicy::interactionGrace, 1e-9);
    // Jumping exactly to the wake time checks that the boundary is inclusive: a wake-up at that
    // instant must already be able to present.
    now = *c->wakeTime();
    c->reconcile();
    ASSERT_EQ(presentedKind(*c), SmartFocusKind::reminderDue);
    EXPECT_EQ(previews, std::vector<std::string>{"begin reminders r1"});
}

TEST_F(SourcesFixture, TheWakeFollowsTheNextBoundaryWithItsFloorToleranceAndDailyCap) {
    auto c = make();
    // The coordinator's timer is reached as its QObject child, which lets the test check the
    // timer's real settings beside the computed wake time.
    auto* timer = c->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    sources.countdown.runState = SmartFocusCountdown::RunState::running;
    struct Step {
        const char* name;
        double deadlineIn;
        double expectedWake;  // seconds from now
    };
    // The order matters, because a step is compared with the wake left pending by the one before.
    // From a pending 100, a move to 100.01 is under the 0.02 tolerance and changes nothing, while
    // 100.05 is 0.05 away and replaces it. Uptime stays at 1000 throughout.
    const Step steps[] = {
        {"a running countdown's end", 100, 100},
        {"moved by less than 0.02 s: the pending wake stays", 100.01, 100},
        {"moved by more: replaced", 100.05, 100.05},
        {"due at once: at least 0.01 s", 0.004, 0.01},
        {"a year ahead: due then, the timer waits a day at most", 365 * 86400.0, 365 * 86400.0},
    };
    for (const Step& step : steps) {
        sources.countdown.deadline = wall().adding(step.deadlineIn);
        c->refreshScheduledEvents();
        ASSERT_TRUE(c->wakeTime()) << step.name;
        // Doubles near 1.8 billion are about 2.4e-7 apart, so a deadline that passes through wall
        // time can't be compared more tightly than this.
        EXPECT_NEAR(*c->wakeTime() - now, step.expectedWake, 1e-6) << step.name;
        // QTimer reports its remaining time as an int of milliseconds. A year is 31,536,000,000
        // ms, far beyond that range, so the long wait has to be split; the cap is 86,400,000.
        EXPECT_LE(timer->remainingTime(), 86400 * 1000) << step.name;
        EXPECT_TRUE(timer->isSingleShot() && timer->timerType() == Qt::PreciseTimer);
    }
    settings.enabled = false;
    c->settingsChanged();
    EXPECT_FALSE(c->wakeTime()) << "nothing wakes while Smart Focus is off";
    EXPECT_FALSE(timer->isActive());
}

TEST_F(SourcesFixture, ANewAgentsContextForgetsItsEventsAndStartsFromABaseline) {
    busy = true;  // keeps events pending
    agents = {agent("a1", SmartFocusAgentState::idle, 1)};
    auto c = make();
    c->agentsChanged(true, {"local"});  // the baseline
    agents = {agent("a1", SmartFocusAgentState::blocked, 2)};
    c->agentsChanged(true, {"local"});
    ASSERT_EQ(c->indicators().size(), 1u);
    // The id includes the context, so the same agent seen under another context can't collide with
    // an event already remembered.
    EXPECT_EQ(c->indicators().front().id(), "agent:context-1:a1::2:blocked");

    // The service reset its connection: the pending event goes and the list
    // delivered with the new context is only a baseline.
    context = "context-2";
    // The state and sequence both differ from the last list, yet no event may follow, because
    // there is no earlier list in this context to compare with.
    agents = {agent("a1", SmartFocusAgentState::done, 3)};
    c->agentsChanged(true, {"local"});
    EXPECT_TRUE(c->indicators().empty());
    agents = {agent("a1", SmartFocusAgentState::blocked, 4)};
    c->agentsChanged(true, {"local"});
    ASSERT_EQ(c->indicators().size(), 1u);
    EXPECT_EQ(c->indicators().front().id(), "agent:context-2:a1::4:blocked");

    // A disconnected service makes no events, and its next list is a baseline again.
    agents = {agent("a1", SmartFocusAgentState::working, 5)};
    // Agent a1 is working by now, so its blocked event is out of date; the disconnect also
    // discards the baseline.
    c->agentsChanged(false, {});
    agents = {agent("a1", SmartFocusAgentState::done, 6)};
    c->agentsChanged(true, {"local"});
    EXPECT_TRUE(c->indicators().empty()) << "the blocked event left with its state";
}

TEST_F(SourcesFixture, JoiningAMeetingAcknowledgesBothNoticesForGood) {
    const CalendarEvent standup = meeting("standup", 0);
    sources.calendarEvents = {standup};
    auto c = make();
    ASSERT_EQ(presentedKind(*c), SmartFocusKind::calendarNow);

    // Only the "now" notice was on screen, but joining must settle the "soon" notice as well, so
    // both ids are checked for an acknowledged receipt.
    c->meetingOpened(standup);
    EXPECT_FALSE(c->presentation());
    EXPECT_EQ(previews, (std::vector<std::string>{"begin calendar standup", "end calendar"}));
    for (const std::string& id : {calendarSoonID(standup), calendarNowID(standup)}) {
        ASSERT_TRUE(c->receipts().receipt(id)) << id;
        EXPECT_TRUE(c->receipts().receipt(id)->acknowledged) << id;
    }
    // The meeting still has most of its hour left, so the refresh finds it again and only the
    // receipts keep it quiet.
    now += 30;
    c->refreshScheduledEvents();
    EXPECT_FALSE(c->presentation());
    EXPECT_TRUE(c->indicators().empty());
}

TEST_F(SourcesFixture, ResumingBringsBackTimedEventsStillDueUnlessAcknowledged) {
    sources.reminders = {reminder("seen", -60), reminder("kept", -30)};
    auto c = make();
    ASSERT_TRUE(c->presentation());
    // The test doesn't rely on which reminder is previewed first; it remembers the id and expects
    // the other one at the end.
    const std::string first = *c->presentation()->event.target().itemID;
    c->keepPresentedApp();  // acknowledges the first
    c->suspend();
    EXPECT_TRUE(c->indicators().empty());
    EXPECT_FALSE(c->wakeTime());

    // The reminders are now 120 and 90 seconds overdue. Both are still in the sources, so the
    // acknowledged one must be filtered out while the list is rebuilt.
    now += 60;
    c->resume();
    std::vector<std::string> listed;
    for (const SmartFocusEvent& event : c->indicators()) listed.push_back(*event.target().itemID);
    EXPECT_EQ(listed, std::vector<std::string>{first == "seen" ? "kept" : "seen"});
}

TEST_F(SourcesFixture, ALatePomodoroCompletionMakesNoEvent) {
    struct Case {
        double lateBy;
        bool makesEvent;
    };
    // The limit is exclusive: 299 seconds late still makes an event, exactly 300 does not.
    for (const Case& k : {Case{10, true}, Case{299, true}, Case{300, false}, Case{360, false}}) {
        auto c = make();
        c->pomodoroCompleted("focus", "shortBreak", wall().adding(-k.lateBy));
        EXPECT_EQ(c->policy().events().size(), k.makesEvent ? 1u : 0u) << k.lateBy;
    }
}

TEST_F(SourcesFixture, OneReconcileOverAFullQueueStaysCheap) {
    // Being busy keeps the reminders pending, so the queue is still full when the measured call
    // runs.
    busy = true;
    for (int i = 0; i < 64; ++i) sources.reminders.push_back(reminder("r" + std::to_string(i), -i));
    auto c = make();
    ASSERT_EQ(c->policy().events().size(), SmartFocusPolicy::maximumEvents);
    // steady_clock can't jump when the system time is adjusted, which would spoil the measurement.
    const auto start = std::chrono::steady_clock::now();
    c->reconcile();
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // RecordProperty puts the figure into the test report, so it can be followed over time even
    // while the test passes.
    RecordProperty("reconcileMicroseconds", std::to_string(micros));
    std::printf("one reconcile over 64 pending events: %.0f µs\n", micros);
    EXPECT_LT(micros, 50'000) << "a generous bound for a loaded machine";
}
