/*
 * Copies reminder records into the form the schedule derivation reads. readReminders sets the
 * access flag and the list together, so the list is filled only while the flag is true.
 */
#include "smartfocus/smart_focus_reminders.h"

namespace perchlight {

std::vector<SmartFocusReminder> smartFocusReminders(const std::vector<ReminderItem>& items) {
    std::vector<SmartFocusReminder> reminders;
    reminders.reserve(items.size());
    for (const ReminderItem& item : items) {
        // A reminder without a due keeps these defaults, and deriveReminderEvents passes over it.
        SmartFocusReminder reminder{item.id, item.title, item.isCompleted, std::nullopt, false};
        if (item.due) {
            reminder.dueDate = item.due->date;
            reminder.dueIsAllDay = item.due->isAllDay;
        }
        reminders.push_back(std::move(reminder));
    }
    return reminders;
}

void readReminders(SmartFocusScheduledSources& sources, ReminderAuthorization authorization,
                   const std::vector<ReminderItem>& items) {
    sources.remindersAuthorized = authorization == ReminderAuthorization::authorized;
    // Without access the list is replaced by an empty one, so reminders from an earlier read do
    // not linger.
    sources.reminders = sources.remindersAuthorized ? smartFocusReminders(items) : std::vector<SmartFocusReminder>{};
}

}  // namespace perchlight
