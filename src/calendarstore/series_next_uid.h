#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "reminders/reminder_records.h"

namespace perchlight {

// The UID of the copy that carries a repeating to-do on past one completed
// occurrence, worked out from the series' UID and that occurrence (its due
// moment; none for a series without dates) alone: a completion cut off
// between its steps and tried again finds the copy it made before and
// replaces it instead of adding a second one, and a read can tell an
// original still open beside its own next copy. A name-based UUID (SHA-1,
// version 5 layout), upper-case like the app's random ones. Any thread.
std::string seriesNextUID(const std::string& seriesUID, std::optional<Date> occurrence);

// A completion cut off between making the next copy and completing the
// original leaves the original open beside the copy: every later date in
// both. The original shows alone (completing it again replaces the copy),
// so a list never shows the series twice. `uids` holds each item's UID.
void dropInterruptedSeriesCopies(std::vector<ReminderItem>& items, const std::vector<std::string>& uids);

}  // namespace perchlight
