#pragma once

#include <functional>
#include <string>

#include "core/date.h"

namespace perchlight {

// The civil day of an instant: always the Gregorian calendar, read in a time
// zone given as its offset from UTC at that instant. Day keys built from it
// sort as text in chronological order whatever calendar system the user has
// chosen for display.
struct DayCalendar {
    // Seconds east of UTC in force at the instant (daylight saving included).
    std::function<long long(Date)> utcOffsetSeconds;

    static DayCalendar utc();
    static DayCalendar fixedOffset(long long seconds);
};

struct CivilDay {
    long long year = 0;
    int month = 0;
    int day = 0;
};

CivilDay civilDay(Date date, const DayCalendar& calendar);

// "YYYY-MM-DD" of the instant's civil day.
std::string dayKey(Date date, const DayCalendar& calendar);

// The user's time zone as the C library sees it now (follows TZ changes).
DayCalendar systemDayCalendar();

}  // namespace perchlight
