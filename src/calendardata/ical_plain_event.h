#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "calendardata/calendar_records.h"
#include "calendardata/ical_event_reading.h"

namespace perchlight {

// The plainest event files read without libical, the same as
// `readEventOccurrences` reads them through it: libical's parse is much of
// a folder's first read, and most event files hold one event that happens
// once. Plain is: BEGIN:VCALENDAR; lines no reader reads
// (ical_unread_lines.h); at most one VTIMEZONE block whose second line is
// its TZID (its observances are not looked at here: the shared zone of its
// text is, ical_zones.h); one VEVENT holding UID, SUMMARY, LOCATION,
// DESCRIPTION, DTSTART, DTEND or DURATION, TRANSP, STATUS, URL and ORGANIZER
// each at most once, any number of ATTENDEEs, unread lines and alarms
// (which no event reader looks into); END:VCALENDAR; nothing before or after.
// Every line read has only the parameters its reading knows (with plain
// values), texts only the escapes \\ \; \, \n \N, times of a day that exists
// (a date, floating, UTC, or the TZID of the file's block). Anything else,
// including a repeat rule, a second event, a NUL byte, a lone carriage
// return, a line read that is not UTF-8 or a BEGIN or END line not in upper case,
// is left to libical. Pure but for the shared zones; any thread.
std::optional<std::vector<CalendarEvent>> readPlainEvent(std::string_view text, const EventReading& reading);

}  // namespace perchlight
