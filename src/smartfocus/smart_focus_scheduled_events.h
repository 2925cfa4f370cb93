#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendardata/calendar_records.h"
#include "core/corner_app.h"
#include "core/date.h"
#include "core/smart_focus_settings.h"
#include "core/uuid.h"
#include "smartfocus/smart_focus_event.h"
#include "smartfocus/smart_focus_receipts.h"

namespace perchlight {

// The timed events (countdown, calendar, reminders) are derived afresh from
// the sources' state at each refresh. Their moments are wall-clock dates; an
// event made at uptime `now` and wall date `wall` lives until a moment T for
// T - wall seconds.

// The fields of the countdown timer's state that Smart Focus reads.
struct SmartFocusCountdown {
    enum class RunState { ready, running, paused, completed };
    RunState runState = RunState::ready;
    std::optional<Date> deadline;
    std::optional<Date> completedAt;
    std::optional<int> warningMinutes;
    std::optional<Uuid> activityID;  // one per run of the countdown
};

// The fields of one reminder that Smart Focus reads.
struct SmartFocusReminder {
    std::string id;
    std::string title;
    bool isCompleted = false;
    std::optional<Date> dueDate;
    bool dueIsAllDay = false;
};

// What one refresh found: the current timed events and the earliest future
// moment at which one of them begins or changes.
struct SmartFocusSchedule {
    std::vector<SmartFocusEvent> events;
    std::optional<Date> boundary;

    // Keeps the earliest moment that is after `wall`.
    void noteBoundary(Date moment, Date wall);
};

// The countdown's key: its run's UUID, else the seconds since 1970 of its
// completion, else of its deadline, else of the distant past.
std::string countdownKey(const SmartFocusCountdown& countdown);

// "calendar:<external id or id>:<occurrence start>:<start>" (seconds since 1970).
std::string calendarOccurrenceKey(const CalendarEvent& event);
std::string calendarSoonID(const CalendarEvent& event);
std::string calendarNowID(const CalendarEvent& event);

void deriveCountdownEvents(SmartFocusSchedule& schedule, const SmartFocusCountdown& countdown, Date wall, double now,
                           const SmartFocusReceipts& receipts);
void deriveCalendarEvents(SmartFocusSchedule& schedule, const CalendarEventList& events,
                          const std::set<std::string>& calendarIDs, Date wall, double now,
                          const SmartFocusReceipts& receipts);
void deriveReminderEvents(SmartFocusSchedule& schedule, const std::vector<SmartFocusReminder>& reminders, Date wall,
                          double now);

// Everything a refresh reads of the three timed sources.
struct SmartFocusScheduledSources {
    SmartFocusCountdown countdown;
    bool calendarAuthorized = false;
    CalendarEventList calendarEvents;
    std::set<std::string> calendarIDs;  // the calendars the user chose
    bool remindersAuthorized = false;
    std::vector<SmartFocusReminder> reminders;
};

// The whole refresh: nothing while Smart Focus is off; each source only while
// its card is enabled, in peek mode and (calendar, reminders) authorised.
SmartFocusSchedule deriveScheduledEvents(const SmartFocusScheduledSources& sources, const SmartFocusSettings& settings,
                                         const std::set<CornerApp>& enabledApps, Date wall, double now,
                                         const SmartFocusReceipts& receipts);

}  // namespace perchlight
