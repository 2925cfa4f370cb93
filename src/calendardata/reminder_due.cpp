/*
 * Turns a reminder's date parts, or an instant, into a due with a date, an all-day mark and a date
 * to sort by. The instant path breaks its date into parts in a zone and hands them to the parts
 * path, so validation and the sorting rule live in one place. Parts that name no real day or time,
 * and dates that are not finite, give none.
 */
#include <cmath>

#include "calendardata/day_calendar.h"
#include "calendardata/reminder_records.h"

namespace perchlight {

namespace {

// A zone by its IANA name; an unknown name reads as the zone in force.
DayCalendar calendarNamed(const std::string& name) {
    DayCalendar calendar = DayCalendar::inZone(name);
    return calendar.isKnownZone() ? calendar : DayCalendar::system();
}

bool isRealDay(const CivilDay& day) {
    // The day has no upper bound here: the check counts on `addingDays` giving back a different
    // date for one past its month's end.
    return day.month >= 1 && day.month <= 12 && day.day >= 1 && addingDays(day, 0) == day;
}

}  // namespace

std::optional<ReminderDue> ReminderDue::fromComponents(const ReminderDateComponents& components,
                                                       const std::string& timeZone) {
    if (!components.year || !components.month || !components.day) return std::nullopt;
    DayCalendar calendar = calendarNamed(timeZone);
    if (components.timeZone) {
        const DayCalendar own = DayCalendar::inZone(*components.timeZone);
        // The parts' own zone wins over the caller's, unless its name is unknown.
        if (own.isKnownZone()) calendar = own;
    }
    const CivilDay day{*components.year, *components.month, *components.day};
    if (!isRealDay(day)) return std::nullopt;

    // One time part is enough to make the due timed, and missing ones read as zero: minute 30
    // alone means 00:30.
    const bool allDay = !components.hour && !components.minute && !components.second;
    if (allDay) {
        // A skipped midnight starts the day at the first time that exists.
        const Date date = calendar.startOfDay(day);
        if (!std::isfinite(date.sinceReference)) return std::nullopt;
        const Date next = calendar.startOfDay(addingDays(day, 1));
        // Sorts an all-day due just short of the next day's start, after the day's timed dues in
        // time. Without a finite next day it sorts by its own start.
        const Date sortDate = std::isfinite(next.sinceReference) ? next.adding(-0.001) : date;
        return ReminderDue{date, true, sortDate};
    }
    const int hour = components.hour.value_or(0);
    const int minute = components.minute.value_or(0);
    const int second = components.second.value_or(0);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    const Date date = calendar.instantOf(day, hour * 3600.0 + minute * 60.0 + second);
    if (!std::isfinite(date.sinceReference)) return std::nullopt;
    return ReminderDue{date, false, date};
}

std::optional<ReminderDue> ReminderDue::fromDate(Date date, bool includesTime, const std::string& timeZone) {
    if (!std::isfinite(date.sinceReference)) return std::nullopt;
    const DayCalendar calendar = calendarNamed(timeZone);
    const CivilDay day = calendar.civilDay(date);
    ReminderDateComponents components;
    components.year = static_cast<int>(day.year);
    components.month = day.month;
    components.day = day.day;
    if (includesTime) {
        // Seconds are dropped, not rounded: 63059 seconds into the day gives minute 1050, which is
        // 17:30.
        const int minutes = static_cast<int>(std::floor(calendar.secondsIntoDay(date) / 60));
        components.hour = minutes / 60;
        components.minute = minutes % 60;
    }
    components.timeZone = calendar.zoneId();
    return fromComponents(components, timeZone);
}

}  // namespace perchlight
