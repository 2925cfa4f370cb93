#pragma once

#include <vector>

#include "calendardata/reminder_records.h"
#include "smartfocus/smart_focus_scheduled_events.h"

namespace perchlight {

// What Smart Focus reads of the reminders: every reminder of every list with
// its due, and whether access holds.
std::vector<SmartFocusReminder> smartFocusReminders(const std::vector<ReminderItem>& items);
void readReminders(SmartFocusScheduledSources& sources, ReminderAuthorization authorization,
                   const std::vector<ReminderItem>& items);

}  // namespace perchlight
