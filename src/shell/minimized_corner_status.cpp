/*
 * Turns the state of each card into the progress line, tint and spoken sentence of the minimised
 * mark. The builders work from the state handed to them, mostly at a given date, and return a
 * fresh status by value without keeping anything. Media, usage, reminders and calendar fall back
 * to one shared unavailable status when they have nothing to show. MinimizedStatusProviders looks
 * up the function registered for a card and calls it with the date, and the label puts the card's
 * name before the resulting text.
 */
#include "shell/minimized_corner_status.h"

#include <algorithm>
#include <cmath>

#include "calendar/calendar_controller.h"
#include "calendar/calendar_time_texts.h"
#include "reminders/reminder_collection.h"
#include "systemstats/system_stats_records.h"
#include "systemstats/system_stats_texts.h"
#include "timers/countdown_timer_state.h"
#include "timers/pomodoro_state.h"
#include "usage/usage_texts.h"

namespace perchlight {

namespace {

double clampedFraction(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0; }

}  // namespace

RgbaColor markTintColor(MarkTint tint) {
    switch (tint) {
    case MarkTint::pomodoro: return {0.84, 0.18, 0.23, 1};
    case MarkTint::blue: return {0.0, 0.48, 1.0, 1};
    case MarkTint::yellow: return {1.0, 0.8, 0.0, 1};
    case MarkTint::teal: return {0.19, 0.69, 0.78, 1};
    case MarkTint::purple: return {0.69, 0.32, 0.87, 1};
    case MarkTint::red: return {1.0, 0.23, 0.19, 1};
    // These two have no fixed colour here and share the translucent black below. Listing them
    // instead of using a default label lets the compiler warn about a tint that is added but not
    // handled.
    case MarkTint::primary:
    case MarkTint::custom: break;
    }
    return {0, 0, 0, 0.85};
}

// Only the text is set: the hidden line, the primary tint and the absence of ticking come from the
// struct's default values, so changing those changes this status.
MinimizedCornerStatus unavailableMarkStatus(std::string text) {
    MinimizedCornerStatus status;
    status.text = std::move(text);
    return status;
}

std::string unavailableMarkText(CornerApp app) {
    switch (app) {
    case CornerApp::media: return "No media playing.";
    case CornerApp::reminders: return "Reminders unavailable.";
    case CornerApp::aiUsage: return "Current usage unavailable.";
    case CornerApp::agents: return "Agents unavailable.";
    case CornerApp::calendar: return "No upcoming events.";
    // These cards have no sentence of their own and get the general one built from the card's
    // name.
    case CornerApp::pomodoro:
    case CornerApp::systemStats:
    case CornerApp::timer: break;
    }
    return std::string(cornerAppName(app)) + " unavailable.";
}

MinimizedCornerStatus mediaMarkStatus(const std::optional<PlaybackSnapshot>& snapshot, Date date) {
    if (!snapshot) return unavailableMarkStatus(unavailableMarkText(CornerApp::media));
    MinimizedCornerStatus status;
    status.progressHidden = false;
    const auto& duration = snapshot->durationMicros;
    // A missing, infinite, zero or negative duration skips the division and leaves a visible line
    // at 0.
    if (duration && std::isfinite(*duration) && *duration > 0) {
        // The duration is turned from microseconds into seconds: 240,000,000 becomes 240, so a
        // position of 60 gives 0.25.
        status.progress = clampedFraction(snapshot->position(date) / (*duration / 1'000'000));
    }
    // An unknown playing state reads as paused, and then the mark doesn't refresh with the clock.
    const bool playing = snapshot->playing.value_or(false);
    status.text = playing ? "Playing." : "Paused.";
    status.changesWithTime = playing;
    return status;
}

MinimizedCornerStatus pomodoroMarkStatus(const PomodoroState& state, Date date) {
    MinimizedCornerStatus status;
    status.progressHidden = false;
    status.tint = MarkTint::pomodoro;
    const double duration = state.phaseDuration;
    // The line shows time elapsed, not time left: with 375 of 1500 remaining, progress is 1 - 0.25
    // = 0.75.
    if (duration > 0) status.progress = clampedFraction(1 - state.remaining(date) / duration);
    // Truncating keeps 0.999 at 99 percent, so 100 is spoken only when the line is full.
    const int percent = static_cast<int>(std::trunc(status.progress * 100));
    status.text = displayName(state.phase) + ". " + std::to_string(percent) + " percent complete.";
    status.changesWithTime = state.isRunning();
    return status;
}

MinimizedCornerStatus timerMarkStatus(const CountdownTimerState& state, Date date) {
    MinimizedCornerStatus status;
    status.progressHidden = false;
    status.tint = MarkTint::red;
    const double total = state.duration();
    // A total of zero gives an empty line instead of a division by zero.
    status.progress = total > 0 ? clampedFraction(1 - state.remaining(date) / total) : 0;
    status.text = state.countdown(date) + " remaining.";
    status.changesWithTime = state.isRunning();
    return status;
}

MinimizedCornerStatus aiUsageMarkStatus(AIProvider provider, const std::optional<AIUsageSnapshot>& snapshot,
                                        Date date) {
    // A stale reading is treated exactly like a missing one, so old numbers are never shown as
    // current.
    if (!snapshot || snapshot->isStale(date)) return unavailableMarkStatus(unavailableMarkText(CornerApp::aiUsage));
    const auto windows = snapshot->currentWindows(date);
    // A reading that isn't stale may still have no current window, and front() on an empty list is
    // undefined.
    if (windows.empty()) return unavailableMarkStatus(unavailableMarkText(CornerApp::aiUsage));
    const AIUsageWindow& window = windows.front();
    MinimizedCornerStatus status;
    // Only the line is clamped: a use of 120 percent fills it to 1, while the text below is made
    // from the unclamped 120.
    status.progress = clampedFraction(window.usedPercent / 100);
    status.progressHidden = false;
    status.tint = MarkTint::blue;
    status.text =
        providerName(provider) + ". " + window.title + ", " + usedPercentText(window.usedPercent) + " percent used.";
    // The reading goes stale and its windows reset with the clock alone.
    status.changesWithTime = true;
    return status;
}

MinimizedCornerStatus remindersMarkStatus(ReminderAuthorization authorization, const ReminderCollection& collection,
                                          const std::optional<std::string>& errorMessage) {
    const ReminderList* list = collection.selected();
    // Any one of these is enough, so an error hides the progress even when a list is selected and
    // access is granted.
    if (authorization != ReminderAuthorization::authorized || !list || errorMessage)
        return unavailableMarkStatus(unavailableMarkText(CornerApp::reminders));
    MinimizedCornerStatus status;
    status.progress = clampedFraction(collection.progress());
    status.progressHidden = false;
    status.tint = MarkTint::custom;
    status.customTint = {list->color.red, list->color.green, list->color.blue, 1};
    status.text = list->title + ". " + std::to_string(collection.completedCount()) + " of " +
                  std::to_string(collection.totalCount()) + " complete.";
    return status;
}

MinimizedCornerStatus systemStatsMarkStatus(const SystemStatsSettings& settings, const SystemStatsSnapshot& snapshot) {
    const auto metrics = settings.orderedMetrics();
    // With no metric in the settings the mark falls back to the processor; otherwise the first in
    // order is shown.
    const SystemMetric metric = metrics.empty() ? SystemMetric::cpu : metrics.front();
    MinimizedCornerStatus status;
    status.tint = MarkTint::teal;
    // Without a fraction the line stays hidden, but the teal tint and the detail text are still
    // set, unlike in the unavailable status.
    if (const auto fraction = systemStatsFraction(metric, snapshot)) {
        status.progress = clampedFraction(*fraction);
        status.progressHidden = false;
    }
    status.text = systemStatsDetailText(metric, snapshot);
    return status;
}

std::string minimizedCornerLabel(CornerApp app, const MinimizedCornerStatus& status) {
    return std::string(cornerAppName(app)) + ". " + status.text;
}

std::string minimizedCornerHint(bool minimizeWhenIdle) {
    return minimizeWhenIdle ? "Hover over the corner to expand." : "Drag away from the corner or click to expand.";
}

MinimizedCornerStatus calendarMarkStatus(const CalendarController& calendar) {
    const CalendarEvent* event = calendar.agenda().selected();
    if (!event) return unavailableMarkStatus(unavailableMarkText(CornerApp::calendar));
    // The relative time uses the controller's own presentation date; this builder takes no date
    // from its caller.
    const Date now = calendar.presentationDate();
    MinimizedCornerStatus status;
    const auto fraction = calendar.dayTimeline(std::nullopt).nowFraction;
    status.progress = fraction.value_or(0);
    // When now has no place in the strip only the line goes; the event's title and relative time
    // remain. The 0 above is just a filler for the hidden line.
    status.progressHidden = !fraction;
    status.tint = MarkTint::purple;
    status.text = event->title + ". " +
                  CalendarTimeTexts::current(calendar.currentCalendar()).relativeTimeText(*event, now) + ".";
    status.changesWithTime = true;
    return status;
}

MinimizedCornerStatus MinimizedStatusProviders::status(CornerApp app, Date date) const {
    const auto found = providers_.find(app);
    // An entry may hold an empty function, for which has() still answers true. It is treated like
    // a missing entry, because calling it would throw.
    if (found == providers_.end() || !found->second) return unavailableMarkStatus(unavailableMarkText(app));
    return found->second(date);
}

}  // namespace perchlight
