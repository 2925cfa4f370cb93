#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendardata/day_calendar.h"
#include "core/date.h"
#include "timers/pomodoro_state.h"
#include "timers/time_text.h"

namespace perchlight {

// What the Pomodoro card, its cycle segments and its settings page show;
// the views only draw these.

// "FOCUS", "SHORT BREAK", "LONG BREAK".
std::string pomodoroPhaseTitle(PomodoroPhase phase);
// The task when it has more than white space, else a hint by state and phase.
std::string pomodoroTaskOrHint(const PomodoroState& state);
std::string pomodoroSessionBadge(const PomodoroState& state);  // "1/4"
std::string pomodoroSessionBadgeAccessibilityLabel(const PomodoroState& state);  // "Session 1 of 4"
std::string pomodoroProgressAccessibilityValue(const PomodoroState& state, Date date);  // "40 percent complete"
std::string pomodoroTodayText(const PomodoroState& state, Date date, const DayCalendar& calendar);  // "3 today"

struct StartPauseButtonLook {
    std::string symbol;  // "pause.fill" or "play.fill"
    std::string tooltip;  // also the accessibility label
};
StartPauseButtonLook pomodoroStartPauseLook(const PomodoroState& state);

// Seconds between redraws of the card and the segments: 1 while running, else 60.
int pomodoroRedrawSeconds(const PomodoroState& state);

// One segment per focus session along the corner's edge, as edge fractions.
struct PomodoroSegment {
    double start = 0;
    double end = 0;
    std::optional<double> fillEnd;  // completed share of the session
    std::optional<double> breakEnd;  // the running break over the session it follows
};
std::vector<PomodoroSegment> pomodoroSegments(const PomodoroState& state, Date date);
double pomodoroSegmentsOpacity(const PomodoroState& state);
// "1 of 4 focus sessions complete. Short break, 40 percent."
std::string pomodoroSegmentsAccessibilityValue(const PomodoroState& state, Date date);

// Settings page: "Focus · Session 1/4", "Running"/"Paused"/"Ready", and
// "2 sessions completed today · 50 focused minutes".
std::string pomodoroPhaseLine(const PomodoroState& state);
std::string pomodoroRunStateWord(const PomodoroState& state);
std::string pomodoroTotalsLine(const PomodoroState& state, Date date, const DayCalendar& calendar);

}  // namespace perchlight
