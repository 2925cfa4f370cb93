/*
 * Turns an instant into a civil date by adding the zone's offset to its Unix seconds, rounding
 * down to whole days and converting the day count with integer arithmetic. The calendar only
 * supplies the offset, so fixed and system zones share one path.
 */
#include "timers/day_calendar.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace perchlight {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
CivilDay civilFromDays(long long z) {
    // Counts from 0000-03-01, so that a leap day falls at the end of its year. Day 0 becomes
    // 719468: era 4, year 369 of the era, day 306, which comes out as 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return CivilDay{y, static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace

DayCalendar DayCalendar::utc() { return fixedOffset(0); }

DayCalendar DayCalendar::fixedOffset(long long seconds) {
    return DayCalendar{[seconds](Date) { return seconds; }};
}

// A calendar without a function reads as UTC; an instant that is not finite or is too far away
// gives the all-zero day.
CivilDay civilDay(Date date, const DayCalendar& calendar) {
    const long long offset = calendar.utcOffsetSeconds ? calendar.utcOffsetSeconds(date) : 0;
    const double local = date.unixSeconds() + static_cast<double>(offset);
    if (!std::isfinite(local)) return CivilDay{};
    // Rounds down, not towards zero: one second before 1970 is day -1, 1969-12-31.
    const double days = std::floor(local / 86400.0);
    if (std::fabs(days) > 1.0e12) return CivilDay{};
    return civilFromDays(static_cast<long long>(days));
}

std::string dayKey(Date date, const DayCalendar& calendar) {
    const CivilDay day = civilDay(date, calendar);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", day.year, day.month, day.day);
    return text;
}

DayCalendar systemDayCalendar() {
    return DayCalendar{[](Date date) -> long long {
        const double unix = std::floor(date.unixSeconds());
        // Keeps the cast to time_t within range.
        if (!std::isfinite(unix) || std::fabs(unix) > 1.0e15) return 0;
        const std::time_t seconds = static_cast<std::time_t>(unix);
        ::tzset();  // pick up a time-zone change made while we run
        std::tm local{};
        if (::localtime_r(&seconds, &local) == nullptr) return 0;
        return local.tm_gmtoff;
    }};
}

}  // namespace perchlight
