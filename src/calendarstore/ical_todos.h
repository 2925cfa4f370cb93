#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "reminders/reminder_records.h"

namespace perchlight {

// libical keeps global state (its zone cache, its error flag): every call
// into it holds this one lock.
std::mutex& libicalLock();

// The to-do of one iCalendar file, as the Reminders feature reads it.
struct ParsedTodo {
    std::string uid;
    ReminderItem item;
    bool isCancelled = false;
};

// The first VTODO of a file; none for a file that does not parse or holds
// no to-do. Floating and unknown zones read as `localZone`; a missing
// LAST-MODIFIED and DTSTAMP leave `fileModified` as the modification date.
std::optional<ParsedTodo> parseTodo(const std::string& text, const std::string& id, const std::string& listID,
                                    const std::string& localZone, std::optional<Date> fileModified);

// Whether the file holds a VTODO / a VEVENT (what kind of collection it is in).
struct ICalendarContents {
    bool todo = false;
    bool event = false;
};
ICalendarContents icalendarContents(const std::string& text);

// The file with its to-do completed at `now`: STATUS, COMPLETED,
// PERCENT-COMPLETE, LAST-MODIFIED and DTSTAMP set, every other property kept
// but RRULE: a completed to-do ends its own series, which goes on in the copy
// that `nextTodoInSeriesText` makes.
std::optional<std::string> completedTodoText(const std::string& text, Date now);

// For a recurring to-do, the next one of its series as todoman makes it when
// one is done: a copy under a new UID whose DUE and DTSTART move to their next
// occurrence, keeping the RRULE and every other property; none for a to-do
// that does not recur, has neither DUE nor DTSTART, or whose series has ended.
std::optional<std::string> nextTodoInSeriesText(const std::string& text, const std::string& uid, Date now);

// A new file for a draft: DUE and DTSTART are a date for an all-day due,
// else the local time with its TZID and the zone's VTIMEZONE.
std::string newTodoText(const ReminderDraft& draft, const std::string& uid, Date now, const std::string& localZone);

}  // namespace perchlight
