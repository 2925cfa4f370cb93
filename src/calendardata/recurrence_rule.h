#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/cancellation.h"

namespace perchlight {

// What a calendar's repeat rule (an RRULE) says, read out of whichever
// library parsed it, and the stepping the app does itself where a library's
// own would not end: a rule that can never match makes the iterators of
// calendar libraries search without end, and a rule that repeats every
// second or minute makes them walk every second from its first occurrence.
// Pure functions of their arguments; any thread.

enum class RecurrenceFrequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

struct RecurrenceWeekday {
    int weekday = 0;  // 0 Sunday … 6 Saturday
    int ordinal = 0;  // 0 every one; n the nth, -n the nth from the end
};

struct RecurrenceRule {
    RecurrenceFrequency frequency = RecurrenceFrequency::daily;
    int interval = 1;
    long long count = 0;  // 0 when the rule has no COUNT
    std::vector<int> months, monthDays, yearDays, weekNumbers, setPositions, hours, minutes, seconds;
    std::vector<RecurrenceWeekday> weekdays;
    int weekStart = 1;  // Monday
    // DTSTART's month and day (0 when not known): a MONTHLY or YEARLY rule
    // without day parts repeats on that day.
    int startMonth = 0;
    int startMonthDay = 0;
};

// False when no day and time of any year can satisfy the rule's parts
// together: a BYMONTHDAY no BYMONTH has (30 February), a BYYEARDAY or
// BYWEEKNO outside its BYMONTH, an nth weekday no month or year holds, a
// BYSETPOS beyond every set (for MONTHLY and YEARLY, the frequencies the
// libraries apply it to), a part whose every value is out of range. Checked
// over the fourteen kinds of year (leap or not, each first weekday), so a
// rule it lets through matches in some year. The answer for each distinct
// rule (its COUNT and INTERVAL aside, which the check does not read) is kept
// for the process.
bool recurrenceRuleCanMatch(const RecurrenceRule& rule);

// A wall-clock time as seconds from 1970-01-01T00:00:00 of the same clock
// (no zone): the calendar libraries step repeat rules on the wall clock.
using WallSeconds = long long;

// The occurrences of a SECONDLY, MINUTELY or HOURLY rule that starts at
// `start`, from `from` (inclusive) to `to` (exclusive), at most `limit`, in
// order; stepped day by day, skipping days the rule's day parts exclude, so
// the work is that of the days and periods between `from` (or `start`, for
// a rule with a COUNT) and `to`, whenever the rule began. Each period's
// candidates follow RFC 5545 (the parts below the frequency expand, the
// others limit; the interval counts from `start`); BYSETPOS is not applied,
// as the libraries do not for these frequencies. None when the work would
// exceed `budget` steps or `cancellation` is set: the caller then cannot
// know the occurrences.
std::optional<std::vector<WallSeconds>> subDailyOccurrences(const RecurrenceRule& rule, WallSeconds start,
                                                            std::optional<WallSeconds> until, WallSeconds from,
                                                            WallSeconds to, std::size_t limit, std::size_t budget,
                                                            const CancellationToken& cancellation = {});

// Whether a rule's frequency is below a day.
bool isSubDaily(RecurrenceFrequency frequency);

}  // namespace perchlight
