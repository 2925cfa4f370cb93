/*
 * Words a reminder's due date for its row and its help, with the current time passed in by the
 * caller. The row line and the help take the same path: the due date if there is one, else the
 * creation date, else a fixed sentence.
 */
#include "reminders/reminder_due_texts.h"

#include "calendardata/date_time_texts.h"
#include "calendardata/day_calendar.h"

namespace perchlight {

std::string reminderDueText(const ReminderDue& due, Date now, const DateTimeTexts& texts) {
    const UserCalendar& calendar = texts.calendar();
    std::string text;
    if (calendar.isSameDay(due.date, now)) {
        text = "Today";
    } else if (calendar.daysBetween(now, due.date) == 1) {
        text = "Tomorrow";
    } else {
        // Past days, yesterday included, are written as dates too. Years are compared in the
        // calendar's zone because one instant can lie in two years: 23:30 on 31 December in one
        // zone is already 1 January further east.
        const DayCalendar days = DayCalendar::inZone(calendar.zoneID());
        const bool sameYear = days.civilDay(due.date).year == days.civilDay(now).year;
        text = sameYear ? texts.monthDayText(due.date) : texts.monthDayYearText(due.date);
    }
    if (!due.isAllDay) text += " \u00B7 " + texts.shortTimeText(due.date);
    return text;
}

ReminderDetailLine reminderDetailLine(const ReminderItem& item, Date now, const DateTimeTexts& texts) {
    // Only a due can make the line overdue; the other two results pass false.
    if (item.due) return {reminderDueText(*item.due, now, texts), item.due->isOverdue(now)};
    if (item.createdAt) return {"Added " + texts.abbreviatedDateText(*item.createdAt), false};
    return {"No due date", false};
}

std::string reminderHelpText(const ReminderItem& item, const DateTimeTexts& texts) {
    if (item.due) {
        const Date date = item.due->date;
        return item.title + "\nDue " + (item.due->isAllDay ? texts.fullDateText(date) : texts.fullDateTimeText(date));
    }
    if (item.createdAt) return item.title + "\nCreated " + texts.fullDateTimeText(*item.createdAt);
    return item.title + "\nNo due date";
}

}  // namespace perchlight
