#pragma once

#include <optional>
#include <string>

#include "core/date.h"

namespace perchlight {

// What completing a to-do writes: its own file, and for a recurring one the
// next of its series as a new file.
struct TodoCompletionTexts {
    std::string completed;
    std::optional<std::string> next;
};

// The file's to-do (the one the reader shows) completed at `now`, as an edit
// of its own lines: STATUS, COMPLETED, PERCENT-COMPLETE, LAST-MODIFIED,
// DTSTAMP and SEQUENCE are replaced where present and added where not; a
// recurring to-do hands its RRULE on to the next of its series, a copy of it
// under `nextUID` with DUE and DTSTART moved in their own form, as todoman
// makes it. Every other byte stays as written: unknown and X- properties,
// values no library reads, folding, line endings, alarms and other
// components. None when the file cannot be edited safely: it holds a NUL,
// its blocks do not pair up or nest too deep, its root is neither a
// VCALENDAR nor a VTODO, its rule cannot be read, or an edited text does not
// read back as the same to-do (same UID and summary) with the change made.
std::optional<TodoCompletionTexts> completedTodoTexts(const std::string& text, Date now, const std::string& nextUID);

}  // namespace perchlight
