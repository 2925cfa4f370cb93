#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/corner_geometry.h"
#include "core/date.h"
#include "core/geometry.h"
#include "timers/countdown_timer_state.h"

namespace perchlight {

// What the Timer card and its warning options show; the views only draw these.

// "TIME’S UP", "PAUSED" or "TIMER".
std::string timerStatusWord(const CountdownTimerState& state);
// The minutes editor replaces the countdown while the timer is ready.
bool timerShowsMinutesEditor(const CountdownTimerState& state);
// 32 points, or 28 from 100 minutes on.
double timerCountdownFontSize(const CountdownTimerState& state);
// 30 points for up to two typed characters, else 26.
double timerMinuteFieldFontSize(const std::string& typed);

struct TimerStartPauseLook {
    std::string symbol;  // "pause.fill" or "play.fill"
    std::string title;  // "Pause", "Resume", "Start"
    std::string accessibilityLabel;  // "Pause timer", "Resume timer", "Start timer"
};
TimerStartPauseLook timerStartPauseLook(const CountdownTimerState& state);
bool timerResetEnabled(const CountdownTimerState& state);

// "Warning off" or "Warn at 5 min", and its help text.
std::string timerWarningButtonTitle(const CountdownTimerSettings& settings);
std::string timerWarningButtonHelp(const CountdownTimerState& state);

// The minutes the typed text would give (the current minutes when unusable).
std::int64_t typedMinutes(const CountdownTimerSettings& settings, const std::string& typed);
// Minus (change below 1) and plus buttons: enabled while the result stays within 1…180.
bool timerMinuteStepEnabled(const CountdownTimerSettings& settings, const std::string& typed, std::int64_t change);
std::string timerMinuteStepLabel(std::int64_t change);  // "Remove one minute" / "Add one minute"

// The red wedge sweeping from the bottom edge up to the screen's side edge.
ShapePath timerFillPath(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style);

// One tick per minute along the inner edge, pointing into the panel.
struct TimerMinuteMark {
    Point from;
    Point to;
    bool isLong = false;  // every fifth minute, the first included
};
std::vector<TimerMinuteMark> timerMinuteMarks(std::int64_t minutes, Rect rect, PlayerCorner corner,
                                              CornerShapeStyle style);
struct TimerMarkWidths {
    double halo = 2.6;  // white under-stroke
    double line = 1.2;  // black stroke
};
TimerMarkWidths timerMarkWidths(std::int64_t minutes);  // thinner above 90 minutes

// The warning options (popover and settings page).
bool timerWarningToggleEnabled(const CountdownTimerState& state);
bool timerWarningStepperShown(const CountdownTimerSettings& settings);
std::string timerWarningStepperLabel(const CountdownTimerSettings& settings);  // "When 5 min remain"
std::string timerWarningNote(const CountdownTimerState& state);

}  // namespace perchlight
