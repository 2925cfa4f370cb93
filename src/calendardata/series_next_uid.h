#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendardata/reminder_records.h"
#include "core/date.h"

namespace perchlight {

// The occurrence a repeating to-do file stands for, as the file writes it:
// its first to-do's RECURRENCE-ID, else DUE, else DTSTART (the TZID and the
// value as written, the name in upper case), or "none" for a series without
// dates. Empty when the to-do does not repeat (no RRULE or RDATE), or the
// file holds none. The same text in any local zone. Pure; any thread.
std::string seriesOccurrenceText(std::string_view text);

// The UID of the copy that carries a repeating to-do on past one completed
// occurrence, worked out from the series' UID and that occurrence as the
// file writes it (seriesOccurrenceText) alone: a completion cut off between
// its steps and tried again, in whatever zone, finds the copy it made before
// and keeps it instead of adding a second one, and a read can tell an
// original still open beside its own next copy. A name-based UUID (SHA-1,
// version 5 layout), upper-case like the app's random ones. Any thread.
std::string seriesNextUID(const std::string& seriesUID, const std::string& occurrenceText);

// The UID earlier versions gave that copy, from the occurrence's due moment
// as the local zone placed it (none for a series without a due): a copy
// they left is still found while the zone is the one it was made in.
std::string seriesNextUIDOfDue(const std::string& seriesUID, std::optional<Date> due);

// Every UID the next copy of an open repeating to-do may have, the current
// form first; none when it does not repeat.
std::vector<std::string> seriesNextUIDs(const std::string& seriesUID, const std::string& occurrenceText,
                                        std::optional<Date> due);

// Whether a name could be that of such a copy's file ("<UUID>.ics", the
// version 5 layout): a folder without any holds no completion cut off.
bool mayNameSeriesCopy(std::string_view fileName);

// A completion cut off between making the next copy and completing the
// original leaves the original open beside the copy: every later date in
// both. The original shows alone (completing it again keeps the copy), so a
// list never shows the series twice. `nextUIDs` holds each item's UID and
// the UIDs its next copy may have (seriesNextUIDs).
void dropInterruptedSeriesCopies(std::vector<ReminderItem>& items, const std::vector<std::string>& uids,
                                 const std::vector<std::vector<std::string>>& nextUIDs);

}  // namespace perchlight
