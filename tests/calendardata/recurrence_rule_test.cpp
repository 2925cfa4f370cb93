/*
 * Checks the repeat-rule logic that needs neither libical nor a time zone: whether any year can
 * satisfy a rule, and which times a sub-daily rule gives within a window. Rules are built field by
 * field, and times are plain counts of wall-clock seconds, so a difference between two of them is
 * a real number of steps. The matching check is asked everything twice, because it keeps its
 * answers between calls. The search for times returns an optional, where no value means that it
 * gave up, which is not the same as an empty list.
 */
#include "calendardata/recurrence_rule.h"

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"

using namespace perchlight;

namespace {

using F = RecurrenceFrequency;

// The month and day set here play the part of DTSTART, 17 December, for rules that name no day of
// their own. They are set before the edit runs, so that a case can replace them, as the one for
// day 30 does. The edit is a plain function pointer and therefore takes only lambdas without
// captures.
RecurrenceRule ruleOf(F frequency, void (*edit)(RecurrenceRule&)) {
    RecurrenceRule rule;
    rule.frequency = frequency;
    rule.startMonth = 12;
    rule.startMonthDay = 17;
    edit(rule);
    return rule;
}

// Days are scaled to seconds first and the time of day is added, so 09:15 is midnight plus 33300.
WallSeconds wall(long long year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return daysFromCivil(CivilDay{year, month, day}) * 86400 + hour * 3600LL + minute * 60LL + second;
}

}  // namespace

TEST(RecurrenceRule, RefusesOnlyRulesNoYearCanSatisfy) {
    struct Case {
        const char* what;
        RecurrenceRule rule;
        bool canMatch;
    };
    // The text of each case appears only in failure messages. Cases that differ in a single value
    // stand close together, to mark where a rule turns from impossible to merely rare.
    const std::vector<Case> cases = {
        {"30 February",
         ruleOf(F::minutely,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    r.monthDays = {30};
                }),
         false},
        {"31 April or June",
         ruleOf(F::yearly,
                [](RecurrenceRule& r) {
                    r.months = {4, 6};
                    r.monthDays = {31};
                }),
         false},
        {"31st from the end of February",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    // Negative days count back from the month's end, with -1 as the last day. Even
                    // in a leap year February reaches back only to -29.
                    r.monthDays = {-30};
                }),
         false},
        {"29 February, in leap years",
         ruleOf(F::hourly,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    r.monthDays = {29};
                }),
         true},
        {"30 February or 1 March",
         ruleOf(F::daily,
                [](RecurrenceRule& r) {
                    // March has a 30th, and one month that fits is enough.
                    r.months = {2, 3};
                    r.monthDays = {30};
                }),
         true},
        {"first day of the year in June",
         ruleOf(F::yearly,
                [](RecurrenceRule& r) {
                    r.months = {6};
                    // Day 1 of the year is always 1 January, and a day must satisfy both parts at
                    // once.
                    r.yearDays = {1};
                }),
         false},
        {"day 366, in leap years", ruleOf(F::daily, [](RecurrenceRule& r) { r.yearDays = {366}; }), true},
        {"week 1 in June",
         ruleOf(F::yearly,
                [](RecurrenceRule& r) {
                    r.months = {6};
                    // Week 1 holds 4 January, so with weeks from Monday it lies between 29
                    // December and 10 January and never touches June.
                    r.weekNumbers = {1};
                }),
         false},
        {"week 1 in January or December",
         ruleOf(F::yearly,
                [](RecurrenceRule& r) {
                    r.months = {12};
                    // The first days of week 1 can fall in the old year: week 1 of 2026 begins on
                    // Monday, 29 December 2025.
                    r.weekNumbers = {1};
                }),
         true},
        {"week 53, in some years", ruleOf(F::yearly, [](RecurrenceRule& r) { r.weekNumbers = {53}; }), true},
        {"week 54", ruleOf(F::yearly, [](RecurrenceRule& r) { r.weekNumbers = {54}; }), false},
        {"a fifth Monday of February, in some leap years",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    // A pair is the weekday, 1 for Monday, and which one of the month is meant. A
                    // fifth Monday needs more than 28 days, so it must be 29 February itself, as
                    // in 2016.
                    r.weekdays = {{1, 5}};
                }),
         true},
        {"a sixth Friday",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    // Friday, sixth from the month's end: 31 days hold any weekday five times at
                    // most.
                    r.weekdays = {{5, -6}};
                }),
         false},
        {"the sixth Monday of a month",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    // A 0 means every Monday of the month. The set position then picks from that
                    // list, which has five entries at most.
                    r.weekdays = {{1, 0}};
                    r.setPositions = {6};
                }),
         false},
        {"the fifth Monday of a month",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    r.weekdays = {{1, 0}};
                    // Fifth from the end, so only months with five Mondays have it, and there it
                    // is the first.
                    r.setPositions = {-5};
                }),
         true},
        {"the second of DTSTART's one day", ruleOf(F::monthly, [](RecurrenceRule& r) { r.setPositions = {2}; }), false},
        {"DTSTART's day 17 in February", ruleOf(F::yearly, [](RecurrenceRule& r) { r.months = {2}; }), true},
        {"DTSTART's day 30 in February",
         ruleOf(F::monthly,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    // Replaces the usual 17, so that the day taken from the start is one February
                    // never has.
                    r.startMonthDay = 30;
                }),
         false},
        {"a weekly BYSETPOS the libraries ignore", ruleOf(F::weekly, [](RecurrenceRule& r) { r.setPositions = {9}; }),
         true},
        {"hour 24", ruleOf(F::daily, [](RecurrenceRule& r) { r.hours = {24}; }), false},
        {"Monday 29 February",
         ruleOf(F::yearly,
                [](RecurrenceRule& r) {
                    r.months = {2};
                    r.monthDays = {29};
                    r.weekdays = {{1, 0}};
                }),
         true},
        {"every day", ruleOf(F::daily, [](RecurrenceRule&) {}), true},
    };
    // The second round answers from what the first kept: each rule its own.
    for (const int round : {1, 2})
        for (const Case& c : cases)
            EXPECT_EQ(recurrenceRuleCanMatch(c.rule), c.canMatch) << c.what << ", round " << round;
}

TEST(RecurrenceRule, StepsSubDailyRulesFromTheWindowWhateverTheirStart) {
    // Every 90 minutes from year 1008: the window in 2026 keeps the phase.
    const RecurrenceRule every90 = ruleOf(F::minutely, [](RecurrenceRule& r) { r.interval = 90; });
    const WallSeconds start = wall(1008, 3, 1, 0, 0);
    const auto found =
        subDailyOccurrences(every90, start, std::nullopt, wall(2026, 12, 17), wall(2026, 12, 18), 100, 100000);
    // A day of 86400 seconds holds 16 steps of 5400, whatever the phase. The remainder checked
    // below proves that the steps are still counted from the start in 1008.
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 16u);
    for (WallSeconds t : *found) EXPECT_EQ((t - start) % 5400, 0);
    // Hourly on 29 February at 09:15 and 09:45: the next leap day, found without stepping every hour between.
    const RecurrenceRule leap = ruleOf(F::hourly, [](RecurrenceRule& r) {
        r.months = {2};
        r.monthDays = {29};
        r.hours = {9};
        // Given out of order on purpose: the times must still come back in ascending order.
        r.minutes = {45, 15};
    });
    const auto leapDays =
        subDailyOccurrences(leap, wall(2026, 1, 1), std::nullopt, wall(2026, 1, 1), wall(2033, 1, 1), 10, 100000);
    ASSERT_TRUE(leapDays);
    EXPECT_EQ(*leapDays, (std::vector<WallSeconds>{wall(2028, 2, 29, 9, 15), wall(2028, 2, 29, 9, 45),
                                                   wall(2032, 2, 29, 9, 15), wall(2032, 2, 29, 9, 45)}));
    // A COUNT is counted from the start, an UNTIL ends it.
    const RecurrenceRule counted = ruleOf(F::secondly, [](RecurrenceRule& r) {
        // Five steps of 20 seconds end at 00:01:20. The window opens at 00:01:00, so the first
        // three are used up before it and only two remain.
        r.interval = 20;
        r.count = 5;
    });
    const auto five = subDailyOccurrences(counted, wall(2026, 1, 1), std::nullopt, wall(2026, 1, 1, 0, 1),
                                          wall(2027, 1, 1), 10, 100000);
    ASSERT_TRUE(five);
    EXPECT_EQ(*five, (std::vector<WallSeconds>{wall(2026, 1, 1, 0, 1, 0), wall(2026, 1, 1, 0, 1, 20)}));
    const auto untilNoon = subDailyOccurrences(ruleOf(F::hourly, [](RecurrenceRule&) {}), wall(2026, 1, 1, 8, 30),
                                               wall(2026, 1, 1, 12), wall(2026, 1, 1), wall(2026, 1, 2), 10, 100000);
    ASSERT_TRUE(untilNoon);
    // 08:30, 09:30, 10:30 and 11:30; the next would be 12:30, past the UNTIL of noon.
    EXPECT_EQ(untilNoon->size(), 4u);
    // Work past the budget, or a cancelled read, is no answer.
    const RecurrenceRule rare = ruleOf(F::secondly, [](RecurrenceRule& r) {
        // One match a day, and the COUNT forbids skipping ahead: from 1008 to the window in 2026
        // there are some 371,800 days to count.
        r.hours = {9};
        r.minutes = {0};
        r.seconds = {0};
        r.count = 1000000;
    });
    EXPECT_FALSE(
        subDailyOccurrences(rare, wall(1008, 1, 1), std::nullopt, wall(2026, 1, 1), wall(2027, 1, 1), 10, 100000));
    CancellationToken cancelled;
    cancelled.cancel();
    // The budget is a hundred times that of the calls above, and the token is cancelled before the
    // search starts.
    EXPECT_FALSE(subDailyOccurrences(ruleOf(F::secondly, [](RecurrenceRule& r) { r.hours = {9}; }), wall(2026, 1, 1),
                                     std::nullopt, wall(2026, 1, 1), wall(2027, 1, 1), 10, 10000000, cancelled));
}
