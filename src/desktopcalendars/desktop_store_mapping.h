#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <libical/ical.h>

#include "calendardata/calendar_records.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/libical_lock.h"
#include "calendardata/reminder_records.h"

namespace perchlight {

// One task list or calendar of the desktop store's source registry.
struct DesktopSource {
    std::string uid;
    std::string title;
    std::string color;  // the source's colour as it gives it ("#rrggbb"), may be empty
    std::string account;  // the parent collection's name; empty outside one
    bool isWritable = true;

    friend bool operator==(const DesktopSource&, const DesktopSource&) = default;
};

// A reminder's id: its list's source uid, "/", the to-do's uid. Source uids
// never hold a "/", item uids may.
std::string desktopReminderID(const std::string& sourceUID, const std::string& itemUID);
std::optional<std::pair<std::string, std::string>> splitDesktopReminderID(const std::string& id);

ReminderList desktopReminderList(const DesktopSource& source);
// A calendar outside any account is "On This Computer", as in the folder.
CalendarSource desktopCalendarSource(const DesktopSource& source);
// By account, title and id, in code-point order of the composed texts.
void sortCalendarSources(std::vector<CalendarSource>& sources);

// A to-do as the store holds it, given as the text of a calendar with its
// zones (cancelled ones are marked, not dropped).
std::optional<ParsedTodo> desktopTodo(const std::string& calendarText, const std::string& sourceUID,
                                      const std::string& localZone);

// The store's own zone of a TZID; none when it has no such zone.
using DesktopZoneLookup = std::function<icaltimezone*(const char* tzid)>;

// A property's time in the store's zone of its TZID (else libical's own);
// dates, zoned and UTC times as they are. Callers hold the libical lock.
icaltimetype desktopZonedTime(const LibicalLocked& held, icalproperty* property, icaltimetype time,
                              const DesktopZoneLookup& zones);

// One occurrence as the store generated it: the component carries the
// occurrence's DTSTART, DTEND and (for a repeating event) RECURRENCE-ID.
struct DesktopInstance {
    icalcomponent* event = nullptr;
    icaltimetype start{};
    icaltimetype end{};
};

// The occurrence as the calendar's record, with the folder store's id rule
// (calendar | uid | occurrence start) and fields; none without a start, or
// when it ends before it starts. Callers hold the libical lock.
std::optional<CalendarEvent> desktopEvent(const LibicalLocked& held, const DesktopInstance& instance,
                                          const EventReading& reading, const DesktopZoneLookup& zones);

}  // namespace perchlight
