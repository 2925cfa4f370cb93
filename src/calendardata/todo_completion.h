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

// Why a completion writes nothing.
enum class TodoCompletionRefusal {
    unsafeEdit,  // the file cannot be edited safely (trying again may help once it changed)
    unknownRepeat,  // its repeat rule cannot be read, or its next date worked out, here (no try will help)
};

struct TodoCompletion {
    std::optional<TodoCompletionTexts> texts;  // none when refused
    TodoCompletionRefusal refusal = TodoCompletionRefusal::unsafeEdit;  // why, when refused
};

// The file's to-do (the one the reader shows) completed at `now`, as an edit
// of its own lines: STATUS, COMPLETED, PERCENT-COMPLETE, LAST-MODIFIED,
// DTSTAMP and SEQUENCE are replaced where present and added where not, in
// the to-do and in the override (RECURRENCE-ID) of the occurrence completed.
// A repeating to-do (RRULEs, RDATEs, or both) hands the rest of its
// recurrence set (DTSTART, or DUE alone; each rule's dates within its COUNT
// and UNTIL; the RDATEs, each on its own TZID's clock; less the EXDATEs) on
// to a copy under `nextUID`, due at the set's next date after the completed
// one, whether a rule or an RDATE gives it; none when no date is left. A
// rule that can never match gives none and is left out of the copy. Each
// date stands in one file only: the completed file keeps the completed date
// and the RDATEs before it (no rule or EXDATE); the copy every later one:
// DUE and DTSTART moved in their own written form, each rule's COUNT less
// its own dates used (RDATEs use none), the RDATEs still ahead, the EXDATEs
// and the overrides of later occurrences (which leave the completed file).
// A rule that does not give the copy's first date (an RDATE's or another
// rule's) writes out the days and times it took from DTSTART and turns a
// COUNT into the UNTIL of its last date (readers differ on whether such a
// DTSTART counts); when no rule gives it, the copy keeps that RDATE
// (libical leaves such a DTSTART out). A rule that moves missing days
// (SKIP) writes out its month and day too, in its own calendar. A series
// without dates goes on without dates, as todoman's copy does. A leading
// UTF-8 byte-order mark stays as it stands. Every other byte stays as
// written: unknown and X- properties, values no library reads, folding,
// line endings, alarms and other components. Refused as `unsafeEdit` when
// the file holds a NUL, its blocks do not pair up or nest too deep, its
// root is neither a VCALENDAR nor a VTODO, or an edited text does not read
// back as the same to-do (same UID and summary) with the change made; as
// `unknownRepeat` when a rule cannot be read, is in a calendar not stepped
// here, cannot be stepped within its budget, stops before its next date
// (past libical's last year), when it has more than two rules or two
// without dates, or when the copy would not repeat as the rest of the
// series does (an interval counted from a DTSTART the copy cannot keep).
// Any thread; takes the libical lock for bounded work (recurrence_guard.h):
// callers hold none.
TodoCompletion completedTodoTexts(const std::string& text, Date now, const std::string& nextUID);

}  // namespace perchlight
