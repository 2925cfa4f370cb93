#include <gtest/gtest.h>

#include "calendar/calendar_time_texts.h"
#include "calendar_fixtures.h"

using namespace perchlight;
using perchlight::testing::allDayEvent;
using perchlight::testing::localDate;
using perchlight::testing::timedEvent;

namespace {

Date berlinDate(int day, double hour = 0, int month = 12) {
    return localDate("Europe/Berlin", 2025, month, day).adding(hour * 3600);
}

const CalendarTimeTexts& texts(const char* locale, const char* zone = "Europe/Berlin") {
    static std::map<std::string, std::unique_ptr<CalendarTimeTexts>> cache;
    auto& entry = cache[std::string(locale) + zone];
    if (!entry) entry = std::make_unique<CalendarTimeTexts>(locale, UserCalendar(zone));
    return *entry;
}

}  // namespace

TEST(CalendarTimeTextsTest, RelativeTime) {
    const Date now = berlinDate(16, 10);
    const auto startingIn = [&](double seconds, double length = 3600) {
        return timedEvent("e", now.adding(seconds), now.adding(seconds + length));
    };
    struct Row {
        const char* name;
        CalendarEvent event;
        const char* expected;
    };
    const Row rows[] = {
        {"ended now", startingIn(-3600, 3600), "Ended"},
        {"started now", startingIn(0, 600), "Ends in 10 min"},
        {"in 30 s", startingIn(30), "In 1 min"},
        {"in 4 min 30 s", startingIn(270), "In 5 min"},
        {"in 10 min 20 s", startingIn(620), "In 11 min"},
        {"in 59 min", startingIn(59 * 60), "In 59 min"},
        {"in 59 min 1 s", startingIn(59 * 60 + 1), "In 1h 0m"},
        {"in 90 min", startingIn(90 * 60), "In 1h 30m"},
        {"in 2 h", startingIn(7200), "In 2h 0m"},
        {"in 23 h 59 min", startingIn(1439 * 60), "In 23h 59m"},
        {"in 23 h 59 min 1 s", startingIn(1439 * 60 + 1), "Tomorrow"},
        {"running 26 h more", startingIn(-60, 26 * 3600 + 60), "Ends in 26h 0m"},
        {"all day", allDayEvent("a", berlinDate(16), berlinDate(17)), "All day"},
    };
    for (const Row& row : rows) EXPECT_EQ(texts("en_US").relativeTimeText(row.event, now), row.expected) << row.name;

    // 23:00 now, start the day after tomorrow at 00:30: 25.5 hours ahead.
    const Date late = berlinDate(16, 23);
    EXPECT_EQ(texts("en_US").relativeTimeText(timedEvent("e", berlinDate(18, 0.5), berlinDate(18, 1)), late), "Dec 18");
    // Just under a day ahead but still today.
    EXPECT_EQ(
        texts("en_US").relativeTimeText(timedEvent("e", berlinDate(16, 23.99), berlinDate(17)), berlinDate(16, 0.001)),
        "Today");
}

TEST(CalendarTimeTextsTest, DayLabels) {
    const Date now = berlinDate(16, 10);
    const std::tuple<const char*, Date, const char*> rows[] = {
        {"en_US", berlinDate(16, 23), "Today"},          {"en_US", berlinDate(17, 0), "Tomorrow"},
        {"en_US", berlinDate(15, 12), "Dec 15"},         {"en_GB", berlinDate(18, 12), "18 Dec"},
        {"de_DE.UTF-8", berlinDate(18, 12), "18. Dez."},
    };
    for (const auto& [locale, date, expected] : rows) EXPECT_EQ(texts(locale).dayLabel(date, now), expected) << locale;
}

TEST(CalendarTimeTextsTest, TimeRanges) {
    const CalendarEvent morning = timedEvent("e", berlinDate(16, 10), berlinDate(16, 11.5));
    EXPECT_EQ(texts("en_US").timeRangeText(morning), "10:00\u2009\u2013\u200911:30\u202FAM");
    EXPECT_EQ(texts("en_GB").timeRangeText(morning), "10:00\u201311:30");
    EXPECT_EQ(texts("de_DE").timeRangeText(morning), "10:00\u201311:30 Uhr");

    const CalendarEvent overnight = timedEvent("e", berlinDate(16, 23), berlinDate(17, 1.5));
    EXPECT_EQ(texts("en_GB").timeRangeText(overnight), "23:00\u201301:30 +1d");
    EXPECT_EQ(texts("en_US").timeRangeText(overnight), "11:00\u202Fp\u20131:30\u202Fa +1d");
    EXPECT_EQ(texts("en_GB").timeRangeText(timedEvent("e", berlinDate(16, 22), berlinDate(17))),
              "22:00\u201300:00 +1d");
    // The host zone, never the event's own.
    CalendarEvent elsewhere = morning;
    elsewhere.timeZoneID = "Asia/Tokyo";
    EXPECT_EQ(texts("en_GB", "America/New_York").timeRangeText(elsewhere), "04:00\u201305:30");
    EXPECT_EQ(texts("en_GB").timeRangeText(allDayEvent("a", berlinDate(16), berlinDate(17))), "All day");
}

TEST(CalendarTimeTextsTest, AllDayAndDetailTexts) {
    const CalendarEvent oneDay = allDayEvent("a", berlinDate(16), berlinDate(17));
    const CalendarEvent threeDays = allDayEvent("a", berlinDate(16), berlinDate(19));
    EXPECT_EQ(texts("en_US").dayRangeText(oneDay), "Dec 16");
    EXPECT_EQ(texts("en_US").dayRangeText(threeDays), "Dec 16 \u2013 Dec 18");
    EXPECT_EQ(texts("en_US").detailTimeText(oneDay), "Tuesday, December 16, 2025 \u00B7 All day");
    EXPECT_EQ(texts("en_US").detailTimeText(threeDays), "Dec 16, 2025 \u2013 Dec 18, 2025 \u00B7 All day");

    EXPECT_EQ(texts("en_US").detailTimeText(timedEvent("e", berlinDate(16, 10), berlinDate(16, 11.5))),
              "Dec 16, 2025, 10:00\u202FAM \u2013 11:30\u202FAM");
    EXPECT_EQ(texts("en_GB").detailTimeText(timedEvent("e", berlinDate(16, 22), berlinDate(17))),
              "16 Dec 2025, 22:00 \u2013 17 Dec 2025, 00:00");
}

TEST(CalendarTimeTextsTest, OneInstantInTheGivenZone) {
    EXPECT_EQ(texts("en_US").dateTimeText(berlinDate(16, 13.25)), "Dec 16, 2025, 1:15\u202FPM");
    EXPECT_EQ(texts("en_GB", "America/New_York").dateTimeText(berlinDate(16, 3)), "15 Dec 2025, 21:00");
}
