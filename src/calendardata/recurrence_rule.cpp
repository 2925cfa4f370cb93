/*
 * Decides whether a repeat rule can match any day, and steps the rules that repeat within a day.
 * Both paths turn a day of a year into facts (month, place in it, weekday, week numbers) and test
 * them against the rule's day parts, so a change to that test moves both. The check keeps its
 * answers under a text key in a table guarded by a mutex, the one state calls share. The stepping
 * counts whole seconds of a clock without a zone, keeps its phase from the start, and gives up
 * when its budget is spent or it is cancelled.
 */
#include "calendardata/recurrence_rule.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

#include "calendardata/day_calendar.h"

namespace perchlight {

namespace {

constexpr long long recurrenceSecondsPerDay = 86400;

bool recurrenceLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12: it indexes the table without a check.
int recurrenceMonthLength(int month, bool leap) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// Rounds towards minus infinity, where plain division rounds towards zero, so times before 1970
// land in the right day: -1 second over 86400 gives day -1, not day 0. `b` must not be zero.
long long recurrenceFloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool recurrenceContains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether a part is absent or has one value the libraries can use.
bool recurrencePartUsable(const std::vector<int>& values, int low, int high, bool negatives) {
    // One usable value is enough: the others match no day and do no harm beside it. With negatives
    // allowed the range is mirrored, so month days take -31 to -1 as well as 1 to 31; zero passes
    // only for parts that start at zero, such as hours.
    if (values.empty()) return true;
    return std::any_of(values.begin(), values.end(), [&](int v) {
        if (v >= low && v <= high && v != 0) return true;
        if (low == 0 && v == 0) return true;
        return negatives && v <= -1 && v >= -high;
    });
}

// What the day parts of a rule look at in one day.
struct RecurrenceDayFacts {
    int month = 1;
    int monthDay = 1;
    int monthLength = 31;
    int yearDay = 1;  // 1-based
    int yearLength = 365;
    int weekday = 0;  // 0 Sunday
    // The week numbers the day may carry, positive and from the end; a day
    // at a year's edge whose week belongs to the next or last year may
    // carry more than one, and a check that refuses a rule takes them all.
    std::vector<int> weekNumbers;
};

// `yearDayIndex` counts from 0 on 1 January, whose weekday is `firstWeekday`. No actual year is
// needed, which lets the check run over patterns of years and the stepping over real ones with the
// same code.
RecurrenceDayFacts recurrenceFactsOf(bool leap, int firstWeekday, int yearDayIndex, int weekStart) {
    RecurrenceDayFacts facts;
    facts.yearLength = leap ? 366 : 365;
    facts.yearDay = yearDayIndex + 1;
    facts.weekday = (firstWeekday + yearDayIndex) % 7;
    int remaining = yearDayIndex;
    for (int month = 1; month <= 12; ++month) {
        const int length = recurrenceMonthLength(month, leap);
        if (remaining < length) {
            facts.month = month;
            facts.monthDay = remaining + 1;
            facts.monthLength = length;
            break;
        }
        remaining -= length;
    }
    // Week 1 is the first week (from `weekStart`) with at least four days of the year.
    const int before = (firstWeekday - weekStart + 7) % 7;
    // The index of the day week 1 starts on, negative when it starts in the old year. With Monday
    // weeks, a Thursday 1 January gives before = 3 and a start at -3; a Friday gives before = 4
    // and a start at 3, which is 4 January.
    const int firstWeek = before <= 3 ? -before : 7 - before;
    // The last week that starts within the year belongs to it only with four or more days inside.
    // In a 365-day year that begins on Thursday it starts at index 361 and has four, so the year
    // has 53 weeks; in one that begins on Monday it starts at 364 and has one, so the year has 52.
    const int lastWeekStart = firstWeek + 7 * ((facts.yearLength - 1 - firstWeek) / 7);
    const bool lastWeekIsOurs = facts.yearLength - lastWeekStart >= 4;
    const int weeks = (lastWeekStart - firstWeek) / 7 + (lastWeekIsOurs ? 1 : 0);
    if (yearDayIndex < firstWeek) {
        // These days belong to last year's final week. Whether that is week 52 or 53 depends on a
        // year the arguments don't describe, so both are listed.
        facts.weekNumbers = {52, 53, -1};
    } else if (yearDayIndex >= lastWeekStart && !lastWeekIsOurs) {
        // Week 1 of next year, which is -52 or -53 from that year's end depending on its length.
        facts.weekNumbers = {1, -52, -53};
    } else {
        const int week = (yearDayIndex - firstWeek) / 7 + 1;
        // The second number counts from the end: in a year of 52 weeks, week 52 is also -1 and
        // week 1 is also -52.
        facts.weekNumbers = {week, week - weeks - 1};
    }
    return facts;
}

// An absent part limits nothing. Otherwise the value may be named from either end: day 31 of 31 is
// also 31 - 31 - 1 = -1, and day 28 of a 28-day month is -1 too.
bool recurrenceValueMatches(const std::vector<int>& values, int positive, int length) {
    if (values.empty()) return true;
    return recurrenceContains(values, positive) || recurrenceContains(values, positive - length - 1);
}

// Whether a day satisfies the rule's day parts; `ordinals` says whether an
// nth weekday counts in its month (MONTHLY, or YEARLY with BYMONTH), in its
// year (YEARLY) or not at all (the other frequencies read a weekday alone).
bool recurrenceDayMatches(const RecurrenceRule& rule, const RecurrenceDayFacts& d) {
    // The parts limit one another, so the first that excludes the day settles it; within one part,
    // a single matching value is enough.
    if (!rule.months.empty() && !recurrenceContains(rule.months, d.month)) return false;
    if (!recurrenceValueMatches(rule.monthDays, d.monthDay, d.monthLength)) return false;
    if (!recurrenceValueMatches(rule.yearDays, d.yearDay, d.yearLength)) return false;
    if (!rule.weekNumbers.empty() && std::none_of(d.weekNumbers.begin(), d.weekNumbers.end(),
                                                  [&](int w) { return recurrenceContains(rule.weekNumbers, w); }))
        return false;
    if (rule.weekdays.empty()) return true;
    const bool inMonth = rule.frequency == RecurrenceFrequency::monthly ||
                         (rule.frequency == RecurrenceFrequency::yearly && !rule.months.empty());
    const bool inYear = rule.frequency == RecurrenceFrequency::yearly && rule.months.empty();
    for (const RecurrenceWeekday& w : rule.weekdays) {
        if (w.weekday != d.weekday) continue;
        if (w.ordinal == 0 || (!inMonth && !inYear)) return true;
        const int day = inMonth ? d.monthDay : d.yearDay;
        const int length = inMonth ? d.monthLength : d.yearLength;
        // Sevens are counted from each end, without looking at the calendar's weeks: in a month of
        // 31 days, day 15 is the third of its weekday (14 / 7 + 1), and day 25 is the last (6 / 7
        // + 1 = 1, so -1) while day 24 is the last but one.
        const int nth = (day - 1) / 7 + 1;
        const int nthFromEnd = -((length - day) / 7 + 1);
        if (w.ordinal == nth || w.ordinal == nthFromEnd) return true;
    }
    return false;
}

// The rule as the libraries read it: a MONTHLY or YEARLY rule without day
// parts repeats on DTSTART's day (and month).
RecurrenceRule recurrenceWithImplicitDay(RecurrenceRule rule) {
    const bool dayParts =
        !rule.monthDays.empty() || !rule.yearDays.empty() || !rule.weekNumbers.empty() || !rule.weekdays.empty();
    // With DTSTART's day unknown the rule stays open, so each day of its months counts as a match
    // and the check does not refuse it for its day.
    if (dayParts || rule.startMonthDay <= 0) return rule;
    if (rule.frequency == RecurrenceFrequency::monthly) rule.monthDays = {rule.startMonthDay};
    if (rule.frequency == RecurrenceFrequency::yearly) {
        rule.monthDays = {rule.startMonthDay};
        // Months the rule names are kept: a yearly rule in February that starts on the 31st
        // becomes 31 February and is refused.
        if (rule.months.empty() && rule.startMonth > 0) rule.months = {rule.startMonth};
    }
    return rule;
}

// An absent time part still gives one time, the start's own, so it counts as 1 in the product of
// times per day.
std::size_t recurrencePartCount(const std::vector<int>& values) { return values.empty() ? 1 : values.size(); }

}  // namespace

bool isSubDaily(RecurrenceFrequency frequency) {
    return frequency == RecurrenceFrequency::secondly || frequency == RecurrenceFrequency::minutely ||
           frequency == RecurrenceFrequency::hourly;
}

namespace {

// Tries each day of the fourteen year patterns against the day parts. Time parts need no search,
// since a usable hour, minute or second exists on any day; they matter again just for the size of
// the sets that BYSETPOS picks from.
bool recurrenceRuleCanMatchInAnyYear(const RecurrenceRule& given) {
    if (!recurrencePartUsable(given.months, 1, 12, false) || !recurrencePartUsable(given.monthDays, 1, 31, true) ||
        !recurrencePartUsable(given.yearDays, 1, 366, true) || !recurrencePartUsable(given.weekNumbers, 1, 53, true) ||
        !recurrencePartUsable(given.hours, 0, 23, false) || !recurrencePartUsable(given.minutes, 0, 59, false) ||
        !recurrencePartUsable(given.seconds, 0, 60, false) || !recurrencePartUsable(given.setPositions, 1, 366, true))
        return false;
    const RecurrenceRule rule = recurrenceWithImplicitDay(given);
    const bool setPositions = !rule.setPositions.empty() && (rule.frequency == RecurrenceFrequency::monthly ||
                                                             rule.frequency == RecurrenceFrequency::yearly);
    const std::size_t timesPerDay =
        recurrencePartCount(rule.hours) * recurrencePartCount(rule.minutes) * recurrencePartCount(rule.seconds);
    bool any = false;
    // The most days one month (MONTHLY) or one year (otherwise) matched in any pattern. It has to
    // be the largest, not a typical one, or a position reached only in long months would be
    // refused.
    std::size_t largestSet = 0;
    for (const bool leap : {false, true}) {
        for (int firstWeekday = 0; firstWeekday < 7; ++firstWeekday) {
            std::array<std::size_t, 13> perMonth{};
            std::size_t perYear = 0;
            for (int index = 0; index < (leap ? 366 : 365); ++index) {
                const RecurrenceDayFacts facts = recurrenceFactsOf(leap, firstWeekday, index, rule.weekStart);
                if (!recurrenceDayMatches(rule, facts)) continue;
                any = true;
                ++perMonth[static_cast<std::size_t>(facts.month)];
                ++perYear;
            }
            if (rule.frequency == RecurrenceFrequency::monthly)
                largestSet = std::max(largestSet, *std::max_element(perMonth.begin(), perMonth.end()));
            else largestSet = std::max(largestSet, perYear);
        }
    }
    if (!any) return false;
    if (!setPositions) return true;
    // Days times times per day bounds the set. A monthly rule on Mondays at one time has at most
    // five entries, so position 5 or -5 passes and 6 is refused; with two hours listed the bound
    // is ten. Repeated or unusable time values raise the bound, which can only let more through.
    const long long largest = static_cast<long long>(largestSet * timesPerDay);
    return std::any_of(rule.setPositions.begin(), rule.setPositions.end(),
                       [largest](int p) { return p != 0 && (p > 0 ? p : -static_cast<long long>(p)) <= largest; });
}

// What the check reads of a rule (not its COUNT or INTERVAL), as text: a
// part the check comes to read belongs here too.
std::string recurrenceMatchKey(const RecurrenceRule& rule) {
    // The separators keep different rules apart: 1 then 12 writes "1,12," where 11 then 2 writes
    // "11,2,", and the bar stops a month from reading as a month day. Order counts too, so the
    // same values listed differently get separate entries with equal answers.
    std::string key = std::to_string(static_cast<int>(rule.frequency)) + " " + std::to_string(rule.weekStart) + " " +
                      std::to_string(rule.startMonth) + " " + std::to_string(rule.startMonthDay);
    for (const std::vector<int>* part : {&rule.months, &rule.monthDays, &rule.yearDays, &rule.weekNumbers,
                                         &rule.setPositions, &rule.hours, &rule.minutes, &rule.seconds}) {
        key += '|';
        for (const int value : *part) key += std::to_string(value) + ',';
    }
    key += '|';
    for (const RecurrenceWeekday& day : rule.weekdays)
        key += std::to_string(day.ordinal) + ':' + std::to_string(day.weekday) + ',';
    return key;
}

// Rules repeat from file to file (every second Tuesday, the last weekday of
// the month), and the walk over fourteen kinds of year is the check's cost.
constexpr std::size_t recurrenceMatchesKept = 4096;

}  // namespace

// The lock is not held during the walk. Two threads may therefore work out the same rule at once,
// which is harmless: the answer depends on the key's contents alone, and `emplace` keeps whichever
// came first.
bool recurrenceRuleCanMatch(const RecurrenceRule& rule) {
    static std::mutex mutex;
    static std::unordered_map<std::string, bool> known;
    const std::string key = recurrenceMatchKey(rule);
    {
        std::lock_guard guard(mutex);
        if (const auto found = known.find(key); found != known.end()) return found->second;
    }
    const bool matches = recurrenceRuleCanMatchInAnyYear(rule);
    std::lock_guard guard(mutex);
    // Once the table is full nothing is evicted; further rules are worked out on each call.
    if (known.size() < recurrenceMatchesKept) known.emplace(key, matches);
    return matches;
}

std::optional<std::vector<WallSeconds>> subDailyOccurrences(const RecurrenceRule& rule, WallSeconds start,
                                                            std::optional<WallSeconds> until, WallSeconds from,
                                                            WallSeconds to, std::size_t limit, std::size_t budget,
                                                            const CancellationToken& cancellation) {
    std::vector<WallSeconds> found;
    if (cancellation.isCancelled()) return std::nullopt;
    // An empty list means the window surely holds nothing, whereas none means the answer is
    // unknown; callers must keep the two apart.
    if (!isSubDaily(rule.frequency) || limit == 0 || to <= from) return found;
    const long long unit = rule.frequency == RecurrenceFrequency::hourly     ? 3600
                           : rule.frequency == RecurrenceFrequency::minutely ? 60
                                                                             : 1;
    // An interval of zero or less counts as 1. A zero period would divide by zero below and never
    // advance.
    const long long period = unit * std::max(1, rule.interval);
    // Periods begin on a whole hour or minute, and the offsets put the rest back: an hourly rule
    // from 10:25 has its base at 10:00 and an offset of 25 minutes.
    const WallSeconds base = recurrenceFloorDiv(start, unit) * unit;
    const auto sortedOr = [](std::vector<int> values, int fallback, int high) {
        // Sorted and without repeats, so times come out in rising order and no time is counted
        // twice. The early returns and the COUNT below rely on both.
        std::erase_if(values, [high](int v) { return v < 0 || v > high; });
        if (values.empty()) values.push_back(fallback);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    };
    const long long startOfDay = start - recurrenceFloorDiv(start, recurrenceSecondsPerDay) * recurrenceSecondsPerDay;
    const int startMinute = static_cast<int>(startOfDay / 60 % 60);
    const int startSecond = static_cast<int>(startOfDay % 60);
    // The offsets within one period that the parts below the frequency expand to.
    std::vector<long long> offsets;
    if (rule.frequency == RecurrenceFrequency::hourly) {
        for (int m : sortedOr(rule.minutes, startMinute, 59))
            for (int s : sortedOr(rule.seconds, startSecond, 59)) offsets.push_back(m * 60LL + s);
    } else if (rule.frequency == RecurrenceFrequency::minutely) {
        for (int s : sortedOr(rule.seconds, startSecond, 59)) offsets.push_back(s);
    } else {
        offsets.push_back(0);
    }
    const bool limitsMinutes = rule.frequency != RecurrenceFrequency::hourly && !rule.minutes.empty();
    const bool limitsSeconds = rule.frequency == RecurrenceFrequency::secondly && !rule.seconds.empty();

    long long counted = 0;
    std::size_t work = 0;
    // Days and periods draw on one budget. Cancellation is polled once in 1024 steps to keep the
    // check cheap.
    const auto spent = [&]() { return ++work > budget || ((work & 1023) == 0 && cancellation.isCancelled()); };
    // `to` is exclusive, so when it falls on midnight the day it opens is not visited; `until` is
    // inclusive and its day is.
    long long lastDay = recurrenceFloorDiv(to - 1, recurrenceSecondsPerDay);
    if (until) lastDay = std::min(lastDay, recurrenceFloorDiv(*until, recurrenceSecondsPerDay));
    // A COUNT is counted from the start; without one, the app starts at `from`.
    const long long firstDay =
        recurrenceFloorDiv(rule.count > 0 ? start : std::max(start, from), recurrenceSecondsPerDay);
    for (long long dayNumber = firstDay; dayNumber <= lastDay; ++dayNumber) {
        if (spent()) return std::nullopt;
        const CivilDay day = civilFromDays(dayNumber);
        const bool leap = recurrenceLeapYear(day.year);
        const long long jan1 = daysFromCivil(CivilDay{day.year, 1, 1});
        const int firstWeekday = static_cast<int>(((jan1 % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
        const RecurrenceDayFacts facts =
            recurrenceFactsOf(leap, firstWeekday, static_cast<int>(dayNumber - jan1), rule.weekStart);
        // An excluded day costs one step, however many seconds it holds.
        if (!recurrenceDayMatches(rule, facts)) continue;
        const WallSeconds dayStart = dayNumber * recurrenceSecondsPerDay;
        const WallSeconds dayEnd = dayStart + recurrenceSecondsPerDay;
        // The first period at or after midnight, rounded up from the base so that the phase
        // carries over days. Every 5 hours from 22:00 gives (7200 + 18000 - 1) / 18000 = 1 on the
        // next day, which is 03:00 and not 00:00.
        long long k = dayStart <= base ? 0 : (dayStart - base + period - 1) / period;
        for (WallSeconds p = base + k * period; p < dayEnd; p = base + k * period) {
            if (spent()) return std::nullopt;
            const long long inDay = p - dayStart;
            const int hour = static_cast<int>(inDay / 3600);
            const int minute = static_cast<int>(inDay / 60 % 60);
            // Skip to the next hour or minute the parts allow rather than
            // through every period of one they exclude.
            WallSeconds skipTo = 0;
            if (!rule.hours.empty() && !recurrenceContains(rule.hours, hour)) skipTo = dayStart + (hour + 1) * 3600LL;
            else if (limitsMinutes && !recurrenceContains(rule.minutes, minute))
                skipTo = dayStart + hour * 3600LL + (minute + 1) * 60LL;
            else if (limitsSeconds && !recurrenceContains(rule.seconds, static_cast<int>(inDay % 60))) skipTo = p + 1;
            if (skipTo != 0) {
                // Rounds up to a period on the rule's own grid, and moves at least one on so the
                // loop advances. Every 7 minutes from 10:00 with hour 10 excluded: (3600 + 420 -
                // 1) / 420 = 9, so stepping resumes at 11:03.
                k = std::max(k + 1, (skipTo - base + period - 1) / period);
                continue;
            }
            for (long long offset : offsets) {
                const WallSeconds t = p + offset;
                // The first period may begin before the start: from 10:25 with minutes 10 and 40,
                // 10:10 is dropped and uses up none of the COUNT.
                if (t < start) continue;
                if ((until && t > *until) || t >= to) return found;
                // Counted before the window test, since occurrences ahead of `from` use up the
                // COUNT too; `limit` applies to the returned ones alone.
                if (rule.count > 0 && ++counted > rule.count) return found;
                if (t >= from) {
                    found.push_back(t);
                    if (found.size() >= limit) return found;
                }
            }
            ++k;
        }
    }
    return found;
}

}  // namespace perchlight
