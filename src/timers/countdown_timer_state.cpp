/*
 * Holds the countdown's rules as a plain value whose transitions and queries take the current time
 * from the caller. While it runs, the time left comes from the deadline; otherwise it comes from
 * savedRemaining, so start turns the saved seconds into a deadline and pause turns them back. Only
 * advance turns an overdue run into a completed one; pause and restore call it themselves, other
 * callers have to. Records leave through to_json and come back through decodeCountdownTimerState,
 * which checks their form, and then restore, which brings the values into range.
 */
#include "timers/countdown_timer_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "timers/time_text.h"
#include "timers/record_reading.h"
#include "core/enum_texts.h"
#include "core/unicode_text.h"

namespace perchlight {

// MARK: Settings

CountdownTimerSettings::CountdownTimerSettings(std::int64_t newMinutes, std::optional<std::int64_t> newWarning)
    : minutes(newMinutes), warningMinutes(newWarning) {
    normalize();
}

// The minutes are clamped first because the warning is capped against them. 5 minutes with a
// warning of 9 gives a warning of 4; a one-minute countdown has no room for a warning and loses
// it.
void CountdownTimerSettings::normalize() {
    minutes = std::clamp(minutes, minimumMinutes, maximumMinutes);
    if (!warningMinutes) return;
    if (minutes < 2 || *warningMinutes <= 0) {
        warningMinutes.reset();
    } else {
        warningMinutes = std::min(*warningMinutes, minutes - 1);
    }
}

std::optional<std::int64_t> parseTypedInteger(const std::string& typed) {
    const std::string_view text = unicode::trimmedWhiteSpace(typed);
    std::size_t begin = 0;
    const std::size_t end = text.size();
    if (begin == end) return std::nullopt;
    bool negative = false;
    // The sign is taken off here, and only a minus is put back below, because from_chars does not
    // accept a leading plus.
    if (text[begin] == '+' || text[begin] == '-') {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end) return std::nullopt;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    // Parse with the sign attached so that the most negative value fits.
    std::string digits = (negative ? "-" : "") + std::string(text.substr(begin, end - begin));
    std::int64_t value = 0;
    // Reports a value outside 64 bits as an error, so such text is refused rather than wrapped.
    const auto [pointer, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || pointer != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A shorter length can also pull the warning down: with 10 minutes and a warning of 5, typing "3"
// leaves a warning of 2.
void CountdownTimerSettings::setMinutes(const std::string& typed) {
    const auto value = parseTypedInteger(typed);
    if (!value) return;
    minutes = *value;
    normalize();
}

namespace {
// These texts are what the stored record holds. Decoding refuses a record with any other text, so
// renaming one loses the records already saved with it.
constexpr EnumTexts<CountdownRunState, 4> countdownRunStateTexts{{{CountdownRunState::ready, "ready"},
                                                                  {CountdownRunState::running, "running"},
                                                                  {CountdownRunState::paused, "paused"},
                                                                  {CountdownRunState::completed, "completed"}}};
}  // namespace

std::string toString(CountdownRunState runState) { return std::string(enumText(countdownRunStateTexts, runState)); }

std::optional<CountdownRunState> countdownRunStateFromString(const std::string& text) {
    return enumFromText(countdownRunStateTexts, text);
}

// MARK: State

CountdownTimerState::CountdownTimerState(const CountdownTimerSettings& newSettings) : settings(newSettings) {
    // The fields are public and may have been edited freely, so they are normalised before
    // duration() is read from them.
    settings.normalize();
    savedRemaining = duration();
}

double CountdownTimerState::remaining(Date date) const {
    double left = savedRemaining;
    if (runState == CountdownRunState::running) left = deadline ? deadline->since(date) : 0;
    // NaN passes through std::clamp unchanged, so it has to be caught first.
    if (std::isnan(left)) return 0;
    return std::clamp(left, 0.0, duration());
}

double CountdownTimerState::progress(Date date) const {
    const double length = duration();
    if (!(length > 0)) return 0;
    return 1.0 - remaining(date) / length;
}

std::string CountdownTimerState::countdown(Date date) const { return minutesSecondsText(remaining(date)); }

// Paused countdowns do not warn. With a warning of 2 minutes this holds from exactly 120 seconds
// left until just above 0.
bool CountdownTimerState::isWarning(Date date) const {
    if (runState != CountdownRunState::running || !settings.warningMinutes) return false;
    const double left = remaining(date);
    return left > 0 && left <= static_cast<double>(*settings.warningMinutes) * 60;
}

double CountdownTimerState::warningReveal(Date date) const {
    if (!isWarning(date)) return 0;
    // With a warning of 2 minutes and 118.5 seconds left, 1.5 seconds have passed, which gives
    // 0.5.
    const double intoWarning = static_cast<double>(*settings.warningMinutes) * 60 - remaining(date);
    return std::clamp(intoWarning / 3.0, 0.0, 1.0);
}

void CountdownTimerState::start(Date date) { start(date, Uuid::random()); }

void CountdownTimerState::start(Date date, const Uuid& newActivity) {
    // A second start must not push the deadline of the current run further away.
    if (runState == CountdownRunState::running) return;
    // Resuming from paused skips this block, so the run keeps its activityID and the seconds it
    // had left.
    if (runState == CountdownRunState::ready || runState == CountdownRunState::completed) {
        savedRemaining = duration();
        activityID = newActivity;
        completedAt.reset();
    }
    deadline = date.adding(savedRemaining);
    runState = CountdownRunState::running;
}

// Exactly 0 seconds left already counts as due. Without a deadline, remaining() is 0 and the run
// completes as well.
void CountdownTimerState::advance(Date date) {
    if (runState != CountdownRunState::running || remaining(date) > 0) return;
    completedAt = deadline;  // when it was due, not when it was noticed
    runState = CountdownRunState::completed;
    savedRemaining = 0;
    deadline.reset();
}

void CountdownTimerState::pause(Date date) {
    // A run that is already overdue completes here instead of being paused with nothing left.
    advance(date);
    if (runState != CountdownRunState::running) return;
    // Must come before the next two lines: remaining() reads the deadline, and does so only while
    // the state is running.
    savedRemaining = remaining(date);
    deadline.reset();
    runState = CountdownRunState::paused;
}

// From completed, this returns to ready at the new length and clears activityID and completedAt,
// even if the settings are the same.
void CountdownTimerState::configure(const CountdownTimerSettings& newSettings) {
    if (runState != CountdownRunState::ready && runState != CountdownRunState::completed) return;
    *this = CountdownTimerState(newSettings);
}

void CountdownTimerState::reset() { *this = CountdownTimerState(settings); }

std::optional<CountdownTimerState> CountdownTimerState::restore(const nlohmann::json& record, Date now) {
    auto decoded = decodeCountdownTimerState(record);
    if (!decoded) return std::nullopt;
    CountdownTimerState state = std::move(*decoded);
    if (!std::isfinite(state.savedRemaining) || state.savedRemaining < 0) return std::nullopt;
    if (state.deadline && !std::isfinite(state.deadline->sinceReference)) return std::nullopt;

    state.settings.normalize();
    // Needs the normalised minutes, since duration() is computed from them.
    state.savedRemaining = std::min(state.savedRemaining, state.duration());
    switch (state.runState) {
    case CountdownRunState::ready: state = CountdownTimerState(state.settings); break;
    // remaining() is capped at duration(), so the comparison below has to be >=; a plain > could
    // never be true.
    case CountdownRunState::running: {
        if (!state.deadline) return std::nullopt;
        // A deadline a full length or more ahead (the clock went back) is
        // pulled in to a full length from now.
        if (state.remaining(now) >= state.duration()) state.deadline = now.adding(state.duration());
        // If the deadline passed before `now`, the run completes here, with completedAt set to
        // that deadline.
        state.advance(now);
        break;
    }
    case CountdownRunState::paused:
        state.deadline.reset();
        // A pause with nothing left could only be resumed to end at once, so it is treated as
        // completed.
        if (state.savedRemaining == 0) state.runState = CountdownRunState::completed;
        break;
    case CountdownRunState::completed:
        state.savedRemaining = 0;
        state.deadline.reset();
        break;
    }
    return state;
}

// MARK: JSON

void to_json(nlohmann::json& json, const CountdownTimerSettings& settings) {
    json = nlohmann::json{{"minutes", settings.minutes}};
    if (settings.warningMinutes) json["warningMinutes"] = *settings.warningMinutes;
}

void to_json(nlohmann::json& json, const CountdownTimerState& state) {
    json = nlohmann::json::object();
    json["settings"] = state.settings;
    json["runState"] = toString(state.runState);
    // Absent values are left out of the record rather than written as null. During a run,
    // savedRemaining is still the figure from its start, so the deadline is what counts.
    if (state.deadline) json["deadline"] = *state.deadline;
    if (state.activityID) json["activityID"] = state.activityID->text();
    if (state.completedAt) json["completedAt"] = *state.completedAt;
    json["savedRemaining"] = state.savedRemaining;
}

std::optional<CountdownTimerState> decodeCountdownTimerState(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto* settingsJson = record::object(json, "settings");
    if (!settingsJson) return std::nullopt;
    const auto minutes = record::integer(*settingsJson, "minutes");
    const auto warning = record::optionalInteger(*settingsJson, "warningMinutes");
    const auto runStateText = record::text(json, "runState");
    const auto deadline = record::optionalNumber(json, "deadline");
    const auto activity = record::optionalText(json, "activityID");
    const auto completedAt = record::optionalNumber(json, "completedAt");
    const auto savedRemaining = record::number(json, "savedRemaining");
    // The optional fields are nested: an empty outer value rejects the record, while an empty
    // inner one only leaves the field unset.
    if (!minutes || !warning || !runStateText || !deadline || !activity || !completedAt || !savedRemaining)
        return std::nullopt;
    const auto runState = countdownRunStateFromString(*runStateText);
    if (!runState) return std::nullopt;

    CountdownTimerState state;
    state.settings.minutes = *minutes;  // as stored; restoring normalises
    state.settings.warningMinutes = *warning;
    state.runState = *runState;
    if (*deadline) state.deadline = Date{**deadline};
    if (*activity) {
        const auto uuid = Uuid::parse(**activity);
        // An unreadable identifier rejects the whole record; it is not dropped on its own.
        if (!uuid) return std::nullopt;
        state.activityID = *uuid;
    }
    if (*completedAt) state.completedAt = Date{**completedAt};
    state.savedRemaining = *savedRemaining;
    return state;
}

}  // namespace perchlight
