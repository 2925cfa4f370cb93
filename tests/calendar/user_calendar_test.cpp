#include <gtest/gtest.h>

#include "calendar_fixtures.h"
#include "calendardata/user_calendar.h"

using namespace perchlight;
using perchlight::testing::localDate;

TEST(UserCalendarTest, DaysFollowTheCivilDate) {
    struct Row {
        const char* zone;
        Date inside;
        Date expectedStart;
        double expectedHours;
    };
    const Row rows[] = {
        {"Europe/Berlin", localDate("Europe/Berlin", 2025, 12, 16, 15), localDate("Europe/Berlin", 2025, 12, 16), 24},
        // Clocks forward at 02:00: a 23-hour day.
        {"Europe/Berlin", localDate("Europe/Berlin", 2025, 3, 30, 12), localDate("Europe/Berlin", 2025, 3, 30), 23},
        {"Europe/Berlin", localDate("Europe/Berlin", 2025, 10, 26, 12), localDate("Europe/Berlin", 2025, 10, 26), 25},
        // Santiago skips midnight: the day begins when the clocks jump to 01:00.
        {"America/Santiago", localDate("America/Santiago", 2024, 9, 8, 12),
         localDate("America/Santiago", 2024, 9, 8, 1), 23},
        {"America/New_York", localDate("America/New_York", 2024, 12, 31, 23, 59),
         localDate("America/New_York", 2024, 12, 31), 24},
    };
    for (const Row& row : rows) {
        const UserCalendar calendar(row.zone);
        const DateInterval day = calendar.day(row.inside);
        EXPECT_EQ(day.start, row.expectedStart) << row.zone;
        EXPECT_DOUBLE_EQ(day.duration(), row.expectedHours * 3600) << row.zone;
    }
    const UserCalendar santiago("America/Santiago");
    EXPECT_EQ(santiago.day(localDate("America/Santiago", 2024, 9, 7, 12)).end,
              localDate("America/Santiago", 2024, 9, 8, 1));
}

TEST(UserCalendarTest, DayCountsAndSameDay) {
    const UserCalendar berlin("Europe/Berlin");
    const Date late = localDate("Europe/Berlin", 2025, 12, 31, 23);
    EXPECT_EQ(berlin.daysBetween(late, localDate("Europe/Berlin", 2026, 1, 1, 0, 30)), 1);
    EXPECT_EQ(berlin.daysBetween(late, localDate("Europe/Berlin", 2025, 12, 29, 1)), -2);
    EXPECT_TRUE(berlin.isSameDay(late, localDate("Europe/Berlin", 2025, 12, 31)));
    EXPECT_EQ(berlin.startOfDay(late, 1), localDate("Europe/Berlin", 2026, 1, 1));
    // The same instant is another day elsewhere.
    EXPECT_FALSE(UserCalendar("America/New_York").isSameDay(late, localDate("Europe/Berlin", 2025, 12, 31, 3)));
}

TEST(UserCalendarTest, UnknownZoneReadsAsUTC) {
    const UserCalendar unknown("Not/AZone");
    EXPECT_EQ(unknown.startOfDay(Date::fromUnix(86400 * 3 + 5)), Date::fromUnix(86400 * 3));
}

TEST(CalendarSettingsIntervalTest, LookAheadCountsCivilDays) {
    const UserCalendar berlin("Europe/Berlin");
    CalendarSettings settings;
    settings.lookAhead = CalendarLookAhead::today;
    const DateInterval today = interval(settings, localDate("Europe/Berlin", 2025, 12, 16, 15), berlin);
    EXPECT_EQ(today.start, localDate("Europe/Berlin", 2025, 12, 16));
    EXPECT_EQ(today.end, localDate("Europe/Berlin", 2025, 12, 17));

    // Monday 23:59 with a week: to the next Monday's midnight, an hour short
    // across the change to summer time.
    settings.lookAhead = CalendarLookAhead::week;
    const DateInterval week = interval(settings, localDate("Europe/Berlin", 2025, 3, 24, 23, 59), berlin);
    EXPECT_EQ(week.start, localDate("Europe/Berlin", 2025, 3, 24));
    EXPECT_EQ(week.end, localDate("Europe/Berlin", 2025, 3, 31));
    EXPECT_DOUBLE_EQ(week.duration(), (7 * 24 - 1) * 3600.0);

    settings.lookAhead = CalendarLookAhead::threeDays;
    const UserCalendar santiago("America/Santiago");
    const DateInterval across = interval(settings, localDate("America/Santiago", 2024, 9, 6, 9), santiago);
    EXPECT_EQ(across.end, localDate("America/Santiago", 2024, 9, 9));
}
