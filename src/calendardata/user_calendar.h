#pragma once

#include <string>

#include "calendardata/day_calendar.h"
#include "core/calendar_settings.h"
#include "core/date.h"

namespace perchlight {

// The user's calendar for day boundaries: the Gregorian calendar in one time
// zone, over the app's one day calendar (ICU's zone rules). A day runs from the first instant of its civil date to the
// first instant of the next civil date, so a day when the clocks change has
// 23 or 25 hours, and where a zone skips midnight the day begins when the
// clocks jump (America/Santiago on 8 September 2024 begins at 01:00).
// A cheap value to copy; the zone inside is shared and only read, so copies
// may be used on any thread.
class UserCalendar {
public:
    // An unknown zone identifier reads as UTC.
    explicit UserCalendar(const std::string& zoneID);
    // The zone in force (TZ, else the host's), read anew (after a zone change too).
    static UserCalendar current();

    const std::string& zoneID() const { return zoneID_; }

    Date startOfDay(Date date) const;
    // The start of the civil day `days` after the day of `date`.
    Date startOfDay(Date date, int days) const;
    bool isSameDay(Date first, Date second) const;
    // Civil days from the day of `from` to the day of `to`.
    int daysBetween(Date from, Date to) const;
    // The whole day that contains `date`.
    DateInterval day(Date date) const { return {startOfDay(date), startOfDay(date, 1)}; }

    friend bool operator==(const UserCalendar& a, const UserCalendar& b) { return a.zoneID_ == b.zoneID_; }

private:
    std::string zoneID_;
    DayCalendar days_;
};

// The agenda's reach: from the start of the day of `at` to the start of the
// day `lookAhead` days later.
DateInterval interval(const CalendarSettings& settings, Date at, const UserCalendar& calendar);

}  // namespace perchlight
