#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/corner_app.h"
#include "core/date.h"
#include "core/playback_snapshot.h"
#include "core/player_background_layers.h"
#include "core/system_stats_settings.h"
#include "usage/usage_records.h"

namespace perchlight {

struct PomodoroState;
struct CountdownTimerState;
struct SystemStatsSnapshot;
class CalendarController;
class ReminderCollection;
enum class ReminderAuthorization;

// The colours of the minimised mark. `primary` is the label colour of the
// scheme; the others are fixed.
enum class MarkTint { primary, pomodoro, blue, yellow, teal, purple, red, custom };

// What the minimised mark shows of a card at one moment.
struct MinimizedCornerStatus {
    double progress = 0;  // 0 … 1 along the inner edge
    bool progressHidden = true;  // no progress line at all
    MarkTint tint = MarkTint::primary;
    RgbaColor customTint;  // when `tint` is custom (a reminder list's colour)
    bool dashes = false;  // the whole edge dashed instead of a progress line
    std::string text;  // the spoken state
    // Whether the status moves on with the clock alone; the mark refreshes
    // every second only then.
    bool changesWithTime = false;

    friend bool operator==(const MinimizedCornerStatus&, const MinimizedCornerStatus&) = default;
};

// The fixed mark colours (sRGB); `primary` and `custom` are resolved by the view.
RgbaColor markTintColor(MarkTint tint);

// A card whose state can't be read: no line, the primary colour, one sentence.
MinimizedCornerStatus unavailableMarkStatus(std::string text);
// The unavailable sentence of each card.
std::string unavailableMarkText(CornerApp app);

MinimizedCornerStatus mediaMarkStatus(const std::optional<PlaybackSnapshot>& snapshot, Date date);
MinimizedCornerStatus pomodoroMarkStatus(const PomodoroState& state, Date date);
// `date` is the countdown service's own date.
MinimizedCornerStatus timerMarkStatus(const CountdownTimerState& state, Date date);
// The shown provider's first current window, from a reading at most 900
// seconds old at `date`.
MinimizedCornerStatus aiUsageMarkStatus(AIProvider provider, const std::optional<AIUsageSnapshot>& snapshot, Date date);
// The selected event: where now falls in its strip, its title and how soon.
MinimizedCornerStatus calendarMarkStatus(const CalendarController& calendar);
// The selected list's progress in its own colour, while access holds and no
// error shows.
MinimizedCornerStatus remindersMarkStatus(ReminderAuthorization authorization, const ReminderCollection& collection,
                                          const std::optional<std::string>& errorMessage);
MinimizedCornerStatus systemStatsMarkStatus(const SystemStatsSettings& settings, const SystemStatsSnapshot& snapshot);

// The mark's accessibility label and hint.
std::string minimizedCornerLabel(CornerApp app, const MinimizedCornerStatus& status);
std::string minimizedCornerHint(bool minimizeWhenIdle);

// Where a card's mark status comes from. The shell registers the cards whose
// services exist; a feature adds its own with one call. A card without an
// entry reads as unavailable.
class MinimizedStatusProviders {
public:
    using Provider = std::function<MinimizedCornerStatus(Date)>;
    void set(CornerApp app, Provider provider) { providers_[app] = std::move(provider); }
    bool has(CornerApp app) const { return providers_.count(app) != 0; }
    MinimizedCornerStatus status(CornerApp app, Date date) const;

private:
    std::map<CornerApp, Provider> providers_;
};

}  // namespace perchlight
