#include "calendardata/calendar_system_day.h"

#include <gtest/gtest.h>

using namespace perchlight;

TEST(CalendarSystemDay, NamesTheMonthAsARuleInThatCalendarDoes) {
    struct Case {
        const char* calendar;
        CivilDay day;
        std::string month;
        int monthDay;
    };
    for (const Case& c : std::vector<Case>{
             {"GREGORIAN", {2028, 2, 29}, "2", 29},
             // Adar I only in a leap year; Adar, or Adar II, is the 6th and
             // Nisan the 7th in every year.
             {"HEBREW", {2027, 2, 8}, "5L", 1},
             {"hebrew", {2027, 3, 10}, "6", 1},
             {"HEBREW", {2026, 2, 18}, "6", 1},
             {"HEBREW", {2026, 3, 19}, "7", 1},
             {"HEBREW", {2026, 1, 19}, "5", 1},
             {"CHINESE", {2023, 3, 22}, "2L", 1},
             {"CHINESE", {2023, 2, 20}, "2", 1},
         }) {
        SCOPED_TRACE(std::string(c.calendar) + " " + c.month);
        const auto day = calendarSystemDay(c.calendar, c.day);
        ASSERT_TRUE(day);
        EXPECT_EQ(day->month, c.month);
        EXPECT_EQ(day->day, c.monthDay);
    }
    for (const char* unknown : {"KLINGON", "", "hebrew@calendar=chinese", "GREGORIAN;X=1"})
        EXPECT_FALSE(calendarSystemDay(unknown, {2026, 1, 1})) << unknown;
    EXPECT_FALSE(calendarSystemDay("HEBREW", {900000000, 1, 1}));
}
