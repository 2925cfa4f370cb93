/*
 * Drives a Pomodoro settings page and a countdown settings page against their services and checks
 * both directions: clicks and steps must change the service's settings, and the service's state
 * must show in the page's texts and enabled controls. Each fixture builds a service over an
 * in-memory store and a hand-moved clock, then builds the page over that service. Time passes only
 * when a test advances the clock; a tick, a click or showing the page then brings the new time in.
 * Notifications and sound go through fakes that a test sets up beforehand.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "fake_notifications.h"
#include "platform/key_value_store.h"
#include "settings/settings_kit.h"
#include "timers/countdown_timer_service.h"
#include "timers/labelled_stepper.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_settings_view.h"
#include "timers/timer_settings_rows.h"
#include "timers/timer_settings_view.h"
#include "timers/timer_warning_options.h"
#include "timers_test_support.h"

using namespace perchlight;

namespace {

// These values are row positions, passed to durationStepper(), and those of the enum below to
// optionSwitch() and pomodoroOptionRows(). Both enums must keep the order of the rows, or a test
// would act on a neighbouring row.
enum DurationRow { focusRow, shortBreakRow, longBreakRow, sessionsRow };
enum OptionRow { autoBreaksRow, autoFocusRow, sleepRow, soundRow, notificationsRow };

// Members are destroyed in reverse order, so the page goes before the service it shows, and the
// service before the store, clock and fakes it was given. Keep that order when adding a member.
class PomodoroSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        service = std::make_unique<PomodoroService>(store, false, PomodoroService::Outputs{&notifier, &sound},
                                                    clock.function(), DayCalendar::utc());
        service->setAvailable(true);
        view = std::make_unique<PomodoroSettingsView>(*service);
    }

    const PomodoroSettings& settings() const { return service->state().settings; }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    FakeUserNotifying notifier;
    FakeSoundPlaying sound;
    std::unique_ptr<PomodoroService> service;
    std::unique_ptr<PomodoroSettingsView> view;
};

}  // namespace

TEST_F(PomodoroSettingsViewTest, StatusCardFollowsTheService) {
    EXPECT_EQ(view->phaseLine()->text(), QStringLiteral("Focus · Session 1/4"));
    EXPECT_EQ(view->runStateWord()->text(), QStringLiteral("Ready"));
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("25:00"));
    EXPECT_EQ(view->startPauseButton()->text(), QStringLiteral("Start timer"));
    EXPECT_EQ(view->totalsLine()->text(), QStringLiteral("0 sessions completed today · 0 focused minutes"));

    view->startPauseButton()->click();
    EXPECT_EQ(view->runStateWord()->text(), QStringLiteral("Running"));
    EXPECT_EQ(view->startPauseButton()->text(), QStringLiteral("Pause timer"));
    // 25 × 60 seconds use up the whole focus phase. The tick lets the service notice the end,
    // count the session with its 25 minutes and move on to the break.
    clock.advance(25 * 60);
    service->tick(false);
    EXPECT_EQ(view->phaseLine()->text(), QStringLiteral("Short break · Session 1/4"));
    EXPECT_EQ(view->totalsLine()->text(), QStringLiteral("1 sessions completed today · 25 focused minutes"));
}

TEST_F(PomodoroSettingsViewTest, ClockRunsOnlyWhileThePageIsShown) {
    // The settings window is hidden, not destroyed, when the user closes it.
    service->startOrPause();
    EXPECT_FALSE(view->isClockRunning());
    view->show();
    EXPECT_TRUE(view->isClockRunning());
    clock.advance(61);
    view->hide();
    EXPECT_FALSE(view->isClockRunning());
    service->startOrPause();  // pausing refreshes the page but starts no clock
    service->startOrPause();
    EXPECT_FALSE(view->isClockRunning());
    // Shown again, it catches up at once.
    clock.advance(60);
    view->show();
    EXPECT_TRUE(view->isClockRunning());
    // Time spent hidden counts too: 61 seconds before the pause and 60 after the resume make 121,
    // and 1500 − 121 = 1379 seconds, which is 22:59. The pause itself lasted no time.
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("22:59"));
}

TEST_F(PomodoroSettingsViewTest, DisabledCardDisablesTheTimerButtonsOnly) {
    view->setAppEnabled(false);
    EXPECT_FALSE(view->startPauseButton()->isEnabled());
    EXPECT_FALSE(view->restartButton()->isEnabled());
    EXPECT_FALSE(view->skipButton()->isEnabled());
    EXPECT_TRUE(view->taskField()->isEnabled());
    EXPECT_TRUE(view->durationStepper(focusRow)->isEnabled());
    EXPECT_TRUE(view->optionSwitch(soundRow)->isEnabled());
    view->setAppEnabled(true);
    EXPECT_TRUE(view->startPauseButton()->isEnabled());
}

TEST_F(PomodoroSettingsViewTest, TheSoundSwitchSaysWhenNoPlayerIsInstalled) {
    const auto noteOf = [](const PomodoroSettingsView& page) {
        // Climbs from the switch to the SettingsRow around it, since the note belongs to the row.
        // Without such an ancestor the marker "no row" comes back, which fails the comparison
        // where an empty text could pass.
        for (QWidget* widget = page.optionSwitch(soundRow); widget; widget = widget->parentWidget()) {
            if (auto* row = qobject_cast<SettingsRow*>(widget)) return row->subtitle();
        }
        return QStringLiteral("no row");
    };
    EXPECT_EQ(noteOf(*view), QString());
    sound.installed = false;
    const PomodoroSettingsView silent(*service);
    EXPECT_EQ(noteOf(silent), "No sound player is installed (canberra-gtk-play or paplay), so nothing plays.");
    EXPECT_TRUE(silent.optionSwitch(soundRow)->isEnabled()) << "the choice is kept for when one is installed";
}

TEST_F(PomodoroSettingsViewTest, ClearCycleOnlyOnceTheCycleHasBegun) {
    EXPECT_FALSE(view->clearCycleButton()->isEnabled());
    view->skipButton()->click();
    EXPECT_TRUE(view->clearCycleButton()->isEnabled());
    view->clearCycleButton()->click();
    EXPECT_FALSE(service->state().isEngaged());
    EXPECT_FALSE(view->clearCycleButton()->isEnabled());
}

TEST_F(PomodoroSettingsViewTest, TaskIsSavedAsTypedAndCutToItsLimit) {
    view->taskField()->setFocus();
    QTest::keyClicks(view->taskField(), QString(130, QLatin1Char('a')));
    // Checked straight after the keys, with no Return and no loss of focus, so saving must follow
    // the typing itself. Of the 130 characters, the last 10 must reach neither the setting nor the
    // field.
    EXPECT_EQ(settings().task, std::string(120, 'a'));
    EXPECT_EQ(view->taskField()->text().size(), 120);
    EXPECT_TRUE(store.value(PomodoroService::storageKey).has_value());
}

TEST_F(PomodoroSettingsViewTest, SteppersEditLengthsWithinTheirRanges) {
    view->durationStepper(focusRow)->stepBy(1);
    EXPECT_EQ(settings().focusMinutes, 26);
    EXPECT_EQ(view->durationStepper(focusRow)->labelText(), QStringLiteral("26 min"));
    // While ready the waiting phase takes the new length at once.
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("26:00"));

    view->durationStepper(sessionsRow)->stepBy(1);
    EXPECT_EQ(view->durationStepper(sessionsRow)->labelText(), QStringLiteral("5"));

    // At the top of a range the stepper reports nothing.
    for (int i = 0; i < 70; ++i) view->durationStepper(shortBreakRow)->stepBy(1);
    // Seventy steps are more than the whole range up to 60, so the value must have stopped at the
    // top and ignored the steps that were left.
    EXPECT_EQ(settings().shortBreakMinutes, 60);
    EXPECT_FALSE(view->durationStepper(shortBreakRow)->canStepUp());
}

TEST_F(PomodoroSettingsViewTest, LengthChangesWaitForTheNextPhaseOrCycle) {
    view->startPauseButton()->click();
    clock.advance(60);
    view->startPauseButton()->click();  // paused focus at 24:00
    // Five steps take the stored length from 25 to 30, but the paused phase keeps the length it
    // began with: 25 minutes less the one already run. Only the restart further down takes up the
    // 30.
    for (int i = 0; i < 5; ++i) view->durationStepper(focusRow)->stepBy(1);
    EXPECT_EQ(settings().focusMinutes, 30);
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("24:00"));

    view->durationStepper(sessionsRow)->stepBy(1);
    view->durationStepper(sessionsRow)->stepBy(1);
    EXPECT_EQ(settings().sessionsPerCycle, 6);
    EXPECT_EQ(view->phaseLine()->text(), QStringLiteral("Focus · Session 1/4"));

    view->restartButton()->click();
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("30:00"));
}

TEST_F(PomodoroSettingsViewTest, SwitchesEditTheirFieldsAndNotificationsReportARefusal) {
    view->optionSwitch(autoBreaksRow)->click();
    EXPECT_TRUE(settings().autoStartBreaks);
    view->optionSwitch(sleepRow)->click();
    EXPECT_FALSE(settings().pauseOnSleep);

    // The page is not shown in this test, so isVisible() would be false whatever the message does.
    // isVisibleTo() asks whether it would appear if the page were shown.
    EXPECT_FALSE(view->notificationMessage()->isVisibleTo(view.get()));
    notifier.permissionAnswer = NotificationPermissionAnswer::refused;
    view->optionSwitch(notificationsRow)->click();
    EXPECT_TRUE(settings().notificationsEnabled);
    // Each round runs the queued events, then answers the requests that have reached the fake.
    // Repeating it covers a request or a reply that is passed on only by a queued event.
    for (int i = 0; i < 3; ++i) {
        drainEvents();
        notifier.answerAll();
    }
    EXPECT_TRUE(view->notificationMessage()->isVisibleTo(view.get()));
    EXPECT_EQ(view->notificationMessage()->text(), QString::fromUtf8(PomodoroService::permissionRefusedMessage));
    EXPECT_EQ(view->optionSwitch(notificationsRow)->accessibleName(), QStringLiteral("Completion notifications"));
}

TEST(TimerSettingsRowsTest, NotificationsRowNamesNoMacPermissionPrompt) {
    // Reads the row from the table by position, with no page or service. The title check also
    // proves that the enum still points at the intended row.
    const PomodoroOptionRow& row = pomodoroOptionRows()[notificationsRow];
    EXPECT_STREQ(row.title, "Notifications");
    EXPECT_EQ(std::string(row.subtitle).find("macOS"), std::string::npos);
}

namespace {

class TimerSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        timer = std::make_unique<CountdownTimerService>(store, false, clock.function());
        timer->setAvailable(true);
        // The length comes before the warning because a warning must be shorter than the timer: 5
        // minutes fits under 10.
        timer->setMinutes(10);
        timer->setWarningEnabled(true);
        timer->setWarningMinutes(5);
        view = std::make_unique<TimerSettingsView>(*timer);
    }
    void TearDown() override {
        view.reset();
        timer.reset();
    }

    TimerWarningOptions& options() const { return *view->warningOptions(); }
    const CountdownTimerSettings& settings() const { return timer->state().settings; }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    std::unique_ptr<CountdownTimerService> timer;
    std::unique_ptr<TimerSettingsView> view;
};

}  // namespace

TEST_F(TimerSettingsViewTest, ShortenedLengthKeepsTheWarningValid) {
    EXPECT_EQ(options().minutesStepper()->labelText(), QStringLiteral("When 5 min remain"));
    for (int i = 0; i < 7; ++i) view->durationStepper()->stepBy(-1);
    // Seven steps take 10 minutes down to 3. The warning of 5 no longer fits and drops to the
    // longest that does, 3 − 1 = 2, which is also the stepper's new maximum.
    EXPECT_EQ(settings().minutes, 3);
    EXPECT_EQ(settings().warningMinutes, 2);
    EXPECT_EQ(options().minutesStepper()->maximum(), 2);
    EXPECT_EQ(view->durationStepper()->labelText(), QStringLiteral("3 min"));

    for (int i = 0; i < 2; ++i) view->durationStepper()->stepBy(-1);
    EXPECT_EQ(settings().minutes, 1);
    // At 1 minute no whole number of minutes above zero is shorter, so the warning is removed
    // instead of becoming 0, and its switch is locked.
    EXPECT_FALSE(settings().warningMinutes.has_value());
    EXPECT_FALSE(options().warningSwitch()->isChecked());
    EXPECT_FALSE(options().warningSwitch()->isEnabled());
    EXPECT_FALSE(options().minutesStepper()->isVisibleTo(&options()));
    EXPECT_EQ(options().note()->text(), QStringLiteral("Choose at least 2 minutes to add a warning."));
    EXPECT_FALSE(view->durationStepper()->canStepDown());
}

TEST_F(TimerSettingsViewTest, EngagedCountdownLocksLengthAndWarningUntilReset) {
    EXPECT_EQ(view->statusTitle()->text(), QStringLiteral("Ready when you are"));
    EXPECT_FALSE(view->resetButton()->isEnabled());
    view->mainButton()->click();
    EXPECT_EQ(view->statusTitle()->text(), QStringLiteral("Counting down"));
    EXPECT_EQ(view->mainButton()->text(), QStringLiteral("Pause timer"));
    EXPECT_FALSE(view->durationStepper()->isEnabled());
    EXPECT_FALSE(options().warningSwitch()->isEnabled());
    EXPECT_FALSE(options().minutesStepper()->isEnabled());
    EXPECT_EQ(options().note()->text(), QStringLiteral("Reset the timer to change its warning."));

    clock.advance(30);
    timer->tick();
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("9:30"));
    view->mainButton()->click();
    EXPECT_EQ(view->statusTitle()->text(), QStringLiteral("Paused"));
    EXPECT_EQ(view->mainButton()->text(), QStringLiteral("Resume timer"));

    view->resetButton()->click();
    EXPECT_TRUE(view->durationStepper()->isEnabled());
    EXPECT_TRUE(options().warningSwitch()->isEnabled());
    EXPECT_EQ(options().note()->text(),
              QStringLiteral("A silent rotating light, visible in every app. The warning must be shorter than the "
                             "timer."));
}

TEST_F(TimerSettingsViewTest, WarningSwitchTurnsTheWarningOnAtOneMinute) {
    options().warningSwitch()->click();
    // Off is stored as no value at all, so the earlier 5 minutes are forgotten and switching on
    // starts again from 1.
    EXPECT_FALSE(settings().warningMinutes.has_value());
    EXPECT_FALSE(options().minutesStepper()->isVisibleTo(&options()));
    options().warningSwitch()->click();
    EXPECT_EQ(settings().warningMinutes, 1);
    options().minutesStepper()->stepBy(1);
    EXPECT_EQ(settings().warningMinutes, 2);
}

TEST_F(TimerSettingsViewTest, CompletedCountdownAndDisabledCard) {
    timer->setMinutes(1);
    view->mainButton()->click();
    // One second past the end, so the display has to stop at 0:00 and not run below it.
    clock.advance(61);
    timer->tick();
    EXPECT_EQ(view->statusTitle()->text(), QStringLiteral("Time’s up"));
    EXPECT_EQ(view->remainingTime()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(view->mainButton()->text(), QStringLiteral("Start timer"));
    EXPECT_TRUE(view->resetButton()->isEnabled());
    EXPECT_TRUE(view->durationStepper()->isEnabled());

    view->setAppEnabled(false);
    EXPECT_FALSE(view->mainButton()->isEnabled());
    // Reset stays available with the card off, unlike Restart on the Pomodoro page, so a finished
    // countdown can still be cleared.
    EXPECT_TRUE(view->resetButton()->isEnabled());
}
