#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/date.h"
#include "core/uuid.h"

namespace perchlight {

// The countdown's length in whole minutes and its optional silent warning.
struct CountdownTimerSettings {
    static constexpr std::int64_t minimumMinutes = 1;
    static constexpr std::int64_t maximumMinutes = 180;

    std::int64_t minutes = 1;
    std::optional<std::int64_t> warningMinutes;

    CountdownTimerSettings() = default;
    // Normalised settings from any two values.
    CountdownTimerSettings(std::int64_t minutes, std::optional<std::int64_t> warningMinutes);

    // 1 ≤ minutes ≤ 180; a warning is absent or 1 ≤ warning ≤ minutes − 1.
    void normalize();
    // Takes the text typed into the minutes field; text that is not a whole
    // number leaves the settings untouched.
    void setMinutes(const std::string& typed);

    friend bool operator==(const CountdownTimerSettings&, const CountdownTimerSettings&) = default;
};

// A typed whole number: optional sign and ASCII digits, white space trimmed
// at both ends; nullopt for anything else or a value outside 64 bits.
std::optional<std::int64_t> parseTypedInteger(const std::string& typed);

enum class CountdownRunState { ready, running, paused, completed };

std::string toString(CountdownRunState runState);
std::optional<CountdownRunState> countdownRunStateFromString(const std::string& text);

// The one countdown as a plain value; the time is always passed in.
struct CountdownTimerState {
    CountdownTimerSettings settings;
    CountdownRunState runState = CountdownRunState::ready;
    std::optional<Date> deadline;  // only while running
    std::optional<Uuid> activityID;  // the current run; absent while ready
    std::optional<Date> completedAt;  // the deadline the last run completed at
    double savedRemaining = 60;

    CountdownTimerState() : CountdownTimerState(CountdownTimerSettings{}) {}
    explicit CountdownTimerState(const CountdownTimerSettings& settings);

    double duration() const { return static_cast<double>(settings.minutes) * 60; }
    bool isRunning() const { return runState == CountdownRunState::running; }
    bool isEngaged() const { return runState == CountdownRunState::running || runState == CountdownRunState::paused; }
    double remaining(Date date) const;
    double progress(Date date) const;
    // "M:SS" of the seconds left rounded up; minutes are not capped at 59.
    std::string countdown(Date date) const;
    bool isWarning(Date date) const;
    // 0 as the warning period begins, rising to 1 over its first 3 seconds.
    double warningReveal(Date date) const;

    void start(Date date);
    void start(Date date, const Uuid& newActivity);
    void pause(Date date);
    void advance(Date date);
    void configure(const CountdownTimerSettings& newSettings);
    void reset();

    // A stored record brought up to `now`; nullopt when unusable.
    static std::optional<CountdownTimerState> restore(const nlohmann::json& record, Date now);

    friend bool operator==(const CountdownTimerState&, const CountdownTimerState&) = default;
};

void to_json(nlohmann::json& json, const CountdownTimerSettings& settings);
void to_json(nlohmann::json& json, const CountdownTimerState& state);
// Strict reading of the record, without normalising.
std::optional<CountdownTimerState> decodeCountdownTimerState(const nlohmann::json& json);

}  // namespace perchlight
