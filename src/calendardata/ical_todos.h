#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendardata/ical_event_bounds.h"
#include "calendardata/reminder_records.h"

namespace perchlight {

// The to-do of one iCalendar file, as the Reminders feature reads it.
struct ParsedTodo {
    std::string uid;
    ReminderItem item;
    bool isCancelled = false;
    // An open repeating to-do's: the UIDs the copy its completion makes may
    // have (series_next_uid.h), where its reader works them out.
    std::vector<std::string> nextUIDs;
    friend bool operator==(const ParsedTodo&, const ParsedTodo&) = default;
};

// The first VTODO of a file; none for a file that does not parse or holds
// no to-do. Floating and unknown zones read as `localZone`; a missing
// LAST-MODIFIED and DTSTAMP leave `fileModified` as the modification date.
std::optional<ParsedTodo> parseTodo(const std::string& text, const std::string& id, const std::string& listID,
                                    const std::string& localZone, std::optional<Date> fileModified);

// Whether the file holds a VTODO / a VEVENT (what kind of collection it is
// in), from its BEGIN lines: a file with no VTODO line holds no to-do, so
// it need not be parsed for one. In the same pass, where its events lie
// when that is certain (see IcalEventBounds): a file of events elsewhere
// need not be parsed for the days read.
struct ICalendarContents {
    bool todo = false;
    bool event = false;
    std::optional<IcalEventBounds> eventBounds;
};
ICalendarContents icalendarContents(std::string_view text);

// A new file for a draft (takes the libical lock: callers hold none): DUE (and no DTSTART) is a date for an all-day due
// (its day in `localZone`), else the moment in UTC, as todoman writes it.
std::string newTodoText(const ReminderDraft& draft, const std::string& uid, Date now, const std::string& localZone);

}  // namespace perchlight
