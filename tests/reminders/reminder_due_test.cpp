/*
 * Checks how a reminder's due is built and when it counts as overdue. Both ways of building one,
 * from date components and from a moment, give a date, an all-day flag and a last instant that
 * isOverdue compares with the current time. Expected values are fixed Unix times in Berlin, worked
 * out from that day's midnight, so the results do not depend on the machine's zone except where a
 * case asks for it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/reminder_records.h"

using namespace perchlight;

namespace {

Date unix(double seconds) { return Date::fromUnix(seconds); }

ReminderDateComponents ymd(int y, int m, int d) {
    ReminderDateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    return c;
}

}  // namespace

TEST(ReminderDue, FromComponents) {
    // 2026-03-10 in Berlin (UTC+1): midnight is 2026-03-09T23:00Z = 1773097200.
    const double berlinMidnight = 1773097200;
    struct Case {
        const char* name;
        ReminderDateComponents components;
        std::string zone;
        std::optional<ReminderDue> due;
    };
    ReminderDateComponents timed = ymd(2026, 3, 10);
    timed.hour = 9;
    timed.minute = 30;
    // Holds a second but neither hour nor minute; the missing parts count as zero, giving 00:00:05
    // and not an all-day due.
    ReminderDateComponents secondOnly = ymd(2026, 3, 10);
    secondOnly.second = 5;
    ReminderDateComponents ownZone = ymd(2026, 3, 10);
    // Tokyo is eight hours ahead of Berlin in March, so its 10 March begins 8 hours before
    // Berlin's midnight and ends 16 hours after it.
    ownZone.timeZone = "Asia/Tokyo";
    // On this date Berlin's clocks jump from 02:00 to 03:00, so 02:30 does not exist. The due
    // becomes 03:30 summer time, 9000 s after midnight: 1774738800 + 9000 = 1774747800.
    ReminderDateComponents skipped = ymd(2026, 3, 29);
    skipped.hour = 2;
    skipped.minute = 30;
    ReminderDateComponents noDay;
    noDay.year = 2026;
    noDay.month = 3;
    // The unknown-zone case computes its expected due from the system zone, since that differs
    // between machines. Impossible dates such as 30 February give no due and are not rolled over
    // into March.
    const Case cases[] = {
        {"all-day ends at 23:59:59.999 of the due's zone", ymd(2026, 3, 10), "Europe/Berlin",
         ReminderDue{unix(berlinMidnight), true, unix(berlinMidnight + 86400).adding(-0.001)}},
        {"hour and minute: timed", timed, "Europe/Berlin",
         ReminderDue{unix(berlinMidnight + 9.5 * 3600), false, unix(berlinMidnight + 9.5 * 3600)}},
        {"a second alone is still timed", secondOnly, "Europe/Berlin",
         ReminderDue{unix(berlinMidnight + 5), false, unix(berlinMidnight + 5)}},
        {"the components' own zone wins", ownZone, "Europe/Berlin",
         ReminderDue{unix(berlinMidnight - 8 * 3600), true, unix(berlinMidnight + 16 * 3600).adding(-0.001)}},
        {"the spring-forward day lasts 23 hours", ymd(2026, 3, 29), "Europe/Berlin",
         ReminderDue{unix(1774738800), true, unix(1774738800 + 23 * 3600).adding(-0.001)}},
        {"a skipped wall time moves forward by the gap", skipped, "Europe/Berlin",
         ReminderDue{unix(1774747800), false, unix(1774747800)}},
        {"an unknown zone reads as the zone in force", timed, "Mars/Olympus",
         ReminderDue::fromComponents(timed, DayCalendar::system().zoneId())},
        {"no day, no due", noDay, "Europe/Berlin", std::nullopt},
        {"no such day", ymd(2026, 2, 30), "Europe/Berlin", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReminderDue::fromComponents(c.components, c.zone), c.due) << c.name;
}

TEST(ReminderDue, FromDate) {
    // 2026-03-10T09:30:45+01:00
    const Date moment = unix(1773097200 + 9.5 * 3600 + 45);
    // The flag decides whether the time of day is kept: with true 09:30:45 becomes 09:30:00, with
    // false it falls back to the day's midnight.
    const auto timed = ReminderDue::fromDate(moment, true, "Europe/Berlin");
    ASSERT_TRUE(timed);
    EXPECT_FALSE(timed->isAllDay);
    EXPECT_EQ(timed->date, unix(1773097200 + 9.5 * 3600)) << "seconds dropped";
    const auto allDay = ReminderDue::fromDate(moment, false, "Europe/Berlin");
    ASSERT_TRUE(allDay);
    EXPECT_TRUE(allDay->isAllDay);
    EXPECT_EQ(allDay->date, unix(1773097200));
    EXPECT_FALSE(ReminderDue::fromDate(Date{std::nan("")}, true, "UTC"));
}

TEST(ReminderDue, Overdue) {
    const auto allDay = *ReminderDue::fromComponents(ymd(2026, 3, 10), "Europe/Berlin");
    // One minute before the day ends. The all-day due lasts until 23:59:59.999, so it is still
    // current here and overdue at the midnight that follows.
    const Date today2359 = unix(1773097200 + 86400 - 60);
    const Date tomorrow0000 = unix(1773097200 + 86400);
    EXPECT_FALSE(allDay.isOverdue(today2359));
    EXPECT_TRUE(allDay.isOverdue(tomorrow0000));
    const auto timed = *ReminderDue::fromDate(unix(1773097200 + 3600), true, "Europe/Berlin");
    // The comparison is strict: the due instant itself is not late, one millisecond after it is.
    EXPECT_FALSE(timed.isOverdue(timed.date));
    EXPECT_TRUE(timed.isOverdue(timed.date.adding(0.001)));
}
