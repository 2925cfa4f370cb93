/*
 * Checks how the state of a card becomes the small status of a minimised corner: a text, a
 * progress, a tint, and flags for hidden progress and for a status that changes with time. The
 * tests build plain values around one fixed start time and pass the current time in, so no clock
 * or service runs. State goes straight into a mark function, and the returned status is compared.
 * MinimizedStatusProviders is tested separately: it looks up the function set for a card and has a
 * ready answer for a card without one.
 */
#include <gtest/gtest.h>

#include "reminders/reminder_collection.h"
#include "shell/minimized_corner_status.h"
#include "systemstats/system_stats_records.h"
#include "timers/countdown_timer_state.h"
#include "timers/pomodoro_state.h"

using namespace perchlight;

namespace {

// Times in these tests are offsets in seconds from this one moment, so results don't depend on the
// machine's clock.
const Date start = Date::fromUnix(1'700'000'000);

// The sample is taken at start. For a playing track the position at a later date is the elapsed
// value plus the seconds since then.
PlaybackSnapshot track(bool playing, std::optional<double> durationSeconds, double elapsed) {
    return PlaybackSnapshot::sample("Song", "Artist", "Album", "org.example.player", playing, durationSeconds, elapsed,
                                    start);
}

}  // namespace

TEST(MinimizedCornerStatusTest, MediaProgressAndTexts) {
    const auto none = mediaMarkStatus(std::nullopt, start);
    EXPECT_TRUE(none.progressHidden);
    EXPECT_EQ(none.text, "No media playing.");

    // 50 seconds had elapsed when the sample was taken, and it is read 50 seconds later while
    // playing: 100 of 200 gives 0.5.
    const auto playing = mediaMarkStatus(track(true, 200, 50), start.adding(50));
    EXPECT_FALSE(playing.progressHidden);
    EXPECT_NEAR(playing.progress, 0.5, 1e-9);
    EXPECT_EQ(playing.text, "Playing.");
    EXPECT_TRUE(playing.changesWithTime);

    // Without a known length the line is shown but empty.
    const auto unknownLength = mediaMarkStatus(track(false, std::nullopt, 30), start);
    EXPECT_FALSE(unknownLength.progressHidden);
    EXPECT_EQ(unknownLength.progress, 0);
    EXPECT_EQ(unknownLength.text, "Paused.");
    EXPECT_FALSE(unknownLength.changesWithTime);
}

TEST(MinimizedCornerStatusTest, PomodoroHalfwayThroughFocus) {
    PomodoroState state;
    state.start(start);
    const auto status = pomodoroMarkStatus(state, start.adding(state.phaseDuration / 2));
    EXPECT_EQ(status.tint, MarkTint::pomodoro);
    EXPECT_FALSE(status.progressHidden);
    EXPECT_NEAR(status.progress, 0.5, 1e-9);
    EXPECT_EQ(status.text, "Focus. 50 percent complete.");
    EXPECT_TRUE(status.changesWithTime);
    // The percentage is cut, not rounded.
    EXPECT_EQ(pomodoroMarkStatus(state, start.adding(state.phaseDuration * 0.339)).text, "Focus. 33 percent complete.");
    // The extra parentheses keep the commas inside the braces from splitting the value into
    // several macro arguments.
    EXPECT_EQ(markTintColor(MarkTint::pomodoro), (RgbaColor{0.84, 0.18, 0.23, 1}));
}

TEST(MinimizedCornerStatusTest, TimerCountsDownInRed) {
    CountdownTimerState state(CountdownTimerSettings(10, std::nullopt));
    state.start(start);
    // The timer is set to 10 minutes, or 600 seconds. After 150 of them the progress is 150 / 600
    // = 0.25, while the text counts the other way: 450 seconds left read as 7:30.
    const auto status = timerMarkStatus(state, start.adding(150));
    EXPECT_EQ(status.tint, MarkTint::red);
    EXPECT_NEAR(status.progress, 0.25, 1e-9);
    EXPECT_EQ(status.text, "7:30 remaining.");
    EXPECT_TRUE(status.changesWithTime);
    state.pause(start.adding(150));
    // Once paused, a later date must no longer move the status, so it reports that it doesn't
    // change with time, even though 400 seconds have passed since the start.
    EXPECT_FALSE(timerMarkStatus(state, start.adding(400)).changesWithTime);
}

TEST(MinimizedCornerStatusTest, SystemStatsFollowsTheFirstChosenMetric) {
    const SystemStatsSnapshot snapshot(0.42, SystemCapacity(3, 4), std::nullopt, std::nullopt, start, {});
    // Default settings have the CPU as their first metric, so the bar takes the 0.42 of the
    // snapshot.
    const auto cpu = systemStatsMarkStatus(SystemStatsSettings(), snapshot);
    EXPECT_EQ(cpu.tint, MarkTint::teal);
    EXPECT_NEAR(cpu.progress, 0.42, 1e-9);
    EXPECT_FALSE(cpu.progressHidden);

    // Memory comes first and decides the bar: 3 of 4 gives 0.75. The network, second in the list,
    // has no influence here.
    const auto memory = systemStatsMarkStatus(
        SystemStatsSettings({SystemMetric::memory, SystemMetric::network}, SystemStatsInterval::two), snapshot);
    EXPECT_NEAR(memory.progress, 0.75, 1e-9);

    // The network has no fraction: the line is hidden.
    const auto network =
        systemStatsMarkStatus(SystemStatsSettings({SystemMetric::network}, SystemStatsInterval::two), snapshot);
    EXPECT_TRUE(network.progressHidden);
    EXPECT_FALSE(network.text.empty());
}

TEST(MinimizedCornerStatusTest, CardsWithoutAProviderReadAsUnavailable) {
    // Nothing is set yet, so these answers come from the fallback. The calendar is worded
    // differently from the others: it reads as having no events instead of as unavailable.
    MinimizedStatusProviders providers;
    EXPECT_EQ(providers.status(CornerApp::reminders, start).text, "Reminders unavailable.");
    EXPECT_EQ(providers.status(CornerApp::aiUsage, start).text, "Current usage unavailable.");
    EXPECT_EQ(providers.status(CornerApp::agents, start).text, "Agents unavailable.");
    EXPECT_EQ(providers.status(CornerApp::calendar, start).text, "No upcoming events.");
    EXPECT_TRUE(providers.status(CornerApp::calendar, start).progressHidden);

    // The function receives the date given to status(), so the same provider can be asked about
    // different moments.
    providers.set(CornerApp::media, [](Date date) { return mediaMarkStatus(track(true, 100, 0), date); });
    EXPECT_EQ(providers.status(CornerApp::media, start).text, "Playing.");

    const auto status = providers.status(CornerApp::agents, start);
    // The label puts the card's name before the status text, which is why "Agents" appears twice
    // here.
    EXPECT_EQ(minimizedCornerLabel(CornerApp::agents, status), "Agents. Agents unavailable.");
    EXPECT_EQ(minimizedCornerHint(true), "Hover over the corner to expand.");
    EXPECT_EQ(minimizedCornerHint(false), "Drag away from the corner or click to expand.");
}

TEST(MinimizedCornerStatusTest, AIUsageShowsTheFirstCurrentWindowOfAFreshReading) {
    // resetsIn counts seconds from start: zero or less means that the window has already reset,
    // and nullopt leaves it without a reset time. The result of make is dereferenced unchecked, so
    // the rows must hold values it accepts.
    const auto window = [](const char* title, double used, std::optional<double> resetsIn) {
        std::optional<Date> resetsAt;
        if (resetsIn) resetsAt = start.adding(*resetsIn);
        return *AIUsageWindow::make(title, title, used, resetsAt);
    };
    // The age is subtracted, so a reading with age 900 was taken 900 seconds before start.
    const auto reading = [&](std::vector<AIUsageWindow> windows, double age) {
        return AIUsageSnapshot::make("me@example.com", std::nullopt, std::move(windows), std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, start.adding(-age));
    };
    // There is no column for the tint or the hidden flag, because the loop derives both from
    // whether the text is the unavailable one.
    struct Case {
        const char* name;
        AIProvider provider;
        std::optional<AIUsageSnapshot> snapshot;
        std::string text;
        double progress;
    };
    const std::string unavailable = "Current usage unavailable.";
    // The rows sit on the limits. A reading 900 seconds old still counts and one of 901 doesn't.
    // The text rounds 42.5 to 43 while the progress keeps 0.425. A window resetting exactly at
    // start is over, and one without a reset time is current, so the last row skips the expired 5h
    // window and takes 7d.
    const Case cases[] = {
        {"no reading", AIProvider::codex, std::nullopt, unavailable, 0},
        {"rounded half away from zero", AIProvider::claude, reading({window("5h", 42.5, 60)}, 900),
         "Claude. 5h, 43 percent used.", 0.425},
        {"901 seconds old", AIProvider::codex, reading({window("5h", 42.5, 60)}, 901), unavailable, 0},
        {"every window reset", AIProvider::codex, reading({window("5h", 10, 0), window("7d", 20, -5)}, 0), unavailable,
         0},
        {"the first current window", AIProvider::codex,
         reading({window("5h", 10, -1), window("7d", 100, std::nullopt)}, 0), "Codex. 7d, 100 percent used.", 1},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const auto status = aiUsageMarkStatus(c.provider, c.snapshot, start);
        EXPECT_EQ(status.text, c.text);
        EXPECT_DOUBLE_EQ(status.progress, c.progress);
        EXPECT_EQ(status.progressHidden, c.text == unavailable);
        EXPECT_EQ(status.tint, c.text == unavailable ? MarkTint::primary : MarkTint::blue);
    }
}

TEST(MinimizedCornerStatusTest, RemindersShowTheSelectedListsProgress) {
    ReminderCollection collection;
    collection.update({{ReminderList::make("l", "Errands", ReminderColor::make(0.1, 0.2, 0.3), true)},
                       {ReminderItem::make("a", "l", "Milk", std::nullopt, true, std::nullopt, std::nullopt),
                        ReminderItem::make("b", "l", "Bread", std::nullopt, false, std::nullopt, std::nullopt),
                        ReminderItem::make("c", "l", "Eggs", std::nullopt, false, std::nullopt, std::nullopt),
                        ReminderItem::make("d", "l", "Tea", std::nullopt, true, std::nullopt, std::nullopt)},
                       std::nullopt});
    // Milk and Tea are complete, so 2 of 4 gives exactly 0.5. The collection was given no selected
    // list, and its single list is used.
    const auto status = remindersMarkStatus(ReminderAuthorization::authorized, collection, std::nullopt);
    EXPECT_EQ(status.text, "Errands. 2 of 4 complete.");
    EXPECT_EQ(status.progress, 0.5);
    EXPECT_FALSE(status.progressHidden);
    EXPECT_EQ(status.tint, MarkTint::custom);
    // The colour of the list travels in customTint with full opacity, and the tint value custom
    // tells the reader to look there.
    EXPECT_EQ(status.customTint, (RgbaColor{0.1, 0.2, 0.3, 1}));

    const std::string unavailable = "Reminders unavailable.";
    // Three separate causes lead to the same text: access denied, a third argument that is set
    // although the data is good, and a collection without lists.
    EXPECT_EQ(remindersMarkStatus(ReminderAuthorization::denied, collection, std::nullopt).text, unavailable);
    EXPECT_EQ(remindersMarkStatus(ReminderAuthorization::authorized, collection, std::string("x")).text, unavailable);
    EXPECT_EQ(remindersMarkStatus(ReminderAuthorization::authorized, ReminderCollection(), std::nullopt).text,
              unavailable);
}
