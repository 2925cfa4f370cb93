/*
 * Implements the Pomodoro cycle as a value that holds no timer: callers pass in the time, and a
 * phase ends only when a transition is called. A running phase is defined by its deadline, a ready
 * or paused one by savedRemaining, and remaining() picks between them. advance() completes a due
 * phase and stepToNextPhase() chooses what follows; pause(), skip() and startFocus() call
 * advance() first, so that a finished focus session is counted before they act. The JSON functions
 * write and read the state, and restore() adds range checks and completes a phase that has ended
 * since.
 */
#include "timers/pomodoro_state.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "timers/record_reading.h"
#include "core/enum_texts.h"
#include "core/unicode_text.h"

namespace perchlight {

namespace {
// These texts are written into saved records and read back by decodePomodoroState(), so changing
// one makes records that hold the old text fail to decode.
constexpr EnumTexts<PomodoroPhase, 3> pomodoroPhaseTexts{{{PomodoroPhase::focus, "focus"},
                                                          {PomodoroPhase::shortBreak, "shortBreak"},
                                                          {PomodoroPhase::longBreak, "longBreak"}}};
constexpr EnumTexts<PomodoroRunState, 3> pomodoroRunStateTexts{
    {{PomodoroRunState::ready, "ready"}, {PomodoroRunState::running, "running"}, {PomodoroRunState::paused, "paused"}}};
}  // namespace

std::string toString(PomodoroPhase phase) { return std::string(enumText(pomodoroPhaseTexts, phase)); }

std::optional<PomodoroPhase> pomodoroPhaseFromString(const std::string& text) {
    return enumFromText(pomodoroPhaseTexts, text);
}

std::string displayName(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::focus: return "Focus";
    case PomodoroPhase::shortBreak: return "Short break";
    case PomodoroPhase::longBreak: return "Long break";
    }
    return "Focus";
}

bool isBreak(PomodoroPhase phase) { return phase != PomodoroPhase::focus; }

std::string toString(PomodoroRunState runState) { return std::string(enumText(pomodoroRunStateTexts, runState)); }

std::optional<PomodoroRunState> pomodoroRunStateFromString(const std::string& text) {
    return enumFromText(pomodoroRunStateTexts, text);
}

// MARK: Settings

PomodoroSettings PomodoroSettings::validated() const {
    // Out-of-range numbers move to the nearest limit: a focus of 0 minutes becomes 1, and 500
    // becomes 180. The task is cut by graphemes, so a character made of several code points is not
    // split.
    PomodoroSettings copy = *this;
    copy.focusMinutes = std::clamp<std::int64_t>(focusMinutes, 1, 180);
    copy.shortBreakMinutes = std::clamp<std::int64_t>(shortBreakMinutes, 1, 60);
    copy.longBreakMinutes = std::clamp<std::int64_t>(longBreakMinutes, 1, 90);
    copy.sessionsPerCycle = std::clamp<std::int64_t>(sessionsPerCycle, 1, 8);
    copy.task = unicode::prefixGraphemes(task, taskCharacterLimit);
    return copy;
}

double PomodoroSettings::duration(PomodoroPhase phase) const {
    const PomodoroSettings normal = validated();
    switch (phase) {
    case PomodoroPhase::focus: return static_cast<double>(normal.focusMinutes) * 60;
    case PomodoroPhase::shortBreak: return static_cast<double>(normal.shortBreakMinutes) * 60;
    case PomodoroPhase::longBreak: return static_cast<double>(normal.longBreakMinutes) * 60;
    }
    return 60;
}

// MARK: State queries

PomodoroState::PomodoroState(const PomodoroSettings& newSettings) : settings(newSettings.validated()) {
    cycleLength = settings.sessionsPerCycle;
    phaseDuration = settings.duration(PomodoroPhase::focus);
    savedRemaining = phaseDuration;
}

// After a completed long break the cycle is back at focus session 0, yet hasStarted is still set,
// so it counts as engaged until clearCycle() or restart() resets it.
bool PomodoroState::isEngaged() const { return hasStarted || sessionIndex > 0 || phase != PomodoroPhase::focus; }

// savedRemaining is not updated while a phase runs, so the deadline is used then. A date past the
// deadline gives 0, and a date before the start gives no more than the whole phase. The inner max
// keeps the upper bound of std::clamp from falling below the lower one.
double PomodoroState::remaining(Date date) const {
    double left = savedRemaining;
    if (runState == PomodoroRunState::running && deadline) left = deadline->since(date);
    return std::clamp(left, 0.0, std::max(phaseDuration, 0.0));
}

double PomodoroState::progress(Date date) const {
    // The negated comparison turns away NaN as well as zero and negative lengths.
    if (!(phaseDuration > 0)) return 0;
    return std::clamp(1.0 - remaining(date) / phaseDuration, 0.0, 1.0);
}

std::vector<double> PomodoroState::sessionProgress(Date date) const {
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(cycleLength, 0, 8));
    std::vector<double> values(count, 0.0);
    for (std::size_t index = 0; index < count; ++index) {
        const auto session = static_cast<std::int64_t>(index);
        // During a break the session's value is 1 if its focus phase was completed, and 0 if that
        // phase was skipped, since skip() does not record it.
        if (completedSessions.count(session) != 0) {
            values[index] = 1;
        } else if (session == sessionIndex && phase == PomodoroPhase::focus && phaseDuration > 0) {
            values[index] = progress(date);
        }
    }
    return values;
}

PomodoroDay PomodoroState::today(Date date, const DayCalendar& calendar) const {
    const auto it = history.find(dayKey(date, calendar));
    return it == history.end() ? PomodoroDay{} : it->second;
}

// MARK: Transitions

void PomodoroState::prepare(PomodoroPhase forPhase) {
    phaseDuration = settings.duration(forPhase);
    savedRemaining = phaseDuration;
}

void PomodoroState::configure(const PomodoroSettings& newSettings) {
    settings = newSettings.validated();
    if (runState != PomodoroRunState::ready) return;  // a started phase keeps its length
    prepare(phase);
    // Only an untouched cycle takes the new session count at once; one under way keeps its length
    // until stepToNextPhase() begins the next cycle.
    if (!hasStarted && phase == PomodoroPhase::focus && sessionIndex == 0) cycleLength = settings.sessionsPerCycle;
}

void PomodoroState::start(Date date) {
    if (runState == PomodoroRunState::running) return;
    // A ready phase takes its length from the current settings; a paused one passes this by and
    // resumes with savedRemaining.
    if (runState == PomodoroRunState::ready) prepare(phase);
    hasStarted = true;
    deadline = date.adding(savedRemaining);
    runState = PomodoroRunState::running;
}

void PomodoroState::pause(Date date, const DayCalendar& calendar) {
    // A phase already due is completed and counted rather than paused.
    advance(date, false, calendar);
    if (runState != PomodoroRunState::running) return;
    // Has to come before deadline and runState change: remaining() needs both to find the time
    // left, and would otherwise return the value saved when the phase last started.
    savedRemaining = remaining(date);
    deadline.reset();
    runState = PomodoroRunState::paused;
}

std::optional<PomodoroCompletion> PomodoroState::advance(Date date, bool allowAutomaticStart,
                                                         const DayCalendar& calendar) {
    // A date equal to the deadline counts as due. One call completes at most one phase, however
    // long ago it ended, unless it is called again after an automatic start.
    if (runState != PomodoroRunState::running || !deadline || date < *deadline) return std::nullopt;
    const PomodoroPhase finished = phase;
    if (finished == PomodoroPhase::focus) {
        completedSessions.insert(sessionIndex);
        // The session belongs to the day it ended on, however late it is seen.
        PomodoroDay& day = history[dayKey(*deadline, calendar)];
        day.sessions += 1;
        // Adds the planned length, not the clock time, so pauses add nothing to the total.
        day.focusSeconds += phaseDuration;
        // Keys are Gregorian "YYYY-MM-DD", so text order is date order.
        while (history.size() > historyDayLimit) history.erase(history.begin());
    }
    stepToNextPhase();
    const bool automatic = phase == PomodoroPhase::focus ? settings.autoStartFocus : settings.autoStartBreaks;
    // The next phase starts at the date of this call, not at the old deadline, so it gets its full
    // length even when the end was noticed late.
    if (allowAutomaticStart && automatic) start(date);
    return PomodoroCompletion{finished, phase};
}

void PomodoroState::stepToNextPhase() {
    if (phase == PomodoroPhase::focus) {
        // With a cycleLength of 4, sessions 0 to 2 lead to a short break and session 3 to the long
        // one. sessionIndex stays put until the break ends, so the break still belongs to the
        // session before it.
        phase = sessionIndex >= cycleLength - 1 ? PomodoroPhase::longBreak : PomodoroPhase::shortBreak;
    } else {
        if (sessionIndex < cycleLength - 1) {
            ++sessionIndex;
        } else {
            // The break after the last session closes the cycle; the next one takes its session
            // count from the current settings.
            sessionIndex = 0;
            completedSessions.clear();
            cycleLength = settings.sessionsPerCycle;
        }
        phase = PomodoroPhase::focus;
    }
    deadline.reset();
    runState = PomodoroRunState::ready;
    prepare(phase);
}

void PomodoroState::skip(Date date, const DayCalendar& calendar) {
    if (advance(date, false, calendar)) return;  // a due phase is counted; the skip stops there
    // Skipping in an untouched cycle counts as starting it. A skipped focus phase is added neither
    // to completedSessions nor to the history.
    hasStarted = true;
    stepToNextPhase();
}

void PomodoroState::restart() {
    deadline.reset();
    runState = PomodoroRunState::ready;
    prepare(phase);
    // Only a first session with nothing completed returns to the untouched state; anywhere else,
    // restarting the phase keeps the cycle.
    if (phase == PomodoroPhase::focus && sessionIndex == 0 && completedSessions.empty()) {
        hasStarted = false;
        cycleLength = settings.sessionsPerCycle;
    }
}

void PomodoroState::clearCycle() {
    auto keptHistory = std::move(history);
    *this = PomodoroState(settings);
    history = std::move(keptHistory);
}

void PomodoroState::startFocus(Date date, const DayCalendar& calendar) {
    advance(date, false, calendar);
    // If a focus phase was due, advance() has just moved to its break, and this steps over that
    // break: in a cycle of 4, an overdue session 0 is counted and session 1 starts. A paused focus
    // phase is resumed below, and a running one goes on unchanged.
    if (phase != PomodoroPhase::focus) stepToNextPhase();
    start(date);
}

std::optional<PomodoroState> PomodoroState::restore(const nlohmann::json& record, Date now,
                                                    const DayCalendar& calendar) {
    auto decoded = decodePomodoroState(record);
    if (!decoded) return std::nullopt;
    PomodoroState state = std::move(*decoded);

    // 10800 s is the 180 minutes that validated() allows for the longest phase. One failed check
    // here rejects the whole record, while out-of-range settings are clamped instead.
    const bool durationValid =
        std::isfinite(state.phaseDuration) && state.phaseDuration >= 1 && state.phaseDuration <= 10800;
    const bool remainingValid =
        std::isfinite(state.savedRemaining) && state.savedRemaining >= 0 && state.savedRemaining <= state.phaseDuration;
    const bool cycleValid = state.cycleLength >= 1 && state.cycleLength <= 8 && state.sessionIndex >= 0 &&
                            state.sessionIndex <= state.cycleLength - 1;
    const bool completedValid = std::all_of(state.completedSessions.begin(), state.completedSessions.end(),
                                            [&](std::int64_t i) { return i >= 0 && i <= state.cycleLength - 1; });
    const bool historyValid = state.history.size() <= historyDayLimit &&
                              std::all_of(state.history.begin(), state.history.end(), [](const auto& entry) {
                                  const PomodoroDay& day = entry.second;
                                  return day.sessions >= 0 && day.sessions <= 100000 &&
                                         std::isfinite(day.focusSeconds) && day.focusSeconds >= 0;
                              });
    const bool deadlineValid = !state.deadline || std::isfinite(state.deadline->sinceReference);
    if (!(durationValid && remainingValid && cycleValid && completedValid && historyValid && deadlineValid))
        return std::nullopt;

    state.settings = state.settings.validated();
    // Without a deadline the end of a running phase is unknown, so it falls back to paused with
    // savedRemaining.
    if (state.runState == PomodoroRunState::running && !state.deadline) state.runState = PomodoroRunState::paused;
    // A phase that ended while the app was closed is counted, without an alert
    // and without starting the next one.
    state.advance(now, false, calendar);
    return state;
}

// MARK: JSON

void to_json(nlohmann::json& json, const PomodoroSettings& settings) {
    // decodeSettings() needs each of these keys, so a key renamed or dropped in one place alone
    // makes the record fail to decode.
    json = nlohmann::json{
        {"focusMinutes", settings.focusMinutes},
        {"shortBreakMinutes", settings.shortBreakMinutes},
        {"longBreakMinutes", settings.longBreakMinutes},
        {"sessionsPerCycle", settings.sessionsPerCycle},
        {"autoStartBreaks", settings.autoStartBreaks},
        {"autoStartFocus", settings.autoStartFocus},
        {"pauseOnSleep", settings.pauseOnSleep},
        {"soundEnabled", settings.soundEnabled},
        {"notificationsEnabled", settings.notificationsEnabled},
        {"task", settings.task},
    };
}

void to_json(nlohmann::json& json, const PomodoroDay& day) {
    json = nlohmann::json{{"sessions", day.sessions}, {"focusSeconds", day.focusSeconds}};
}

void to_json(nlohmann::json& json, const PomodoroState& state) {
    json = nlohmann::json::object();
    json["settings"] = state.settings;
    json["phase"] = toString(state.phase);
    json["runState"] = toString(state.runState);
    json["phaseDuration"] = state.phaseDuration;
    json["savedRemaining"] = state.savedRemaining;
    if (state.deadline) json["deadline"] = *state.deadline;
    json["sessionIndex"] = state.sessionIndex;
    json["cycleLength"] = state.cycleLength;
    // Created as an empty array first, since the decoder requires the key even when no session is
    // completed; history gets its empty object for the same reason.
    json["completedSessions"] = nlohmann::json::array();
    for (const auto index : state.completedSessions) json["completedSessions"].push_back(index);
    json["hasStarted"] = state.hasStarted;
    json["history"] = nlohmann::json::object();
    for (const auto& [key, day] : state.history) json["history"][key] = day;
}

namespace {

std::optional<PomodoroSettings> decodeSettings(const nlohmann::json& json) {
    PomodoroSettings settings;
    const auto focus = record::integer(json, "focusMinutes");
    const auto shortBreak = record::integer(json, "shortBreakMinutes");
    const auto longBreak = record::integer(json, "longBreakMinutes");
    const auto sessions = record::integer(json, "sessionsPerCycle");
    const auto autoBreaks = record::boolean(json, "autoStartBreaks");
    const auto autoFocus = record::boolean(json, "autoStartFocus");
    const auto pauseOnSleep = record::boolean(json, "pauseOnSleep");
    const auto sound = record::boolean(json, "soundEnabled");
    const auto notifications = record::boolean(json, "notificationsEnabled");
    const auto task = record::text(json, "task");
    // Missing fields get no defaults: one that cannot be read rejects the settings. Ranges are
    // left to restore(), which calls validated() later.
    if (!focus || !shortBreak || !longBreak || !sessions || !autoBreaks || !autoFocus || !pauseOnSleep || !sound ||
        !notifications || !task)
        return std::nullopt;
    settings.focusMinutes = *focus;
    settings.shortBreakMinutes = *shortBreak;
    settings.longBreakMinutes = *longBreak;
    settings.sessionsPerCycle = *sessions;
    settings.autoStartBreaks = *autoBreaks;
    settings.autoStartFocus = *autoFocus;
    settings.pauseOnSleep = *pauseOnSleep;
    settings.soundEnabled = *sound;
    settings.notificationsEnabled = *notifications;
    settings.task = *task;
    return settings;
}

}  // namespace

std::optional<PomodoroState> decodePomodoroState(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto* settingsJson = record::object(json, "settings");
    if (!settingsJson) return std::nullopt;
    const auto settings = decodeSettings(*settingsJson);
    const auto phaseText = record::text(json, "phase");
    const auto runStateText = record::text(json, "runState");
    const auto phaseDuration = record::number(json, "phaseDuration");
    const auto savedRemaining = record::number(json, "savedRemaining");
    // A nested optional: an empty outer one rejects the record below, while an empty inner one
    // leaves the state without a deadline.
    const auto deadline = record::optionalNumber(json, "deadline");
    const auto sessionIndex = record::integer(json, "sessionIndex");
    const auto cycleLength = record::integer(json, "cycleLength");
    const auto hasStarted = record::boolean(json, "hasStarted");
    const auto* historyJson = record::object(json, "history");
    const auto completedJson = json.find("completedSessions");
    if (!settings || !phaseText || !runStateText || !phaseDuration || !savedRemaining || !deadline || !sessionIndex ||
        !cycleLength || !hasStarted || !historyJson || completedJson == json.end() || !completedJson->is_array())
        return std::nullopt;
    const auto phase = pomodoroPhaseFromString(*phaseText);
    const auto runState = pomodoroRunStateFromString(*runStateText);
    if (!phase || !runState) return std::nullopt;

    // The default values are only a starting point; the stored ones replace them without range
    // checks, which restore() makes.
    PomodoroState state(PomodoroSettings{});
    state.settings = *settings;  // kept as stored; restoring normalises
    state.phase = *phase;
    state.runState = *runState;
    state.phaseDuration = *phaseDuration;
    state.savedRemaining = *savedRemaining;
    if (*deadline) state.deadline = Date{**deadline};
    state.sessionIndex = *sessionIndex;
    state.cycleLength = *cycleLength;
    state.hasStarted = *hasStarted;
    // One unreadable element or day rejects the record, so a state with only part of its sessions
    // or history is not returned.
    for (const auto& element : *completedJson) {
        const auto index = record::integerValue(element);
        if (!index) return std::nullopt;
        state.completedSessions.insert(*index);
    }
    for (const auto& [key, dayJson] : historyJson->items()) {
        const auto sessions = record::integer(dayJson, "sessions");
        const auto focusSeconds = record::number(dayJson, "focusSeconds");
        if (!sessions || !focusSeconds) return std::nullopt;
        state.history[key] = PomodoroDay{*sessions, *focusSeconds};
    }
    return state;
}

}  // namespace perchlight
