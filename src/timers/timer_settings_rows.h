#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "timers/countdown_timer_state.h"
#include "timers/pomodoro_state.h"

namespace perchlight {

// The rows of the Pomodoro and Timer settings pages as plain tables, so the
// pages only lay them out.

// A Pomodoro length with its stepper: the field it edits, its range and how
// the stepper's label shows the value ("25 min", or the number alone).
struct PomodoroDurationRow {
    const char* title;
    const char* subtitle;  // empty for none
    std::int64_t PomodoroSettings::*field;
    std::int64_t minimum;
    std::int64_t maximum;
    bool showsMinutes;
};
const std::array<PomodoroDurationRow, 4>& pomodoroDurationRows();
std::string pomodoroDurationLabel(const PomodoroDurationRow& row, std::int64_t value);

// A Pomodoro switch: its row, the switch's own (hidden) label and the field.
// Notifications are not a plain field: turning them on asks the desktop.
struct PomodoroOptionRow {
    const char* title;
    const char* subtitle;
    const char* switchLabel;
    bool PomodoroSettings::*field;
};
const std::array<PomodoroOptionRow, 5>& pomodoroOptionRows();
// Under "Sound at phase end" when no sound player is installed.
inline constexpr const char* pomodoroNoSoundNote =
    "No sound player is installed (canberra-gtk-play or paplay), so nothing plays.";

// Pomodoro status card: "Pause timer" while running, else "Start timer".
std::string pomodoroMainButtonTitle(const PomodoroState& state);

// Timer status card: "Time’s up", "Counting down", "Paused", "Ready when you are".
std::string timerStatusTitle(const CountdownTimerState& state);
// "Pause timer", "Resume timer" or "Start timer".
std::string timerMainButtonTitle(const CountdownTimerState& state);
std::string timerDurationLabel(std::int64_t minutes);  // "25 min"

}  // namespace perchlight
