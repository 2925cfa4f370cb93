/*
 * Turns a PomodoroState into the words, numbers and edge fractions that are drawn for it. Nothing
 * is kept between calls and the state is only read. Results that depend on time take the date as
 * an argument and hand it on to the state's own queries, so texts and segments drawn together
 * agree only when they get the same date.
 */
#include "timers/pomodoro_texts.h"

#include <cmath>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

std::string number(long long value) { return std::to_string(value); }

// The cast cuts off the fraction, so 0.999 gives 99 and not 100. Infinity and NaN give 0, because
// converting them to an integer is undefined.
long long wholePercent(double fraction) {
    const double percent = fraction * 100;
    return std::isfinite(percent) ? static_cast<long long>(percent) : 0;
}

bool isBlank(const std::string& text) { return unicode::trimmedWhiteSpace(text).empty(); }

}  // namespace

std::string pomodoroPhaseTitle(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::focus: return "FOCUS";
    case PomodoroPhase::shortBreak: return "SHORT BREAK";
    case PomodoroPhase::longBreak: return "LONG BREAK";
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return "FOCUS";
}

// The order of the tests decides: a task wins in any run state, and a paused break gets the paused
// hint because the pause is tested before the break.
std::string pomodoroTaskOrHint(const PomodoroState& state) {
    if (!isBlank(state.settings.task)) return state.settings.task;  // shown as entered
    if (state.runState == PomodoroRunState::paused) return "Paused. Take your time.";
    if (isBreak(state.phase)) return "A little room to recharge.";
    return "One thing at a time.";
}

std::string pomodoroSessionBadge(const PomodoroState& state) {
    // The index counts from zero, so index 0 in a cycle of 4 reads 1/4.
    return number(state.sessionIndex + 1) + "/" + number(state.cycleLength);
}

std::string pomodoroSessionBadgeAccessibilityLabel(const PomodoroState& state) {
    return "Session " + number(state.sessionIndex + 1) + " of " + number(state.cycleLength);
}

std::string pomodoroProgressAccessibilityValue(const PomodoroState& state, Date date) {
    return number(wholePercent(state.progress(date))) + " percent complete";
}

std::string pomodoroTodayText(const PomodoroState& state, Date date, const DayCalendar& calendar) {
    return number(state.today(date, calendar).sessions) + " today";
}

StartPauseButtonLook pomodoroStartPauseLook(const PomodoroState& state) {
    if (state.isRunning()) return {"pause.fill", "Pause timer"};
    return {"play.fill", "Start timer"};
}

int pomodoroRedrawSeconds(const PomodoroState& state) { return state.isRunning() ? 1 : 60; }

std::vector<PomodoroSegment> pomodoroSegments(const PomodoroState& state, Date date) {
    const std::vector<double> fills = state.sessionProgress(date);
    // Held as a double so that the divisions below keep their fractions. With no sessions the loop
    // does not run, so nothing is divided by zero.
    const auto count = static_cast<double>(fills.size());
    std::vector<PomodoroSegment> segments;
    segments.reserve(fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
        PomodoroSegment segment;
        // Each end is pulled in by 0.009, which leaves a gap of 0.018 between neighbours. With
        // four sessions the second segment runs from 0.259 to 0.491.
        segment.start = static_cast<double>(i) / count + 0.009;
        segment.end = static_cast<double>(i + 1) / count - 0.009;
        const double length = segment.end - segment.start;
        // A session without progress leaves fillEnd unset instead of giving a fill of no length.
        // Half of the second of four segments ends at 0.259 + 0.232 * 0.5 = 0.375.
        if (fills[i] > 0) segment.fillEnd = segment.start + length * fills[i];
        if (isBreak(state.phase) && static_cast<std::int64_t>(i) == state.sessionIndex)
            segment.breakEnd = segment.start + length * state.progress(date);
        segments.push_back(segment);
    }
    return segments;
}

double pomodoroSegmentsOpacity(const PomodoroState& state) {
    return state.runState == PomodoroRunState::paused ? 0.55 : 1;
}

std::string pomodoroSegmentsAccessibilityValue(const PomodoroState& state, Date date) {
    // Counts the set of completed sessions, not the index, so the current session is not included
    // before it is recorded there.
    return number(static_cast<long long>(state.completedSessions.size())) + " of " + number(state.cycleLength) +
           " focus sessions complete. " + displayName(state.phase) + ", " + number(wholePercent(state.progress(date))) +
           " percent.";
}

std::string pomodoroPhaseLine(const PomodoroState& state) {
    return displayName(state.phase) + " · Session " + number(state.sessionIndex + 1) + "/" + number(state.cycleLength);
}

std::string pomodoroRunStateWord(const PomodoroState& state) {
    switch (state.runState) {
    case PomodoroRunState::running: return "Running";
    case PomodoroRunState::paused: return "Paused";
    case PomodoroRunState::ready: return "Ready";
    }
    return "Ready";
}

std::string pomodoroTotalsLine(const PomodoroState& state, Date date, const DayCalendar& calendar) {
    const PomodoroDay day = state.today(date, calendar);
    const double minutes = day.focusSeconds / 60;
    // Started minutes are dropped: 179 seconds give 2 focused minutes.
    const long long wholeMinutes = std::isfinite(minutes) ? static_cast<long long>(minutes) : 0;
    return number(day.sessions) + " sessions completed today · " + number(wholeMinutes) + " focused minutes";
}

}  // namespace perchlight
