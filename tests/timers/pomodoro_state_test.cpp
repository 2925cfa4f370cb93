/*
 * Drives a pomodoro timer state machine through its phases with hand-written Date values, so the
 * cases run instantly and give the same result on each run. A typical case calls start, takes the
 * resulting deadline, calls advance with a date, then checks phase, run state, cycle bookkeeping
 * and the per-day history. Skip, pause, restart, configure and clearCycle are checked against that
 * same state, mostly by how they treat a phase that is ready, running, paused or already due. The
 * last group turns the state into JSON and back, and expects restore to clamp settings but refuse
 * a record whose other fields are out of range.
 */
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calendardata/day_calendar.h"
#include "timers/pomodoro_state.h"

using namespace perchlight;
using nlohmann::json;

namespace {

// std::tm counts years from 1900 and months from 0, hence the two subtractions. timegm reads the
// fields as UTC, where mktime would apply the machine's time zone and shift the expected day keys.
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return Date::fromUnix(static_cast<double>(::timegm(&parts)));
}

// Shared by the cases that don't test time zones, so a session lands on the same day key wherever
// the tests run.
const DayCalendar utcCalendar = DayCalendar::utc();

// Starts the current phase at `date` and completes it exactly at its deadline.
std::optional<PomodoroCompletion> runPhase(PomodoroState& state, Date& date, bool autoStart = false) {
    // `date` is both input and output: it is moved to the deadline, so calling this repeatedly
    // lays the phases end to end. Reading the deadline relies on start having just set it. With
    // autoStart left false the next phase stays ready, and the following call can start it.
    state.start(date);
    date = *state.deadline;
    return state.advance(date, autoStart, utcCalendar);
}

}  // namespace

// Numbers are clamped to the nearest limit instead of being replaced by defaults. The lower limit
// is 1 throughout; the upper ones are 180, 60 and 90 minutes and 8 sessions.
TEST(PomodoroSettingsTest, ValidatedBringsEveryNumberIntoRangeAndCutsTheTask) {
    struct Case {
        PomodoroSettings input;
        PomodoroSettings expected;
    };
    PomodoroSettings low;
    low.focusMinutes = 0;
    low.shortBreakMinutes = -5;
    low.longBreakMinutes = 0;
    low.sessionsPerCycle = -1;
    PomodoroSettings lowExpected;
    lowExpected.focusMinutes = 1;
    lowExpected.shortBreakMinutes = 1;
    lowExpected.longBreakMinutes = 1;
    lowExpected.sessionsPerCycle = 1;

    // 61 and 91 sit just one above their limits, which catches an off-by-one in the clamp. The two
    // flags are changed as well, and since the expected value is a copy of this one, validation
    // must leave them alone.
    PomodoroSettings high;
    high.focusMinutes = 500;
    high.shortBreakMinutes = 61;
    high.longBreakMinutes = 91;
    high.sessionsPerCycle = 12;
    high.autoStartFocus = true;
    high.pauseOnSleep = false;
    PomodoroSettings highExpected = high;
    highExpected.focusMinutes = 180;
    highExpected.shortBreakMinutes = 60;
    highExpected.longBreakMinutes = 90;
    highExpected.sessionsPerCycle = 8;

    // The third pair is default settings in and default settings out: the defaults must already be
    // valid.
    for (const auto& c : std::vector<Case>{{low, lowExpected}, {high, highExpected}, {{}, {}}}) {
        EXPECT_EQ(c.input.validated(), c.expected);
    }
}

// The limit counts characters as a reader sees them, not bytes or code points. For plain ASCII the
// two agree, so the first check alone could not tell them apart.
TEST(PomodoroSettingsTest, TaskKeepsItsFirst120CharactersWithoutSplittingAny) {
    PomodoroSettings settings;
    settings.task = std::string(200, 'a');
    EXPECT_EQ(settings.validated().task, std::string(120, 'a'));

    // A family emoji is one character of several code points (25 bytes).
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
        "\xF0\x9F\x91\xA6";
    // 130 emoji take 3250 bytes and the 120 kept take 3000. A cut at 120 bytes would land inside
    // the fifth emoji, and a cut at 120 code points would keep only a fraction of them.
    std::string many;
    for (int i = 0; i < 130; ++i) many += family;
    std::string expected;
    for (int i = 0; i < 120; ++i) expected += family;
    settings.task = many;
    EXPECT_EQ(settings.validated().task, expected);

    // A task below the limit must come back unchanged, even when it ends in a multi-byte symbol.
    settings.task = "Write the report ✍️";
    EXPECT_EQ(settings.validated().task, settings.task);
}

TEST(PomodoroStateTest, FreshStateAndItsQueries) {
    PomodoroSettings settings;
    settings.focusMinutes = 30;
    settings.sessionsPerCycle = 3;
    const PomodoroState state(settings);
    EXPECT_EQ(state.phase, PomodoroPhase::focus);
    EXPECT_EQ(state.runState, PomodoroRunState::ready);
    // Durations are held in seconds: 30 minutes become 1800.
    EXPECT_EQ(state.phaseDuration, 1800);
    EXPECT_EQ(state.savedRemaining, 1800);
    EXPECT_EQ(state.cycleLength, 3);
    EXPECT_FALSE(state.isEngaged());
    // No phase is running, so the date passed in has no influence and the saved remainder is
    // returned in full.
    EXPECT_EQ(state.remaining(Date{5}), 1800);
    EXPECT_EQ(state.progress(Date{5}), 0);
    // The list has one entry per session of the current cycle, so three sessions give three zeros.
    EXPECT_EQ(state.sessionProgress(Date{5}), (std::vector<double>{0, 0, 0}));
    // A day without history yields an empty record, so callers need no lookup check first.
    EXPECT_EQ(state.today(Date{5}, utcCalendar), PomodoroDay{});
}

TEST(PomodoroStateTest, DefaultCycleRunsThroughItsPhasesAndCountsFocusSessions) {
    PomodoroState state;
    // The four focus phases and three short breaks run back to back from here: 1000 to 2500, then
    // 2800, and so on up to 7900. They all fall on one calendar day, which the totals at the end
    // rely on.
    Date date{1000};
    const std::vector<PomodoroCompletion> expected = {
        {PomodoroPhase::focus, PomodoroPhase::shortBreak}, {PomodoroPhase::shortBreak, PomodoroPhase::focus},
        {PomodoroPhase::focus, PomodoroPhase::shortBreak}, {PomodoroPhase::shortBreak, PomodoroPhase::focus},
        {PomodoroPhase::focus, PomodoroPhase::shortBreak}, {PomodoroPhase::shortBreak, PomodoroPhase::focus},
        {PomodoroPhase::focus, PomodoroPhase::longBreak},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(runPhase(state, date), expected[i]) << i;
        EXPECT_EQ(state.runState, PomodoroRunState::ready);
        EXPECT_FALSE(state.deadline);
        // By the time advance returns, the length already belongs to the phase that comes next,
        // not to the one just completed.
        EXPECT_EQ(state.phaseDuration, state.settings.duration(state.phase));
    }
    // During the long break the index still points at the last session and the completed set is
    // still full. Both are reset only when that break ends.
    EXPECT_EQ(state.sessionIndex, 3);
    EXPECT_EQ(state.completedSessions, (std::set<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(state.sessionProgress(date), (std::vector<double>{1, 1, 1, 1}));

    // A changed cycle length waits for the next cycle, then takes effect.
    PomodoroSettings settings = state.settings;
    settings.sessionsPerCycle = 2;
    state.configure(settings);
    EXPECT_EQ(state.cycleLength, 4);
    EXPECT_EQ(runPhase(state, date), (PomodoroCompletion{PomodoroPhase::longBreak, PomodoroPhase::focus}));
    EXPECT_EQ(state.sessionIndex, 0);
    EXPECT_TRUE(state.completedSessions.empty());
    EXPECT_EQ(state.cycleLength, 2);
    EXPECT_TRUE(state.hasStarted);  // stays set across cycles

    // The daily totals outlive the cycle reset above. Four focus phases give 6000 seconds; the
    // breaks add nothing.
    const PomodoroDay today = state.today(date, utcCalendar);
    EXPECT_EQ(today.sessions, 4);
    EXPECT_EQ(today.focusSeconds, 4 * 1500);
}

// With one session per cycle each focus phase is also the last one, so the short break never comes
// up and the index stays at 0.
TEST(PomodoroStateTest, OneSessionCycleAlternatesFocusAndLongBreak) {
    PomodoroSettings settings;
    settings.sessionsPerCycle = 1;
    PomodoroState state(settings);
    Date date{0};
    EXPECT_EQ(runPhase(state, date), (PomodoroCompletion{PomodoroPhase::focus, PomodoroPhase::longBreak}));
    EXPECT_EQ(runPhase(state, date), (PomodoroCompletion{PomodoroPhase::longBreak, PomodoroPhase::focus}));
    EXPECT_EQ(state.sessionIndex, 0);
    EXPECT_TRUE(state.completedSessions.empty());
}

TEST(PomodoroStateTest, CompletesExactlyAtTheDeadlineAndOnlyOnePhasePerCall) {
    PomodoroState state;
    state.start(Date{100});
    const Date deadline = *state.deadline;
    EXPECT_EQ(deadline, Date{1600});
    // An empty result means nothing was completed; one millisecond early is still too early and
    // the phase keeps running.
    EXPECT_FALSE(state.advance(Date{1599.999}, false, utcCalendar));
    EXPECT_TRUE(state.isRunning());
    EXPECT_EQ(state.remaining(Date{1599.5}), 0.5);

    // Far beyond the deadline, one call still completes one phase.
    EXPECT_TRUE(state.advance(Date{100000}, true, utcCalendar));
    EXPECT_EQ(state.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(state.runState, PomodoroRunState::ready);
    // The first call left a break that is ready but not running, so there is no deadline to reach,
    // however late the date is.
    EXPECT_FALSE(state.advance(Date{100000}, true, utcCalendar));
}

// The deadline is 1500. At -600 the plain difference would be 2100 and is capped at 1500; at 2000
// it would be -500 and is raised to 0. The queries only report: passing the deadline changes no
// phase until advance or a similar call runs.
TEST(PomodoroStateTest, RemainingStaysWithinThePhase) {
    PomodoroState state;
    state.start(Date{0});
    EXPECT_EQ(state.remaining(Date{-600}), 1500);  // clock set back: never above the phase
    EXPECT_EQ(state.remaining(Date{750}), 750);
    EXPECT_EQ(state.progress(Date{750}), 0.5);
    EXPECT_EQ(state.sessionProgress(Date{750}), (std::vector<double>{0.5, 0, 0, 0}));
    EXPECT_EQ(state.remaining(Date{2000}), 0);  // past the deadline, until a completion runs
    EXPECT_EQ(state.progress(Date{2000}), 1);
}

TEST(PomodoroStateTest, AutomaticStartRunsTheNextPhaseFromTheGivenTime) {
    PomodoroSettings settings;
    settings.autoStartBreaks = true;
    PomodoroState state(settings);
    state.start(Date{0});
    // The call comes 200 seconds after the deadline of 1500. The break is measured from the date
    // of the call, so it ends at 2000 and keeps its full 300 seconds; counting from the old
    // deadline would give 1800.
    const auto completion = state.advance(Date{1700}, true, utcCalendar);
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->next, PomodoroPhase::shortBreak);
    EXPECT_TRUE(state.isRunning());
    EXPECT_EQ(state.deadline, Date{1700 + 300});

    // Without the flag, or without the setting for that phase, it waits.
    PomodoroState noFlag(settings);
    noFlag.start(Date{0});
    noFlag.advance(Date{1700}, false, utcCalendar);
    EXPECT_EQ(noFlag.runState, PomodoroRunState::ready);

    state.advance(Date{2000}, true, utcCalendar);  // autoStartFocus is off
    EXPECT_EQ(state.phase, PomodoroPhase::focus);
    EXPECT_EQ(state.runState, PomodoroRunState::ready);
}

// The session is not split into ten minutes before midnight and fifteen after. The deadline alone
// picks the day, and the calendar passed in decides where that day begins.
TEST(PomodoroStateTest, SessionAcrossMidnightCountsWhollyOnTheDayOfItsDeadline) {
    // 23:50 to 00:15 in a zone nine hours east of UTC.
    const DayCalendar tokyo = DayCalendar::fixedOffset(9 * 3600);
    PomodoroState state;
    // 14:50 UTC is 23:50 on 10 May in the test zone. The deadline, 15:15 UTC, is already 00:15 on
    // 11 May there, although UTC still has the 10th.
    const Date start = utc(2024, 5, 10, 14, 50);
    state.start(start);
    ASSERT_TRUE(state.advance(*state.deadline, false, tokyo));
    EXPECT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.at("2024-05-11"), (PomodoroDay{1, 1500}));
    // 03:00 UTC on the 11th is noon of the same day in that zone, while 14:00 UTC on the 10th is
    // 23:00 on the 10th, so the two queries look at different days.
    EXPECT_EQ(state.today(utc(2024, 5, 11, 3), tokyo).sessions, 1);
    EXPECT_EQ(state.today(utc(2024, 5, 10, 14), tokyo).sessions, 0);
}

TEST(PomodoroStateTest, HistoryKeepsTheNewestNinetyDays) {
    PomodoroState state;
    for (int day = 0; day < 90; ++day) {
        // Filling the map directly covers 1 January to 30 March 2024.
        state.history[dayKey(utc(2024, 1, 1).adding(day * 86400.0), utcCalendar)] = PomodoroDay{1, 1500};
    }
    // Keys written as year-month-day sort as text in date order, so the first entry is the oldest
    // day.
    ASSERT_EQ(state.history.begin()->first, "2024-01-01");

    // The 91st day pushes out the oldest.
    state.start(utc(2024, 4, 1, 9));
    state.advance(*state.deadline, false, utcCalendar);
    // The limit counts entries, not calendar distance. 31 March has no entry, so 2 January is kept
    // although a span of 90 days ending on 1 April would begin on 3 January.
    EXPECT_EQ(state.history.size(), 90u);
    EXPECT_EQ(state.history.count("2024-01-01"), 0u);
    EXPECT_EQ(state.history.begin()->first, "2024-01-02");
    EXPECT_EQ(state.history.at("2024-04-01").sessions, 1);

    // A session dated before every kept day (clock set back) is dropped at once.
    const auto before = state.history;
    // The completion above left the state on a break, and breaks are not recorded. Without going
    // back to focus, the history would stay unchanged for the wrong reason.
    state.phase = PomodoroPhase::focus;
    state.start(utc(2023, 6, 1, 9));
    state.advance(*state.deadline, false, utcCalendar);
    EXPECT_EQ(state.history, before);
}

// Skip first looks for a running phase that is already due. If there is one, it is completed and
// counted and the skip ends there; otherwise the current phase is left without being counted. Each
// block builds its own state, and its trace text names the case when a check fails.
TEST(PomodoroStateTest, SkipTable) {
    {
        SCOPED_TRACE("ready first focus session moves on uncounted");
        PomodoroState state;
        state.skip(Date{0}, utcCalendar);
        // Skipping counts as beginning the cycle, even though start was never called.
        EXPECT_TRUE(state.hasStarted);
        EXPECT_TRUE(state.isEngaged());
        EXPECT_EQ(state.phase, PomodoroPhase::shortBreak);
        EXPECT_TRUE(state.completedSessions.empty());
        EXPECT_TRUE(state.history.empty());
    }
    {
        SCOPED_TRACE("one-session cycle skips to the long break");
        PomodoroSettings settings;
        settings.sessionsPerCycle = 1;
        PomodoroState state(settings);
        state.skip(Date{0}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::longBreak);
    }
    {
        SCOPED_TRACE("running phase before its deadline ends uncounted");
        PomodoroState state;
        state.start(Date{0});
        state.skip(Date{100}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::shortBreak);
        EXPECT_EQ(state.runState, PomodoroRunState::ready);
        EXPECT_TRUE(state.history.empty());
    }
    {
        SCOPED_TRACE("due running phase is counted and the skip stops there");
        PomodoroState state;
        state.start(Date{0});
        // The deadline was 1500, so this session was earned. Going on to skip as well would
        // swallow the break the user has not seen yet.
        state.skip(Date{1600}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::shortBreak);
        EXPECT_EQ(state.completedSessions, (std::set<std::int64_t>{0}));
        EXPECT_EQ(state.history.size(), 1u);
        state.skip(Date{1601}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::focus);
        EXPECT_EQ(state.sessionIndex, 1);
    }
    {
        SCOPED_TRACE("skipping the long break starts a new cycle with the current length");
        PomodoroState state;
        // Four focus phases and the three short breaks between them make seven skips, which leaves
        // the state on the long break.
        for (int i = 0; i < 7; ++i) state.skip(Date{0}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::longBreak);
        PomodoroSettings settings = state.settings;
        settings.sessionsPerCycle = 6;
        state.configure(settings);
        // The new length was only stored while the old cycle lasted; leaving the long break is
        // what puts 6 into effect.
        state.skip(Date{0}, utcCalendar);
        EXPECT_EQ(state.phase, PomodoroPhase::focus);
        EXPECT_EQ(state.sessionIndex, 0);
        EXPECT_EQ(state.cycleLength, 6);
    }
}

TEST(PomodoroStateTest, PauseAndResume) {
    PomodoroSettings settings;
    // Automatic breaks are switched on so that the last part proves something: a break that
    // follows a pause must wait despite this setting.
    settings.autoStartBreaks = true;
    PomodoroState state(settings);
    state.start(Date{0});
    state.pause(Date{600}, utcCalendar);
    EXPECT_EQ(state.runState, PomodoroRunState::paused);
    // 1500 minus the 600 seconds already run. The deadline is dropped, so time spent paused costs
    // nothing.
    EXPECT_EQ(state.savedRemaining, 900);
    EXPECT_FALSE(state.deadline);
    state.start(Date{1000});  // resumes with the rest
    // 1000 plus the saved 900. The phase length stays at 1500, so progress is still measured
    // against the whole phase and doesn't jump back to zero.
    EXPECT_EQ(state.deadline, Date{1900});
    EXPECT_EQ(state.phaseDuration, 1500);

    // A pause at the deadline completes the phase and never starts the next.
    state.pause(Date{1900}, utcCalendar);
    EXPECT_EQ(state.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(state.runState, PomodoroRunState::ready);
    EXPECT_EQ(state.history.size(), 1u);
}

TEST(PomodoroStateTest, RestartClearsAnUnbegunCycleOnly) {
    PomodoroState state;
    state.start(Date{0});
    PomodoroSettings settings = state.settings;
    settings.sessionsPerCycle = 6;
    state.configure(settings);
    EXPECT_EQ(state.cycleLength, 4);
    // The state is still in its first session with nothing completed, so restart treats the cycle
    // as never begun. That clears hasStarted and lets the waiting length of 6 replace 4.
    state.restart();
    EXPECT_FALSE(state.hasStarted);
    EXPECT_FALSE(state.isEngaged());
    EXPECT_EQ(state.cycleLength, 6);
    EXPECT_EQ(state.runState, PomodoroRunState::ready);

    // Later in the cycle a restart keeps both, and resets the phase length.
    state.skip(Date{0}, utcCalendar);
    // The first skip leaves focus for the break, the second leaves the break for session 1.
    // Nothing has been completed, yet the cycle now counts as begun because its index has moved
    // on.
    state.skip(Date{0}, utcCalendar);
    EXPECT_EQ(state.sessionIndex, 1);
    state.start(Date{0});
    settings.sessionsPerCycle = 2;
    settings.focusMinutes = 30;
    state.configure(settings);
    // The running phase had kept its 1500 seconds through configure; restart is what takes up the
    // new 30 minutes. The cycle length stays at 6, and the new value of 2 has to wait for the next
    // cycle.
    state.restart();
    EXPECT_TRUE(state.hasStarted);
    EXPECT_EQ(state.cycleLength, 6);
    EXPECT_EQ(state.phaseDuration, 1800);
    EXPECT_EQ(state.savedRemaining, 1800);
}

TEST(PomodoroStateTest, ConfigureAppliesLengthsOnlyToAWaitingPhase) {
    PomodoroSettings longer;
    longer.focusMinutes = 30;
    longer.shortBreakMinutes = 7;
    longer.sessionsPerCycle = 6;
    {
        SCOPED_TRACE("running and paused keep their length");
        PomodoroState running;
        running.start(Date{0});
        PomodoroState paused = running;
        paused.pause(Date{100}, utcCalendar);
        // Pointers are used so that configure acts on the two states themselves and not on copies.
        for (PomodoroState* state : {&running, &paused}) {
            PomodoroState before = *state;
            state->configure(longer);
            // Only the stored settings may differ. Comparing the whole state then reveals a change
            // to the deadline, the remainder or another compared field.
            before.settings = longer;
            EXPECT_EQ(*state, before);
        }
    }
    {
        SCOPED_TRACE("a ready break takes the new break length");
        PomodoroState state;
        // The skip does two things here: it makes a ready break, which takes the new 7 minutes
        // (420 seconds), and it begins the cycle, which therefore stays at 4.
        state.skip(Date{0}, utcCalendar);
        state.configure(longer);
        EXPECT_EQ(state.phaseDuration, 420);
        EXPECT_EQ(state.savedRemaining, 420);
        EXPECT_EQ(state.cycleLength, 4);
    }
    {
        SCOPED_TRACE("an unbegun cycle takes the new cycle length");
        PomodoroState state;
        state.configure(longer);
        EXPECT_EQ(state.phaseDuration, 1800);
        EXPECT_EQ(state.cycleLength, 6);
    }
}

TEST(PomodoroStateTest, ClearCycleKeepsHistoryAndStartFocusJumpsToFocus) {
    PomodoroState state;
    Date date{0};
    runPhase(state, date);
    ASSERT_EQ(state.phase, PomodoroPhase::shortBreak);
    const auto history = state.history;
    // Clearing works on a copy because the original, still on its break, is needed for startFocus
    // below.
    PomodoroState cleared = state;
    cleared.clearCycle();
    PomodoroState fresh(state.settings);
    fresh.history = history;
    // Comparing with a newly built state means that everything apart from settings and history
    // must be back at its initial value.
    EXPECT_EQ(cleared, fresh);

    // The waiting break is dropped and the next session, index 1, begins at once; the completed
    // session 0 is not repeated.
    state.startFocus(date, utcCalendar);
    EXPECT_EQ(state.phase, PomodoroPhase::focus);
    EXPECT_EQ(state.sessionIndex, 1);
    EXPECT_TRUE(state.isRunning());
}

// MARK: Stored record

namespace {

// A record that restore must accept, used as the base that other tests alter. It includes harmless
// oddities on purpose: session 0 is listed twice and collapses in the set, an unknown key is
// ignored, and there is no deadline because the phase is paused.
json validRecord() {
    return json::parse(R"({
        "settings": {"focusMinutes": 25, "shortBreakMinutes": 5, "longBreakMinutes": 15, "sessionsPerCycle": 4,
                     "autoStartBreaks": false, "autoStartFocus": true, "pauseOnSleep": true, "soundEnabled": true,
                     "notificationsEnabled": false, "task": "Essay"},
        "phase": "focus", "runState": "paused", "phaseDuration": 1500, "savedRemaining": 600.5,
        "sessionIndex": 1, "cycleLength": 4, "completedSessions": [0, 0], "hasStarted": true,
        "history": {"2024-05-10": {"sessions": 3, "focusSeconds": 4500}},
        "unknownKey": 1
    })");
}

}  // namespace

TEST(PomodoroRecordTest, EncodesTheFieldsAndRoundTrips) {
    PomodoroState state;
    state.settings.task = "Essay";
    state.start(Date{12.5});
    state.history["2024-05-10"] = PomodoroDay{2, 3000};
    const json encoded = state;
    EXPECT_EQ(encoded["phase"], "focus");
    EXPECT_EQ(encoded["runState"], "running");
    EXPECT_EQ(encoded["deadline"], 1512.5);
    // The exact count makes this fail when a setting is added to or removed from the stored form,
    // as a reminder that restore requires its keys.
    EXPECT_EQ(encoded["settings"].size(), 10u);
    EXPECT_EQ(encoded["settings"]["task"], "Essay");
    EXPECT_EQ(encoded["history"]["2024-05-10"]["sessions"], 2);
    // An empty set has to be written as an empty array; a default-constructed json value would be
    // null.
    EXPECT_EQ(encoded["completedSessions"], json::array());
    // Going through text, not just the json object, also checks that fractional seconds such as
    // 1512.5 survive.
    EXPECT_EQ(decodePomodoroState(json::parse(encoded.dump())), state);

    state.pause(Date{20}, utcCalendar);
    // With no deadline the key is left out, not written as null.
    EXPECT_FALSE(json(state).contains("deadline"));
}

TEST(PomodoroRecordTest, RestoreReadsAValidRecordAndNormalisesSettings) {
    json record = validRecord();
    record["settings"]["focusMinutes"] = 500;
    // An explicit null is read the same way as a missing deadline.
    record["deadline"] = nullptr;
    const auto state = PomodoroState::restore(record, Date{0}, utcCalendar);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->settings.focusMinutes, 180);
    EXPECT_EQ(state->phaseDuration, 1500);  // the phase keeps its stored length
    EXPECT_EQ(state->runState, PomodoroRunState::paused);
    EXPECT_EQ(state->savedRemaining, 600.5);
    EXPECT_EQ(state->completedSessions, (std::set<std::int64_t>{0}));
    EXPECT_EQ(state->history.at("2024-05-10"), (PomodoroDay{3, 4500}));
}

// Apart from settings numbers, which are clamped, one bad value makes restore return nothing. It
// doesn't repair the record or keep the good parts.
TEST(PomodoroRecordTest, RestoreRejectsBrokenRecordsWhole) {
    // Each entry pairs a name for the failure message with one change to a valid record. Several
    // values sit just outside a limit: 4 is the first index beyond a four-session cycle, 1501 is
    // one second above the stored phase, and 10801 is one second above 180 minutes.
    const std::vector<std::pair<std::string, std::function<void(json&)>>> breaks = {
        {"cycleLength 0", [](json& r) { r["cycleLength"] = 0; }},
        {"cycleLength 9", [](json& r) { r["cycleLength"] = 9; }},
        {"sessionIndex = cycleLength", [](json& r) { r["sessionIndex"] = 4; }},
        {"completed -1", [](json& r) { r["completedSessions"] = {-1}; }},
        {"completed beyond cycle", [](json& r) { r["completedSessions"] = {4}; }},
        {"91 history days",
         [](json& r) {
             for (int i = 0; i < 91; ++i)
                 r["history"]["d" + std::to_string(i)] = {{"sessions", 1}, {"focusSeconds", 1}};
         }},
        {"100001 sessions", [](json& r) { r["history"]["2024-05-10"]["sessions"] = 100001; }},
        {"negative seconds", [](json& r) { r["history"]["2024-05-10"]["focusSeconds"] = -1; }},
        {"phaseDuration 0.5",
         [](json& r) {
             // The remainder is lowered too, because 600.5 would exceed a phase of 0.5 seconds and
             // the record would be refused for that instead.
             r["phaseDuration"] = 0.5;
             r["savedRemaining"] = 0;
         }},
        {"phaseDuration 10801", [](json& r) { r["phaseDuration"] = 10801; }},
        {"savedRemaining above phase", [](json& r) { r["savedRemaining"] = 1501; }},
        {"savedRemaining negative", [](json& r) { r["savedRemaining"] = -1; }},
        {"missing key", [](json& r) { r.erase("hasStarted"); }},
        {"missing settings key", [](json& r) { r["settings"].erase("task"); }},
        {"unknown phase", [](json& r) { r["phase"] = "nap"; }},
        {"unknown run state", [](json& r) { r["runState"] = "stopped"; }},
        {"string for number", [](json& r) { r["phaseDuration"] = "1500"; }},
        {"fractional integer", [](json& r) { r["sessionIndex"] = 1.5; }},
        {"number for flag", [](json& r) { r["settings"]["soundEnabled"] = 1; }},
        {"deadline as text", [](json& r) { r["deadline"] = "soon"; }},
        {"day without seconds", [](json& r) { r["history"]["2024-05-10"].erase("focusSeconds"); }},
        {"not an object", [](json& r) { r = json::array(); }},
    };
    // The untouched record must restore, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(PomodoroState::restore(validRecord(), Date{0}, utcCalendar));
    for (const auto& [name, breakIt] : breaks) {
        // A new record for each entry keeps the changes from piling up.
        json record = validRecord();
        breakIt(record);
        EXPECT_FALSE(PomodoroState::restore(record, Date{0}, utcCalendar)) << name;
    }
}

TEST(PomodoroRecordTest, RestoreCompletesAPhaseThatEndedWhileClosed) {
    json record = validRecord();
    record["runState"] = "running";
    record["savedRemaining"] = 1500;
    // The deadline is stored as the Date's own sinceReference number, so that value is written
    // here and not a Unix timestamp.
    record["deadline"] = utc(2024, 5, 11, 8).sinceReference;
    // Restoring happens 25 hours after the deadline. The session is still recorded on 11 May, the
    // day it ended, and not on the day the state was loaded.
    const auto state = PomodoroState::restore(record, utc(2024, 5, 12, 9), utcCalendar);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(state->runState, PomodoroRunState::ready);  // never started automatically
    // Session 1 is added to the stored session 0.
    EXPECT_EQ(state->completedSessions, (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(state->history.at("2024-05-11"), (PomodoroDay{1, 1500}));

    // Running without a deadline comes back paused with its rest.
    record.erase("deadline");
    // Without a deadline there is no way to tell how much time has passed, so the phase is neither
    // completed nor left running.
    const auto paused = PomodoroState::restore(record, Date{0}, utcCalendar);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->runState, PomodoroRunState::paused);
    EXPECT_EQ(paused->savedRemaining, 1500);
}
