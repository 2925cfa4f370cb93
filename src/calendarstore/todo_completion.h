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
// DTSTAMP and SEQUENCE are replaced where present and added where not, in
// the to-do and in the override (RECURRENCE-ID) of the occurrence completed.
// A repeating to-do hands the rest of its series on to a copy under
// `nextUID`: its next occurrence after the completed one, counted from
// DTSTART (or DUE alone) with RDATE, EXDATE, COUNT and UNTIL applied, with
// DUE and DTSTART moved there in their own written form, a COUNT less those
// used, the RDATEs still ahead and the overrides of later occurrences (which
// leave the completed file); none when no occurrence is left. A series
// without dates goes on without dates, as todoman's copy does. Every other
// byte stays as written: unknown and X- properties, values no library reads,
// folding, line endings, alarms and other components. None when the file
// cannot be edited safely: it holds a NUL, its blocks do not pair up or
// nest too deep, its root is neither a VCALENDAR nor a VTODO, its rule
// cannot be read, the copy would not repeat as the rest of the series does,
// or an edited text does not read back as the same to-do (same UID and
// summary) with the change made. Any thread; holds `libicalLock()` for
// bounded work (recurrence_guard.h).
std::optional<TodoCompletionTexts> completedTodoTexts(const std::string& text, Date now, const std::string& nextUID);

}  // namespace perchlight
