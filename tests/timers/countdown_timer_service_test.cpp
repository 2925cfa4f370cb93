/*
 * Drives the countdown service through its public commands on an in-memory store and a hand-moved
 * clock, then checks the state, the date, the ticker and the saved record. The fixture supplies
 * the store, the clock and an interaction counter; services built one after another on the same
 * store stand for app launches. Time passes only when a test advances the clock, and the service
 * takes note of it at a tick, a command, a wake-up or its construction, so the advance has to come
 * before the call being checked.
 */
#include <memory>

#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/key_value_store.h"
#include "timers/countdown_timer_service.h"
#include "timers_test_support.h"

using namespace perchlight;
using nlohmann::json;

namespace {

class CountdownServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // The service works on the fixture's store and its callback captures the fixture, so it must
    // not outlive the test. The tests hold it in a local, which is destroyed before the fixture's
    // members.
    std::unique_ptr<CountdownTimerService> makeService(bool preview = false) {
        auto service = std::make_unique<CountdownTimerService>(store, preview, clock.function());
        service->onInteraction = [this] { ++interactions; };
        return service;
    }

    // Decodes the record without a current date, so it shows what was saved and not what a
    // relaunch would make of it. An empty result means either no record or one that cannot be
    // decoded.
    std::optional<CountdownTimerState> stored() const {
        const auto record = store.recordValue(CountdownTimerService::storageKey);
        return record ? decodeCountdownTimerState(*record) : std::nullopt;
    }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    int interactions = 0;
};

}  // namespace

TEST_F(CountdownServiceTest, StartsFromOneMinuteAndWritesNothingUntilAChange) {
    auto service = makeService();
    EXPECT_EQ(service->state(), CountdownTimerState(CountdownTimerSettings(1, std::nullopt)));
    EXPECT_EQ(service->date(), clock.current);
    EXPECT_FALSE(stored());
    service->setAvailable(true);
    EXPECT_FALSE(stored());
}

TEST_F(CountdownServiceTest, DisabledCardIgnoresPlayButStillResets) {
    auto service = makeService();
    service->setMinutes(10);
    const Date created = service->date();
    clock.advance(30);
    service->startOrPause();
    // The press is reported although it starts nothing, while setMinutes before it was not
    // counted. The later total of 4 is this press, the start, the pause and the reset.
    EXPECT_EQ(interactions, 1);
    EXPECT_EQ(service->state().runState, CountdownRunState::ready);
    EXPECT_EQ(service->date(), created);  // not even the clock is read

    service->setAvailable(true);
    service->startOrPause();
    clock.advance(120);
    service->startOrPause();  // pause
    service->setAvailable(false);
    ASSERT_EQ(service->state().runState, CountdownRunState::paused);
    service->reset();
    EXPECT_EQ(interactions, 4);
    EXPECT_EQ(service->state().runState, CountdownRunState::ready);
    EXPECT_EQ(service->state().savedRemaining, 600);
    EXPECT_EQ(stored(), service->state());
}

TEST_F(CountdownServiceTest, DisablingPausesAndEnablingDoesNotResume) {
    auto service = makeService();
    service->setAvailable(true);
    service->setMinutes(10);
    service->startOrPause();
    EXPECT_TRUE(service->isTickerRunning());
    clock.advance(360);
    service->setAvailable(false);
    EXPECT_EQ(service->state().runState, CountdownRunState::paused);
    // Pausing freezes what is left, 600 − 360 = 240 seconds.
    EXPECT_EQ(service->state().savedRemaining, 240);
    EXPECT_FALSE(service->isTickerRunning());
    service->setAvailable(true);
    EXPECT_EQ(service->state().runState, CountdownRunState::paused);
    EXPECT_FALSE(service->isTickerRunning());
}

TEST_F(CountdownServiceTest, TicksMoveTheDateAndSaveOnlyTheCompletion) {
    auto service = makeService();
    service->setAvailable(true);
    service->setMinutes(2);
    service->startOrPause();
    // Taken after the start, so the comparison further down isolates what the tick itself writes.
    const auto saved = store.value(CountdownTimerService::storageKey);
    int stateChanges = 0;
    int dateChanges = 0;
    QObject::connect(service.get(), &CountdownTimerService::stateChanged, [&] { ++stateChanges; });
    QObject::connect(service.get(), &CountdownTimerService::dateChanged, [&] { ++dateChanges; });
    clock.advance(60);
    service->tick();
    EXPECT_EQ(service->date(), clock.current);
    EXPECT_EQ(service->state().countdown(service->date()), "1:00");
    EXPECT_EQ(stateChanges, 0);
    EXPECT_EQ(dateChanges, 1);
    EXPECT_EQ(store.value(CountdownTimerService::storageKey), saved);

    const Date deadline = *service->state().deadline;
    // This makes 121 seconds of a 120-second run. The tick comes one second late, yet the
    // completion is dated at the deadline, which is copied first because a completed state no
    // longer holds it.
    clock.advance(61);
    service->tick();
    EXPECT_EQ(service->state().runState, CountdownRunState::completed);
    EXPECT_EQ(service->state().completedAt, deadline);
    EXPECT_EQ(stored(), service->state());
    EXPECT_FALSE(service->isTickerRunning());
}

TEST_F(CountdownServiceTest, TheTickerRefreshesTheDateInRealTime) {
    auto service = makeService();
    service->setAvailable(true);
    service->startOrPause();
    const Date started = service->date();
    // Nothing here calls tick(), so only the real ticker can carry this second into the date. The
    // 10-second limit matters only on failure, as the wait ends once the condition holds.
    clock.advance(1);
    // Waited for rather than timed: a loaded machine runs the ticker late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->date() == started.adding(1); }, 10'000));
}

TEST_F(CountdownServiceTest, SleepKeepsTheDeadlineAndWakeCompletesAtIt) {
    auto service = makeService();
    service->setAvailable(true);
    service->setMinutes(10);
    service->startOrPause();
    const Date deadline = *service->state().deadline;
    clock.advance(300);
    service->systemWillSleep();
    EXPECT_TRUE(service->isSuspended());
    EXPECT_FALSE(service->isTickerRunning());
    EXPECT_TRUE(service->state().isRunning());
    // Now 300 + 1200 = 1500 seconds after the start, so the wake-up comes 900 seconds past the
    // deadline. The run was not paused for sleep, which is why it ends at the original moment.
    clock.advance(1200);
    service->systemDidWake();
    EXPECT_FALSE(service->isSuspended());
    EXPECT_EQ(service->state().runState, CountdownRunState::completed);
    EXPECT_EQ(service->state().completedAt, deadline);
    EXPECT_EQ(stored(), service->state());

    // Waking with time left brings the ticker back.
    service->startOrPause();
    service->systemWillSleep();
    // The start above began a fresh 600-second run from the completed state, so 540 seconds are
    // left at this wake-up.
    clock.advance(60);
    service->systemDidWake();
    EXPECT_TRUE(service->isTickerRunning());
}

TEST_F(CountdownServiceTest, QuitKeepsTheRunForTheNextLaunch) {
    {
        auto service = makeService();
        service->setAvailable(true);
        service->setMinutes(10);
        service->startOrPause();
        clock.advance(100);
        // Quitting must leave the raw value alone: what was saved earlier is enough to carry on,
        // as the next block shows with 600 − 100 − 200 = 300 seconds left.
        const auto before = store.value(CountdownTimerService::storageKey);
        service->prepareForTermination();
        EXPECT_FALSE(service->isTickerRunning());
        EXPECT_TRUE(service->state().isRunning());
        EXPECT_EQ(store.value(CountdownTimerService::storageKey), before);
    }
    {
        SCOPED_TRACE("relaunch before the deadline with the card on");
        clock.advance(200);
        auto service = makeService();
        service->setAvailable(true);
        EXPECT_TRUE(service->state().isRunning());
        EXPECT_EQ(service->state().remaining(service->date()), 300);
        EXPECT_TRUE(service->isTickerRunning());
    }
    {
        SCOPED_TRACE("relaunch with the card off pauses at launch");
        auto service = makeService();
        // The clock has not moved since the previous block, so the same 300 seconds are left. That
        // block's service was destroyed without a quit call, and its run is still in the store.
        service->setAvailable(false);
        EXPECT_EQ(service->state().runState, CountdownRunState::paused);
        EXPECT_EQ(service->state().savedRemaining, 300);
        service->reset();
        service->startOrPause();  // unavailable: nothing
    }
    {
        SCOPED_TRACE("relaunch after the deadline shows it completed");
        InMemoryKeyValueStore other;
        // A separate store keeps the earlier blocks' record out. The run lasts 300 seconds and the
        // clock moves 301, so the service must be completed as soon as it is constructed, with no
        // tick or setAvailable.
        CountdownTimerState running(CountdownTimerSettings(5, std::nullopt));
        running.start(clock.current);
        other.setRecord(CountdownTimerService::storageKey, json(running));
        clock.advance(301);
        CountdownTimerService service(other, false, clock.function());
        EXPECT_EQ(service.state().runState, CountdownRunState::completed);
        EXPECT_EQ(service.state().completedAt, running.deadline);
    }
}

TEST_F(CountdownServiceTest, SettingsCommands) {
    auto service = makeService();
    service->setMinutes(240);
    EXPECT_EQ(service->state().settings.minutes, 180);
    EXPECT_EQ(stored()->settings.minutes, 180);

    service->setMinutes(1);
    service->setWarningEnabled(true);
    // A warning has to be shorter than the length by at least a minute, so a 1-minute countdown
    // has no room for one.
    EXPECT_EQ(service->state().settings.warningMinutes, std::nullopt);

    // With the record removed, any write would show: a command that changes nothing must leave the
    // store empty.
    store.remove(CountdownTimerService::storageKey);
    service->adjustMinutes(-1);  // already at the minimum: nothing stored
    EXPECT_FALSE(stored());

    service->adjustMinutes(+4);
    service->setWarningEnabled(true);
    EXPECT_EQ(service->state().settings, CountdownTimerSettings(5, 1));
    // The warning is capped at one minute below the length, 5 − 1 = 4. The longer length typed
    // next leaves it at 4.
    service->setWarningMinutes(9);
    EXPECT_EQ(service->state().settings, CountdownTimerSettings(5, 4));
    service->updateSettings([](CountdownTimerSettings& settings) { settings.setMinutes(" 30 "); });
    EXPECT_EQ(service->state().settings, CountdownTimerSettings(30, 4));
    service->setWarningEnabled(false);
    EXPECT_EQ(service->state().settings.warningMinutes, std::nullopt);
    // A plain 64-bit sum of 30 and this step would overflow; the result has to land on the maximum
    // of 180.
    service->adjustMinutes(INT64_MAX);
    EXPECT_EQ(service->state().settings.minutes, 180);

    // While running or paused settings wait; once completed they reset it.
    service->setAvailable(true);
    service->setMinutes(2);
    service->startOrPause();
    service->setMinutes(20);
    EXPECT_EQ(service->state().settings.minutes, 2);
    // Exactly the 2-minute length, so reaching the deadline already completes the run. The
    // adjustment below then counts from those 2 minutes: 3 × 60 = 180 seconds.
    clock.advance(120);
    service->tick();
    ASSERT_EQ(service->state().runState, CountdownRunState::completed);
    service->adjustMinutes(1);
    EXPECT_EQ(service->state().runState, CountdownRunState::ready);
    EXPECT_EQ(service->state().savedRemaining, 180);
}

TEST_F(CountdownServiceTest, PreviewNeverReadsTheClockOrTicks) {
    auto service = makeService(true);
    const Date created = service->date();
    service->setAvailable(true);
    clock.advance(50);
    service->startOrPause();
    EXPECT_TRUE(service->state().isRunning());
    EXPECT_FALSE(service->isTickerRunning());
    // The date keeps its creation value although the clock moved 50 seconds, so the countdown
    // still reads a full minute.
    EXPECT_EQ(service->date(), created);
    EXPECT_EQ(service->state().countdown(service->date()), "1:00");
}
