/*
 * Short builders for reminder records, so that tests spell out only the values they care about.
 */
#pragma once

#include <optional>
#include <string>

#include "calendardata/reminder_records.h"

namespace reminders_test {

using namespace perchlight;

// Puts the same moment in both date fields and false in the flag between them: timedDue(60) holds
// Date{60} twice.
inline ReminderDue timedDue(double seconds) { return ReminderDue{Date{seconds}, false, Date{seconds}}; }

inline ReminderList list(const std::string& id, const std::string& title, bool writable = true) {
    return ReminderList::make(id, title, ReminderColor::fallback(), writable);
}

// Without the optional arguments the item has no due date, no creation date and is not completed.
inline ReminderItem item(const std::string& id, const std::string& listID, const std::string& title = "Task",
                         std::optional<ReminderDue> due = std::nullopt, std::optional<double> created = std::nullopt,
                         bool completed = false) {
    std::optional<Date> createdAt;
    // Wraps the number only when one was given, so a creation time of 0 stays distinct from none.
    if (created) createdAt = Date{*created};
    return ReminderItem::make(id, listID, title, due, completed, std::nullopt, createdAt);
}

}  // namespace reminders_test
