/*
 * Checks the wording of a reminder's due in three places: the short due text, the detail line with
 * its overdue flag, and the longer help text. Locale, zone and the current moment are all fixed,
 * so words such as Today and the clock format come out the same on any machine. The helpers build
 * dues directly, without the parsing code, and pass them through one shared set of formatters.
 */
#include <gtest/gtest.h>

#include "calendardata/date_time_texts.h"
#include "calendardata/day_calendar.h"
#include "reminders/reminder_due_texts.h"
#include "reminders_test_support.h"

using namespace perchlight;

namespace {

const std::string kDueZone = "Europe/Berlin";

Date at(double unix) { return Date::fromUnix(unix); }
// Wednesday 16 December 2026, 13:00 in Berlin.
const Date kDueNow = at(1797422400);

// A timed due is late from its own instant, so the same moment serves as date and as deadline.
ReminderDue timed(double unix) { return {at(unix), false, at(unix)}; }
// The day's start; ordered and overdue by its last millisecond.
ReminderDue allDay(int year, int month, int day) {
    const DayCalendar days = DayCalendar::inZone(kDueZone);
    const Date start = days.startOfDay(CivilDay{year, month, day});
    return {start, true, days.endOfDay(start).adding(-0.001)};
}

const DateTimeTexts& texts() {
    // Built on first use and then shared by the tests. It uses the same zone as the dues,
    // otherwise a due near midnight could be named after the wrong day.
    static const DateTimeTexts pinned("en_US", UserCalendar(kDueZone));
    return pinned;
}

}  // namespace

TEST(ReminderDueTexts, NameTheDayAndAddTheTimeOfTimedDues) {
    struct Case {
        ReminderDue due;
        std::string text;
    };
    // Now is 13:00, so 1797436800, which is 14400 s later, reads 5:00 PM. Yesterday gets a plain
    // date, and the year appears for 3 January because it falls in another year. The space before
    // AM or PM is U+202F, so an ordinary space would not match.
    const Case cases[] = {
        {timed(1797436800), "Today \u00B7 5:00\u202FPM"},
        {allDay(2026, 12, 16), "Today"},
        {timed(1797496200), "Tomorrow \u00B7 9:30\u202FAM"},
        {allDay(2026, 12, 17), "Tomorrow"},
        {timed(1797782400), "Dec 20 \u00B7 5:00\u202FPM"},
        {allDay(2027, 1, 3), "Jan 3, 2027"},
        {allDay(2026, 12, 15), "Dec 15"},
    };
    for (const Case& c : cases) EXPECT_EQ(reminderDueText(c.due, kDueNow, texts()), c.text);
}

TEST(ReminderDueTexts, SecondLineWarnsOnlyOncePastDue) {
    using reminders_test::item;
    struct Case {
        ReminderItem item;
        ReminderDetailLine line;
    };
    // The 10:00 due is three hours past and sets the flag while still reading Today. An item
    // without a due falls back to its creation date, and without that to a fixed text; neither
    // sets the flag.
    const Case cases[] = {
        // Due at 17:00: not yet overdue at 13:00.
        {item("a", "l", "A", timed(1797436800)), {"Today \u00B7 5:00\u202FPM", false}},
        {item("b", "l", "B", timed(1797411600)), {"Today \u00B7 10:00\u202FAM", true}},
        // An all-day due is overdue only once its day has ended.
        {item("c", "l", "C", allDay(2026, 12, 16)), {"Today", false}},
        {item("d", "l", "D", allDay(2026, 12, 15)), {"Dec 15", true}},
        {item("e", "l", "E", std::nullopt, at(1796115600).sinceReference), {"Added Dec 1, 2026", false}},
        {item("f", "l", "F"), {"No due date", false}},
    };
    for (const Case& c : cases) EXPECT_EQ(reminderDetailLine(c.item, kDueNow, texts()), c.line) << c.item.id;
}

TEST(ReminderDueTexts, HelpNamesTheFullDue) {
    using reminders_test::item;
    // The title appears as typed, angle brackets included, with the due on a line of its own.
    EXPECT_EQ(reminderHelpText(item("a", "l", "Call <Bob>", timed(1797436800)), texts()),
              "Call <Bob>\nDue Wednesday, December 16, 2026 at 5:00\u202FPM");
    EXPECT_EQ(reminderHelpText(item("b", "l", "Pay", allDay(2026, 12, 16)), texts()),
              "Pay\nDue Wednesday, December 16, 2026");
    EXPECT_EQ(reminderHelpText(item("c", "l", "Read", std::nullopt, at(1796115600).sinceReference), texts()),
              "Read\nCreated Tuesday, December 1, 2026 at 10:00\u202FAM");
    EXPECT_EQ(reminderHelpText(item("d", "l", "Walk"), texts()), "Walk\nNo due date");
}
