#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "calendardata/day_calendar.h"
#include "core/date.h"

namespace perchlight {

enum class PomodoroPhase { focus, shortBreak, longBreak };

std::string toString(PomodoroPhase phase);
std::optional<PomodoroPhase> pomodoroPhaseFromString(const std::string& text);
// "Focus", "Short break", "Long break".
std::string displayName(PomodoroPhase phase);
bool isBreak(PomodoroPhase phase);

enum class PomodoroRunState { ready, running, paused };

std::string toString(PomodoroRunState runState);
std::optional<PomodoroRunState> pomodoroRunStateFromString(const std::string& text);

struct PomodoroSettings {
    std::int64_t focusMinutes = 25;
    std::int64_t shortBreakMinutes = 5;
    std::int64_t longBreakMinutes = 15;
    std::int64_t sessionsPerCycle = 4;
    bool autoStartBreaks = false;
    bool autoStartFocus = false;
    bool pauseOnSleep = true;
    bool soundEnabled = true;
    bool notificationsEnabled = false;
    std::string task;

    static constexpr std::size_t taskCharacterLimit = 120;

    // The numbers brought into their ranges and the task cut to its limit.
    PomodoroSettings validated() const;
    // Seconds of a phase for the normalised minutes.
    double duration(PomodoroPhase phase) const;

    friend bool operator==(const PomodoroSettings&, const PomodoroSettings&) = default;
};

struct PomodoroDay {
    std::int64_t sessions = 0;
    double focusSeconds = 0;

    friend bool operator==(const PomodoroDay&, const PomodoroDay&) = default;
};

struct PomodoroCompletion {
    PomodoroPhase finished = PomodoroPhase::focus;
    PomodoroPhase next = PomodoroPhase::focus;

    friend bool operator==(const PomodoroCompletion&, const PomodoroCompletion&) = default;
};

// The whole Pomodoro cycle as one value; it is also the stored record.
// Every transition that depends on time takes it as an argument, and the day
// of a completed focus session is read in the calendar passed in.
struct PomodoroState {
    static constexpr std::size_t historyDayLimit = 90;

    PomodoroSettings settings;
    PomodoroPhase phase = PomodoroPhase::focus;
    PomodoroRunState runState = PomodoroRunState::ready;
    double phaseDuration = 25 * 60;
    double savedRemaining = 25 * 60;
    std::optional<Date> deadline;
    std::int64_t sessionIndex = 0;
    std::int64_t cycleLength = 4;
    std::set<std::int64_t> completedSessions;
    bool hasStarted = false;
    std::map<std::string, PomodoroDay> history;

    PomodoroState() : PomodoroState(PomodoroSettings{}) {}
    explicit PomodoroState(const PomodoroSettings& settings);

    // Queries.
    bool isRunning() const { return runState == PomodoroRunState::running; }
    // False only for a cycle that has not begun.
    bool isEngaged() const;
    double remaining(Date date) const;
    double progress(Date date) const;
    // One value per focus session of the cycle: 1 done, 0 not yet, the
    // current focus session's progress in between.
    std::vector<double> sessionProgress(Date date) const;
    PomodoroDay today(Date date, const DayCalendar& calendar) const;

    // Transitions.
    void configure(const PomodoroSettings& newSettings);
    void start(Date date);
    void pause(Date date, const DayCalendar& calendar);
    // Completes a running phase whose deadline has come (one phase per call).
    std::optional<PomodoroCompletion> advance(Date date, bool allowAutomaticStart, const DayCalendar& calendar);
    void skip(Date date, const DayCalendar& calendar);
    void restart();
    void clearCycle();
    void startFocus(Date date, const DayCalendar& calendar);

    // A saved record brought up to `now`; nullopt when it cannot be read or
    // breaks a check (the caller then starts afresh).
    static std::optional<PomodoroState> restore(const nlohmann::json& record, Date now, const DayCalendar& calendar);

    friend bool operator==(const PomodoroState&, const PomodoroState&) = default;

private:
    void prepare(PomodoroPhase forPhase);
    void stepToNextPhase();
};

void to_json(nlohmann::json& json, const PomodoroSettings& settings);
void to_json(nlohmann::json& json, const PomodoroDay& day);
void to_json(nlohmann::json& json, const PomodoroState& state);
// Strict reading of the stored record: nullopt for any missing key, wrong
// kind of value or unknown phase or run state. No normalising here.
std::optional<PomodoroState> decodePomodoroState(const nlohmann::json& json);

}  // namespace perchlight
