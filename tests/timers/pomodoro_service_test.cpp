/*
 * Drives PomodoroService through whole phases without waiting for them, by moving a manual clock
 * and then calling tick or letting the service's own ticker notice the change. The service writes
 * to an in-memory store and to fake notification and sound outputs, which the tests read back
 * together with its state and callbacks. Alerts do not go out inside the call that completes a
 * phase: they are queued and may first ask for permission, so a test has to settle them before it
 * looks at the outputs. Several services made one after another on the same store stand for
 * relaunches of the application.
 */
#include <memory>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_notifications.h"
#include "platform/key_value_store.h"
#include "timers/pomodoro_service.h"
#include "timers_test_support.h"

using namespace perchlight;
using nlohmann::json;

namespace {

// The store, clock and fakes belong to the fixture and the services are locals of each test, so a
// service is destroyed before the objects it was given references or pointers to.
class PomodoroServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // The callbacks are attached after construction, so interactions and completions count only
    // what happens once the service exists. They capture the fixture, which outlives the service.
    std::unique_ptr<PomodoroService> makeService(bool preview = false) {
        auto service = std::make_unique<PomodoroService>(store, preview, PomodoroService::Outputs{&notifier, &sound},
                                                         clock.function(), DayCalendar::utc());
        service->onInteraction = [this] { ++interactions; };
        service->onCompletion = [this](const PomodoroCompletion& completion, Date deadline) {
            completions.push_back({completion, deadline});
        };
        return service;
    }

    // Has no value when there is no record, which is how the tests see that nothing was written.
    std::optional<json> stored() const { return store.recordValue(PomodoroService::storageKey); }

    // Lets queued alerts run and answers every notification request.
    void settleAlerts() {
        // One round is not enough, because an answer can lead to further work: an alert first asks
        // about permission and posts only after the answer. Permission is answered nowhere else in
        // these tests, so a test can hold an alert back by calling drainEvents alone.
        for (int i = 0; i < 3; ++i) {
            drainEvents();
            notifier.answerAll();
        }
    }

    void editSettings(PomodoroService& service, const std::function<void(PomodoroSettings&)>& edit) {
        service.updateSettings(edit);
    }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    FakeUserNotifying notifier;
    FakeSoundPlaying sound;
    int interactions = 0;
    // The date is the deadline the service reports with a completion, not the time at which the
    // completion was noticed.
    std::vector<std::pair<PomodoroCompletion, Date>> completions;
};

}  // namespace

// The finished phase picks the title, and both kinds of break share one. The next phase and
// whether it has started pick the body.
TEST(PomodoroNotificationTest, TitlesAndBodies) {
    struct Case {
        PomodoroPhase finished;
        PomodoroPhase next;
        bool started;
        const char* title;
        const char* body;
    };
    const std::vector<Case> cases = {
        {PomodoroPhase::focus, PomodoroPhase::shortBreak, false, "Focus complete", "Short break is ready."},
        {PomodoroPhase::focus, PomodoroPhase::shortBreak, true, "Focus complete", "Short break has started."},
        {PomodoroPhase::focus, PomodoroPhase::longBreak, false, "Focus complete", "Long break is ready."},
        {PomodoroPhase::focus, PomodoroPhase::longBreak, true, "Focus complete", "Long break has started."},
        {PomodoroPhase::shortBreak, PomodoroPhase::focus, false, "Break complete", "Focus is ready."},
        {PomodoroPhase::longBreak, PomodoroPhase::focus, true, "Break complete", "Focus has started."},
    };
    for (const auto& c : cases) {
        const auto notification = pomodoroCompletionNotification({c.finished, c.next}, c.started, true);
        EXPECT_EQ(notification.title, c.title);
        EXPECT_EQ(notification.body, c.body);
    }
}

TEST_F(PomodoroServiceTest, WritesNothingAtConstructionAndSavesEachChangeOnce) {
    // A string is no valid state, so the service has to fall back to the default one. The
    // unreadable value must survive construction, since a launch alone is no reason to write.
    store.setValue(PomodoroService::storageKey, "not a record");
    auto service = makeService();
    EXPECT_EQ(service->state(), PomodoroState());
    EXPECT_EQ(store.value(PomodoroService::storageKey), json("not a record"));  // left until the first change

    service->setAvailable(true);
    int changes = 0;
    QObject::connect(service.get(), &PomodoroService::stateChanged, [&] { ++changes; });
    service->startOrPause();
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(stored());
    EXPECT_EQ(decodePomodoroState(*stored()), service->state());
    // The default focus phase lasts 25 minutes, so starting it puts the deadline 1500 seconds
    // after the clock's current time.
    EXPECT_EQ((*stored())["deadline"], clock.current.adding(1500).sinceReference);

    // A command that changes nothing publishes and writes nothing.
    store.remove(PomodoroService::storageKey);
    // The clock has not moved, so the tick finds the phase unfinished, and the card is already
    // available. With the record removed beforehand, even a write of identical content would show.
    service->tick(true);
    service->setAvailable(true);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(stored());
}

TEST_F(PomodoroServiceTest, UnavailableControlsOnlyCountAsInteractions) {
    auto service = makeService();
    service->startOrPause();
    service->restartPhase();
    service->skipPhase();
    EXPECT_EQ(interactions, 3);
    EXPECT_EQ(service->state(), PomodoroState());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(service->isTimerRunning());

    // Clear cycle still works without the card.
    service->setAvailable(true);
    // This skip is the fourth interaction and clearCycle below is the fifth. Changing the
    // availability is not counted, and it leaves the cycle engaged for clearCycle to end.
    service->skipPhase();
    service->setAvailable(false);
    ASSERT_TRUE(service->state().isEngaged());
    service->clearCycle();
    EXPECT_EQ(interactions, 5);
    EXPECT_FALSE(service->state().isEngaged());
}

TEST_F(PomodoroServiceTest, TimerRunsOnlyWhileAvailableAndRunning) {
    auto service = makeService();
    service->setAvailable(true);
    EXPECT_FALSE(service->isTimerRunning());
    service->startOrPause();
    EXPECT_TRUE(service->isTimerRunning());
    // Ten minutes of the 1500 seconds pass, so pausing has to save 900.
    clock.advance(600);
    service->setAvailable(false);  // pauses
    EXPECT_FALSE(service->isTimerRunning());
    EXPECT_EQ(service->state().runState, PomodoroRunState::paused);
    EXPECT_EQ(service->state().savedRemaining, 900);

    service->setAvailable(true);  // does not resume
    EXPECT_EQ(service->state().runState, PomodoroRunState::paused);
    EXPECT_FALSE(service->isTimerRunning());

    // A preview changes its state like any other service but gets no ticker, so its phase does not
    // end by itself.
    auto preview = makeService(true);
    preview->setAvailable(true);
    preview->startOrPause();
    EXPECT_TRUE(preview->state().isRunning());
    EXPECT_FALSE(preview->isTimerRunning());
}

// The ticker fires in real time but reads the manual clock, so the phase is over at its next
// timeout. The 10 seconds are a limit and not a delay. The break is not started automatically by
// default, which is why the ticker has stopped afterwards.
TEST_F(PomodoroServiceTest, TheTickerCompletesAPhaseInRealTime) {
    auto service = makeService();
    service->setAvailable(true);
    service->startOrPause();
    clock.advance(1500);
    // Waited for rather than timed: a loaded machine runs the ticker late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->state().phase == PomodoroPhase::shortBreak; }, 10'000));
    EXPECT_FALSE(service->isTimerRunning());
    ASSERT_EQ(completions.size(), 1u);
}

TEST_F(PomodoroServiceTest, ATickCompletesOnceReportsTheDeadlineAndAnnounces) {
    auto service = makeService();
    editSettings(*service, [](PomodoroSettings& s) {
        s.autoStartBreaks = true;
        s.notificationsEnabled = true;
    });
    service->setAvailable(true);
    service->startOrPause();
    const Date deadline = *service->state().deadline;
    // Ten seconds late on purpose. The completion must report the old deadline, 1500 seconds after
    // the start, while the break runs its 300 seconds from the tick and so ends at 1810 rather
    // than 1800. The second tick finds that break running with all its time left and must not
    // complete anything again.
    clock.advance(1510);
    service->tick(true);
    service->tick(true);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].first, (PomodoroCompletion{PomodoroPhase::focus, PomodoroPhase::shortBreak}));
    EXPECT_EQ(completions[0].second, deadline);
    EXPECT_TRUE(service->state().isRunning());
    EXPECT_EQ(service->state().deadline, clock.current.adding(300));  // from the tick, not the old deadline
    EXPECT_TRUE(service->isTimerRunning());

    settleAlerts();
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].title, "Focus complete");
    EXPECT_EQ(notifier.posted[0].body, "Short break has started.");
    // The notification carries the sound itself, so the sound output stays unused; otherwise the
    // user would hear the alert twice.
    EXPECT_TRUE(notifier.posted[0].playsSound);
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(PomodoroServiceTest, AlertChoiceByPermissionAndSettings) {
    struct Case {
        const char* name;
        bool notifications;
        bool soundOn;
        NotificationAuthorization authorization;
        std::size_t posted;
        std::vector<std::string> played;
    };
    // The permission matters only while notifications are switched on: "sound only" is authorized
    // and still posts nothing. The separate sound is for when no notification is posted, and it
    // needs the sound setting as well.
    const std::vector<Case> cases = {
        {"allowed", true, true, NotificationAuthorization::authorized, 1, {}},
        {"provisional", true, false, NotificationAuthorization::provisional, 1, {}},
        {"denied falls back to sound", true, true, NotificationAuthorization::denied, 0, {"complete"}},
        {"sound only", false, true, NotificationAuthorization::authorized, 0, {"complete"}},
        {"silent", false, false, NotificationAuthorization::authorized, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning fresh values keeps the objects at the same addresses, and the previous case's
        // service is already gone. This has to come before makeService, so that the new service
        // starts from an empty store. The clock simply runs on, because each phase is measured
        // from its own start.
        store = InMemoryKeyValueStore();
        notifier = FakeUserNotifying();
        sound = FakeSoundPlaying();
        notifier.authorization = c.authorization;
        auto service = makeService();
        editSettings(*service, [&](PomodoroSettings& s) {
            s.notificationsEnabled = c.notifications;
            s.soundEnabled = c.soundOn;
        });
        service->setAvailable(true);
        service->startOrPause();
        clock.advance(1500);
        service->tick(true);
        settleAlerts();
        EXPECT_EQ(notifier.posted.size(), c.posted);
        EXPECT_EQ(sound.played, c.played);
        if (c.posted == 1) {
            EXPECT_EQ(notifier.posted[0].body, "Short break is ready.");
            EXPECT_EQ(notifier.posted[0].playsSound, c.soundOn);
        }
    }
}

TEST_F(PomodoroServiceTest, ACommandRightAfterACompletionDropsItsAlert) {
    // Each of these commands shows that the user has moved on or that the card or application is
    // going away, so an announcement of the finished phase would come too late.
    const std::vector<std::pair<const char*, std::function<void(PomodoroService&)>>> commands = {
        {"restart", [](PomodoroService& s) { s.restartPhase(); }},
        {"skip", [](PomodoroService& s) { s.skipPhase(); }},
        {"clear", [](PomodoroService& s) { s.clearCycle(); }},
        {"card disabled", [](PomodoroService& s) { s.setAvailable(false); }},
        {"quit", [](PomodoroService& s) { s.prepareForTermination(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        store = InMemoryKeyValueStore();
        notifier = FakeUserNotifying();
        sound = FakeSoundPlaying();
        auto service = makeService();
        editSettings(*service, [](PomodoroSettings& s) { s.notificationsEnabled = true; });
        service->setAvailable(true);
        service->startOrPause();
        clock.advance(1500);
        service->tick(true);
        drainEvents();  // the alert now waits for the permission answer
        command(*service);
        // The permission answer arrives only here, after the command. The service has to notice
        // that the waiting alert is no longer wanted, and the fallback sound must be dropped along
        // with the notification.
        settleAlerts();
        EXPECT_TRUE(notifier.posted.empty());
        EXPECT_TRUE(sound.played.empty());
    }
}

TEST_F(PomodoroServiceTest, PausingAtTheDeadlineCompletesSilently) {
    auto service = makeService();
    editSettings(*service, [](PomodoroSettings& s) { s.autoStartBreaks = true; });
    service->setAvailable(true);
    service->startOrPause();
    // The clock is 100 seconds past the deadline and no tick has run, so the button press is the
    // first to find the phase over. It counts the session and moves to the break, but leaves the
    // break ready despite autoStartBreaks, and reports and plays nothing because the user is
    // already there.
    clock.advance(1600);
    service->startOrPause();
    EXPECT_EQ(service->state().phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(service->state().runState, PomodoroRunState::ready);
    EXPECT_EQ(service->state().today(clock.current, DayCalendar::utc()).sessions, 1);
    settleAlerts();
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(PomodoroServiceTest, NotificationPermissionMessages) {
    struct Case {
        NotificationPermissionAnswer answer;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {NotificationPermissionAnswer::granted, std::nullopt},
        {NotificationPermissionAnswer::refused, PomodoroService::permissionRefusedMessage},
        {NotificationPermissionAnswer::failed, PomodoroService::permissionFailedMessage},
    };
    for (const auto& c : cases) {
        // A new fake sets the request count back to zero, so each case expects exactly one. The
        // store is kept, so from the second case on the record already has the switch on, and
        // enabling it must ask again all the same.
        notifier = FakeUserNotifying();
        notifier.permissionAnswer = c.answer;
        auto service = makeService();
        service->setNotificationsEnabled(true);
        // The switch is on and saved before any answer arrives, and a refusal or failure does not
        // turn it off; only the message tells the user about it.
        EXPECT_TRUE(service->state().settings.notificationsEnabled);
        EXPECT_TRUE((*stored())["settings"]["notificationsEnabled"].get<bool>());
        settleAlerts();
        EXPECT_EQ(notifier.authorizationRequests, 1);
        EXPECT_EQ(service->notificationMessage(), c.message);
    }

    // Turning it off again clears the message; a late refusal is then ignored.
    notifier = FakeUserNotifying();
    notifier.permissionAnswer = NotificationPermissionAnswer::refused;
    auto service = makeService();
    service->setNotificationsEnabled(true);
    // Gives the request a chance to go out without answering it. The refusal then arrives in
    // settleAlerts, when the switch is already off, and must not bring a message back.
    drainEvents();
    service->setNotificationsEnabled(false);
    settleAlerts();
    EXPECT_EQ(service->notificationMessage(), std::nullopt);

    // A notification that cannot be added says so.
    notifier = FakeUserNotifying();
    notifier.deliveryFails = true;
    auto failing = makeService();
    failing->setNotificationsEnabled(true);
    // The permission request is settled first, so the message checked at the end comes from the
    // failed delivery of the completion alert.
    settleAlerts();
    failing->setAvailable(true);
    failing->startOrPause();
    clock.advance(1500);
    failing->tick(true);
    settleAlerts();
    EXPECT_EQ(failing->notificationMessage(), std::string(PomodoroService::deliveryFailedMessage));
}

// The switch is stored as in a normal service, but the permission prompt, which would reach the
// real user, is left out.
TEST_F(PomodoroServiceTest, PreviewSavesTheSwitchButAsksNothingAndNeverAlerts) {
    auto service = makeService(true);
    service->setNotificationsEnabled(true);
    settleAlerts();
    EXPECT_EQ(notifier.authorizationRequests, 0);
    EXPECT_TRUE((*stored())["settings"]["notificationsEnabled"].get<bool>());
}

TEST_F(PomodoroServiceTest, SleepPausesWhenAskedAndWakeCompletesWithoutStarting) {
    auto service = makeService();
    service->setAvailable(true);
    service->startOrPause();
    // 100 of the 1500 seconds are used before the sleep, leaving 1400. The 5000 seconds asleep
    // must not reduce that, because the phase is paused by default when the system sleeps.
    clock.advance(100);
    service->systemWillSleep();
    EXPECT_EQ(service->state().runState, PomodoroRunState::paused);
    EXPECT_FALSE(service->isTimerRunning());
    clock.advance(5000);
    service->systemDidWake();
    EXPECT_EQ(service->state().runState, PomodoroRunState::paused);  // stays paused
    EXPECT_EQ(service->state().savedRemaining, 1400);

    // Without pause-on-sleep the deadline holds across the sleep; waking
    // completes the phase and announces it, but the next phase waits.
    editSettings(*service, [](PomodoroSettings& s) {
        s.pauseOnSleep = false;
        s.autoStartBreaks = true;
    });
    // Resumes with 1400 seconds left, so 5000 seconds of sleep end well past the deadline. Waking
    // completes the phase, yet the break stays ready although autoStartBreaks is on.
    service->startOrPause();
    service->systemWillSleep();
    EXPECT_TRUE(service->state().isRunning());
    clock.advance(5000);
    service->systemDidWake();
    EXPECT_EQ(service->state().phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(service->state().runState, PomodoroRunState::ready);
    ASSERT_EQ(completions.size(), 1u);
    settleAlerts();
    // Notifications are off by default, so the completion is announced by the sound alone.
    EXPECT_EQ(sound.played, std::vector<std::string>{"complete"});
}

// On a laptop the ticker's first timeout after a resume usually comes before
// the wake signal: it must not be the tick that completes the phase, or the
// break would start on its own while the user was away.
TEST_F(PomodoroServiceTest, TheTickerWaitsForTheWakeAcrossASleepPastThePhaseEnd) {
    auto service = makeService();
    editSettings(*service, [](PomodoroSettings& s) {
        s.pauseOnSleep = false;
        s.autoStartBreaks = true;
    });
    service->setAvailable(true);
    service->startOrPause();
    ASSERT_TRUE(service->isTimerRunning());
    service->systemWillSleep();
    // Only the ticker stops for the sleep. The phase keeps its deadline, which the wake then
    // compares with the clock.
    EXPECT_FALSE(service->isTimerRunning());
    clock.advance(2 * 3600);
    // The clock is now 5700 seconds past the deadline, so a ticker still running could complete
    // the phase during this wait. Unchanged state and an empty completions list show that it was
    // stopped.
    spinFor(700);  // the event loop runs on before the wake signal arrives
    EXPECT_EQ(service->state().phase, PomodoroPhase::focus);
    EXPECT_TRUE(completions.empty());

    service->systemDidWake();
    EXPECT_EQ(service->state().phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(service->state().runState, PomodoroRunState::ready);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(service->isTimerRunning());

    // Awake again, a running phase has its ticker back.
    service->startOrPause();
    EXPECT_TRUE(service->isTimerRunning());
    // Exactly the length of the short break, so the deadline is reached but not passed; that
    // already has to count as finished.
    clock.advance(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->state().phase == PomodoroPhase::focus; }, 10'000))
        << "the break ends by the ticker once awake";
}

// Each block destroys its service before the next one is made on the same store, as when the
// application quits and starts again. Only what was saved carries over.
TEST_F(PomodoroServiceTest, RelaunchRestoresThePausedOrFinishedPhase) {
    {
        auto service = makeService();
        service->setAvailable(true);
        service->startOrPause();
        // Quitting pauses the running phase and saves what is left: 1500 less 300 gives the 1200
        // seconds the next service restores.
        clock.advance(300);
        service->prepareForTermination();
        EXPECT_FALSE(service->isTimerRunning());
    }
    {
        auto relaunched = makeService();
        EXPECT_EQ(relaunched->state().runState, PomodoroRunState::paused);
        EXPECT_EQ(relaunched->state().savedRemaining, 1200);
        relaunched->setAvailable(true);
        relaunched->startOrPause();
        // Crash while running: nothing saved after the start.
    }
    // The block above ended without prepareForTermination, so the record still holds a running
    // phase with 1200 seconds to go. After 1300 seconds its deadline passed while no service
    // existed, and the constructor has to finish the phase: session 0 counts, and the break waits
    // for the user.
    clock.advance(1300);
    auto afterCrash = makeService();
    EXPECT_EQ(afterCrash->state().phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(afterCrash->state().runState, PomodoroRunState::ready);
    EXPECT_EQ(afterCrash->state().completedSessions, (std::set<std::int64_t>{0}));
    // Making the card available and settling gives a held-back alert its chance to appear. None
    // may, because the phase ended while the application was not running.
    afterCrash->setAvailable(true);
    settleAlerts();
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(sound.played.empty());
}
