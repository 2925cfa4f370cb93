#pragma once

#include <string>

#include "calendardata/reminder_records.h"
#include "core/date.h"

namespace perchlight {

class DateTimeTexts;

// The due line of a reminder row: "Today", "Tomorrow" or the abbreviated
// month and day (with the year when it is not this year's), then " · " and
// the short time unless the due is all-day. In the texts' locale and zone.
std::string reminderDueText(const ReminderDue& due, Date now, const DateTimeTexts& texts);

// A row's second line: the due line, drawn in the warning colour once the
// due has passed (an all-day due only once its day has ended); without a
// due, "Added " and the creation date, else "No due date".
struct ReminderDetailLine {
    std::string text;
    bool isOverdue = false;
    friend bool operator==(const ReminderDetailLine&, const ReminderDetailLine&) = default;
};
ReminderDetailLine reminderDetailLine(const ReminderItem& item, Date now, const DateTimeTexts& texts);

// The row's help: the title, then "\nDue " and the complete due date (with
// the short time unless all-day), or "\nCreated " and the creation date and
// time, or "\nNo due date".
std::string reminderHelpText(const ReminderItem& item, const DateTimeTexts& texts);

}  // namespace perchlight
