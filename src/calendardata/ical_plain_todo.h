#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

#include "calendardata/ical_todos.h"

namespace perchlight {

// "20260325", "20260325T170000" or "20260325T170000Z" as libical reads it,
// for days that exist and times of the clock; none for anything else.
std::optional<icaltimetype> icalPlainTime(std::string_view value, bool isDate, bool isUtc);

// The plainest to-do files read without libical, the same as `parseTodo`
// reads them through it: libical's parse is most of a folder's first read,
// and most to-do files are a VCALENDAR holding one VTODO of a few lines.
// Plain is: BEGIN:VCALENDAR, lines no reader reads (ical_unread_lines.h),
// BEGIN:VTODO, each of UID, SUMMARY, STATUS, COMPLETED, LAST-MODIFIED,
// DTSTAMP, CREATED and DUE at most once, unfolded and without parameters
// (DUE;VALUE=DATE aside), with plain values (texts without escapes, commas,
// semicolons, quotes or blanks at either end; a known status; UTC times, a
// floating or UTC due, a due date, or a due with the TZID of the file's
// zone block), the unread lines, END:VTODO, END:VCALENDAR, in upper case,
// with nothing before or after. One VTIMEZONE block may come before the
// VTODO: its TZID the line after its BEGIN, unfolded, and its zone read as
// every file sharing the block reads it (ical_zones.h). Anything else,
// including an alarm, a fold in a line read, a NUL byte or a lone carriage
// return, is left to libical. Pure but for the shared zones; any thread.
std::optional<ParsedTodo> readPlainTodo(std::string_view text, const std::string& id, const std::string& listID,
                                        const std::string& localZone, std::optional<Date> fileModified);

}  // namespace perchlight
