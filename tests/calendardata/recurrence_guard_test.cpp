// Repeat rules that never match or would run long, in the folder store's
// reader, and the guard's occurrences against libical's own where libical
// ends.
#include "calendardata/recurrence_guard.h"

#include <cstdio>
#include <ctime>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/libical_lock.h"
#include "hostile_rules.h"
#include "time_scale.h"

using namespace perchlight;

namespace {

// The hours may be a fraction and are handed on as seconds from the start of the day, so the
// default of 0 gives midnight UTC.
Date utcDate(int year, int month, int day, double hours = 0) {
    return DayCalendar::utc().instantOf(CivilDay{year, month, day}, hours * 3600);
}

// CPU time of the calling thread, not time on the wall: a busy machine that keeps the test waiting
// does not add to it. Only the difference between two readings on the same thread means something.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Clearing the zone leaves a floating time, so that comparisons go by the clock reading alone.
// Eight digits without a T part, as in "20260101", give a date without a time, which is how the
// all-day cases are written.
icaltimetype wallTime(const char* text) {
    icaltimetype t = icaltime_from_string(text);
    t.zone = nullptr;
    return t;
}

// libical lends the text from a buffer it will reuse, so each one is copied into a string at once.
// Comparing texts covers date and time together and shows readable values when a test fails.
std::vector<std::string> texts(const std::vector<icaltimetype>& times) {
    std::vector<std::string> out;
    for (const icaltimetype& t : times) out.emplace_back(icaltime_as_ical_string(t));
    return out;
}

}  // namespace

// Each hostile rule shares its calendar with one ordinary event titled "Other". The read must
// still succeed as a whole: a rule that cannot be worked out may cost its own repeats, but neither
// the other event nor the time of the folder read.
TEST(RecurrenceGuard, AFolderReadOfARuleThatNeverEndsAnswersWithTheOtherEvents) {
    const DateInterval fortnight{utcDate(2026, 12, 17), utcDate(2026, 12, 31)};
    for (const hostile_rules::Rule& rule : hostile_rules::rules()) {
        SCOPED_TRACE(rule.rule);
        const std::string text = hostile_rules::calendarWith(rule);
        const double began = threadSeconds();
        const auto events = readEventOccurrences(text, EventReading{"cal", fortnight, "Europe/Berlin", {}, "file"});
        // Allows one second of CPU time a rule, stretched by the scale for slower builds or
        // machines.
        EXPECT_LT(threadSeconds() - began, 1.0 * testTimeScale);
        ASSERT_TRUE(events);
        std::size_t others = 0, hostile = 0;
        // The title alone decides which counter goes up, so a second copy of "Other" would fail
        // the test as surely as a missing one.
        for (const CalendarEvent& e : *events) (e.title == "Other" ? others : hostile)++;
        EXPECT_EQ(others, 1u);
        EXPECT_EQ(hostile, rule.inFortnight);
    }
}

// libical's plain iterator serves as the measure here, so a rule belongs in this table only if
// that iterator gets past the window in reasonable time. As an example, every 5 hours from 1
// December 08:30 passes midnight of the 17th after 76 steps (380 hours), so the first time
// expected is 17 December 04:30. A start moved forward without keeping that phase would show at
// once.
TEST(RecurrenceGuard, GivesLibicalsOccurrencesWhereLibicalEnds) {
    struct Case {
        const char* rule;
        const char* start;
        const char* from;
        const char* to;
    };
    // Sub-daily rules without limiting parts (where libical keeps the
    // interval), and longer ones whose start the guard moves forward.
    const std::vector<Case> cases = {
        {"FREQ=HOURLY;INTERVAL=5", "20261201T083000", "20261217T000000", "20261219T000000"},
        {"FREQ=MINUTELY;INTERVAL=45;COUNT=40", "20261217T083000", "20261217T000000", "20261219T000000"},
        {"FREQ=HOURLY;BYMINUTE=0,30;BYSECOND=15", "20261217T083000", "20261217T120000", "20261217T180000"},
        {"FREQ=SECONDLY;INTERVAL=7;COUNT=30", "20261217T083000", "20261217T000000", "20261218T000000"},
        {"FREQ=MINUTELY;INTERVAL=13;UNTIL=20261217T120000", "20261217T083000", "20261217T090000", "20261218T000000"},
        {"FREQ=DAILY;INTERVAL=3", "20200101T090000", "20261217T000000", "20270117T000000"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;WKST=SU", "20190103T090000", "20261217T000000", "20270217T000000"},
        {"FREQ=MONTHLY;BYDAY=-1FR", "20100129T090000", "20261101T000000", "20270501T000000"},
        {"FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31", "20000131T090000", "20261101T000000", "20300101T000000"},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "19040229T090000", "20200101T000000", "20400101T000000"},
        {"FREQ=YEARLY;INTERVAL=3", "19900317", "20260101", "20400101"},
        {"FREQ=WEEKLY;UNTIL=20270105", "20251217", "20261201", "20270301"},
        // In other calendars, through ICU, from years back: within their budgets of steps.
        {"RSCALE=CHINESE;FREQ=YEARLY", "20130210", "20260101", "20290101"},
        {"RSCALE=CHINESE;FREQ=MONTHLY", "20200125", "20260101", "20290101"},
        {"RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=8;BYMONTHDAY=15", "19501001", "20260101", "20290101"},
        {"RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD", "20140208", "20260101", "20290101"},
        {"RSCALE=HEBREW;FREQ=MONTHLY", "19900101", "20260101", "20290101"},
        {"RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13", "20130906", "20260101", "20290101"},
    };
    // Taken before the first call into libical and held through the whole loop, since both the
    // iterator and the guard run under it.
    const LibicalLock guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = wallTime(c.start), from = wallTime(c.from), to = wallTime(c.to);
        std::vector<icaltimetype> expected;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
        ASSERT_TRUE(iterator);
        // Walks from the rule's own start and drops what comes before the window, so COUNT and
        // INTERVAL are reckoned as libical does it. The window includes its first instant and
        // excludes its end. A null time means the rule has run out, as with COUNT=40 or an UNTIL
        // inside the window.
        for (icaltimetype t = icalrecur_iterator_next(iterator);
             !icaltime_is_null_time(t) && icaltime_compare(t, to) < 0; t = icalrecur_iterator_next(iterator))
            if (icaltime_compare(t, from) >= 0) expected.push_back(t);
        icalrecur_iterator_free(iterator);
        // The guard gets the same rule, start and window as the iterator above. A refusal is
        // checked apart from the times, and the expected list must not be empty, or two empty
        // lists would pass as agreement.
        const GuardedOccurrences found = guardedRuleOccurrences(rule, start, from, to, 1000);
        EXPECT_FALSE(found.refused);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(texts(found.starts), texts(expected));
    }
}

// A refusal is an answer of its own, different from finding nothing in the window. Each rule that
// must be refused stands near a similar one that must not be, so that a check grown too strict
// fails here as well as one grown too lax.
TEST(RecurrenceGuard, RefusesWhatCannotMatchAndWorkPastItsBudget) {
    const LibicalLock guard;
    const icaltimetype start = wallTime("20261217T083000");
    // The rules tried through this share one start, 17 December 2026 at 08:30. It matters where a
    // rule names no day or time of its own, because those then come from the start.
    const auto refused = [&](const char* text, const icaltimetype& from, const icaltimetype& to) {
        return guardedRuleOccurrences(icalrecurrencetype_from_string(text), start, from, to, 1000).refused;
    };
    const icaltimetype from = wallTime("20261217T000000"), to = wallTime("20261231T000000");
    // No February has a 30th, so stepping minute by minute would never arrive.
    EXPECT_TRUE(refused("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", from, to));
    // A month has at most five Mondays, so position 6 in its list of Mondays is always vacant.
    EXPECT_TRUE(refused("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", from, to));
    EXPECT_TRUE(refused("FREQ=YEARLY;RSCALE=KLINGON", from, to));
    // 5L is the leap month of the Hebrew calendar. It comes only in some years, which is enough
    // for the rule to match.
    EXPECT_FALSE(refused("FREQ=YEARLY;RSCALE=HEBREW;BYMONTH=5L", from, to));
    // The Ethiopic 13th month has 5 days, 6 in a leap year: its 7th never
    // comes, and libical would search for it until its last year.
    EXPECT_TRUE(refused("RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13;BYMONTHDAY=7", from, to));
    // The twelfth Persian month has 29 days, or 30 in a leap year, so its 31st never comes.
    EXPECT_TRUE(refused("RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=31", from, to));
    // The sixth day exists in leap years only, and one kind of year that fits is enough.
    EXPECT_FALSE(refused("RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13;BYMONTHDAY=6", from, to));
    // Month 12 has 30 days and so has a 7th. One month that fits saves the rule, though month 13
    // never does.
    EXPECT_FALSE(refused("RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=12,13;BYMONTHDAY=7", from, to));
    // Daily month days from the month's end are days libical never yields.
    EXPECT_TRUE(refused("FREQ=DAILY;BYMONTH=4,7;BYMONTHDAY=-31", from, to));
    // The -1 yields nothing in a daily rule, but the 15th does, so the rule as a whole can match.
    EXPECT_FALSE(refused("FREQ=DAILY;BYMONTHDAY=-1,15", from, to));
    EXPECT_FALSE(refused("FREQ=MONTHLY;BYMONTHDAY=-1", from, to));
    EXPECT_FALSE(refused("FREQ=DAILY", from, to));
    // Here the start varies while the window stays the same, because the distance between the two
    // is what makes these rules costly.
    const auto refusedFrom = [&](const char* text, const char* first) {
        return guardedRuleOccurrences(icalrecurrencetype_from_string(text), wallTime(first), from, to, 1000).refused;
    };
    // Every day with a COUNT (which must be counted from its start) since the
    // year 1 is more work than one read may do; so is a Chinese year a step
    // from the year 1023, each step costing ICU's astronomy.
    EXPECT_TRUE(refusedFrom("FREQ=DAILY;COUNT=100000000", "00010101T083000"));
    EXPECT_TRUE(refusedFrom("RSCALE=CHINESE;FREQ=YEARLY", "10230211T000000"));
    // Cancelled before the call begins: the guard must report a refusal and not pass off an
    // unfinished list as the full answer.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(
        guardedRuleOccurrences(icalrecurrencetype_from_string("FREQ=SECONDLY"), start, from, to, 1000, cancelled)
            .refused);
}

// The check that a rule can match answers the common rules at once; it must
// answer as the full check over every kind of year does, including where a
// rule's own day does not exist.
TEST(RecurrenceGuard, TheQuickAnswerForPlainRulesIsTheFullChecksAnswer) {
    // The starts are chosen for days that some months or years lack. Monthly from 31 January skips
    // the short months but can match, whereas BYMONTH=2 from 30 January asks for 30 February and
    // cannot. Yearly from 29 February matches in leap years only.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"FREQ=WEEKLY;UNTIL=20261231T000000Z", "20250901T090000"},
        {"FREQ=DAILY;COUNT=5", "20260324T090000"},
        {"FREQ=WEEKLY;BYDAY=MO,TH;INTERVAL=2", "20260302T090000"},
        {"FREQ=MONTHLY", "20260131T090000"},
        {"FREQ=MONTHLY;BYDAY=TU", "20260131T090000"},
        {"FREQ=MONTHLY;BYDAY=5TU", "20260131T090000"},
        {"FREQ=MONTHLY;BYDAY=-1SU", "20260131T090000"},
        {"FREQ=YEARLY", "20240229T090000"},
        {"FREQ=YEARLY;BYDAY=53MO", "20240229T090000"},
        {"FREQ=YEARLY;BYMONTH=2", "20260130T090000"},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "20260130T090000"},
        {"FREQ=YEARLY;BYDAY=FR;BYMONTHDAY=13", "20260213T090000"},
        {"FREQ=WEEKLY;BYHOUR=9,17", "20260302T090000"},
        {"FREQ=MONTHLY;BYSETPOS=40;BYDAY=MO", "20260302T090000"},
        {"FREQ=HOURLY;BYDAY=SA,SU", "20260302T090000"},
        {"FREQ=DAILY;BYDAY=MO;WKST=SU", "20260302"},
    };
    for (const auto& [text, start] : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(text);
        const icaltimetype first = wallTime(start);
        // Only agreement is tested, so no expected values are listed. The rule and its start are
        // first turned into the plain form that the full check reads; the start has to go along,
        // since it supplies the day where the rule names none.
        EXPECT_EQ(icalRuleCanMatch(rule, first), recurrenceRuleCanMatch(recurrenceRuleOf(rule, first))) << text;
    }
    // Parsing rule texts can leave an error set inside libical, which would otherwise still be
    // there for the tests that follow.
    icalerror_clear_errno();
}

TEST(RecurrenceGuard, RulesInOtherCalendarsAreReadForTheYear) {
    const DateInterval year{utcDate(2026, 1, 1), utcDate(2027, 1, 1)};
    struct Case {
        std::string start;
        std::string rule;
        std::vector<std::string> days;  // the occurrences in 2026
    };
    // The Hebrew case shows SKIP=FORWARD at work: 8 February 2014 was the 8th of the leap month
    // 5L, but the Hebrew year reaching into 2026 has no such month, so the day moves on to the 8th
    // of the month after it, 25 February.
    for (const Case& c : std::vector<Case>{
             {"20130210", "RSCALE=CHINESE;FREQ=YEARLY", {"2026-02-17"}},  // the Chinese new year
             {"20130906", "RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13", {"2026-09-06"}},
             {"20140208", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD", {"2026-02-25"}},
             {"20261218", "RSCALE=KLINGON;FREQ=YEARLY", {"2026-12-18"}},  // not known: its start alone
         }) {
        SCOPED_TRACE(c.rule);
        const std::string text =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:e\r\n"
            "SUMMARY:Day\r\nDTSTART;VALUE=DATE:" +
            c.start + "\r\nRRULE:" + c.rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto events = readEventOccurrences(text, EventReading{"cal", year, "UTC", {}, "file"});
        ASSERT_TRUE(events);
        std::vector<std::string> days;
        for (const CalendarEvent& e : *events) {
            // The events were read with UTC as their zone, so an all-day start is midnight UTC.
            // Taking the day in another zone could give the day before.
            const CivilDay day = DayCalendar::utc().civilDay(e.start);
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(day.year), day.month, day.day);
            days.emplace_back(buffer);
        }
        EXPECT_EQ(days, c.days);
    }
}
