/*
 * Holds the fixed rows of the Pomodoro settings and the wording of the timer buttons, titles and
 * durations. Each row names its setting through a pointer to member, so one loop over a table can
 * read and write different fields of a PomodoroSettings. The tables are built on first use and
 * live until the program ends, so references to them stay valid.
 */
#include "timers/timer_settings_rows.h"

namespace perchlight {

const std::array<PomodoroDurationRow, 4>& pomodoroDurationRows() {
    // The array size must grow with the rows: a size larger than the list would leave an empty row
    // with null pointers at the end.
    static const std::array<PomodoroDurationRow, 4> rows{{
        {"Focus duration", "", &PomodoroSettings::focusMinutes, 1, 180, true},
        {"Short break", "", &PomodoroSettings::shortBreakMinutes, 1, 60, true},
        {"Long break", "", &PomodoroSettings::longBreakMinutes, 1, 90, true},
        {"Sessions per cycle", "Before a long break.", &PomodoroSettings::sessionsPerCycle, 1, 8, false},
    }};
    return rows;
}

std::string pomodoroDurationLabel(const PomodoroDurationRow& row, std::int64_t value) {
    // The value is not checked against the row's range. With 4, the sessions row shows "4" and a
    // break row "4 min".
    return row.showsMinutes ? std::to_string(value) + " min" : std::to_string(value);
}

const std::array<PomodoroOptionRow, 5>& pomodoroOptionRows() {
    // There is no permission prompt here: the desktop's notification service
    // shows them when it runs.
    static const std::array<PomodoroOptionRow, 5> rows{{
        {"Start breaks automatically", "", "Start breaks automatically", &PomodoroSettings::autoStartBreaks},
        {"Start focus automatically", "", "Start focus automatically", &PomodoroSettings::autoStartFocus},
        {"Pause during sleep", "Resume manually after waking.", "Pause during sleep", &PomodoroSettings::pauseOnSleep},
        {"Sound at phase end", "", "Sound at phase end", &PomodoroSettings::soundEnabled},
        {"Notifications", "Uses your desktop’s notification service.", "Completion notifications",
         &PomodoroSettings::notificationsEnabled},
    }};
    return rows;
}

std::string pomodoroMainButtonTitle(const PomodoroState& state) {
    return state.isRunning() ? "Pause timer" : "Start timer";
}

std::string timerStatusTitle(const CountdownTimerState& state) {
    switch (state.runState) {
    case CountdownRunState::completed: return "Time’s up";
    case CountdownRunState::running: return "Counting down";
    case CountdownRunState::paused: return "Paused";
    case CountdownRunState::ready: return "Ready when you are";
    }
    // Reached only for a value outside the four named states, which then reads as ready.
    return "Ready when you are";
}

std::string timerMainButtonTitle(const CountdownTimerState& state) {
    switch (state.runState) {
    case CountdownRunState::running: return "Pause timer";
    case CountdownRunState::paused: return "Resume timer";
    // Covers both ready and completed, since a finished countdown is started anew rather than
    // resumed.
    default: return "Start timer";
    }
}

std::string timerDurationLabel(std::int64_t minutes) { return std::to_string(minutes) + " min"; }

}  // namespace perchlight
