#include "calendardata/recurrence_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include <unicode/ucal.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_zone_rules.h"

namespace perchlight {

namespace {

constexpr long long guardSecondsPerDay = 86400;

std::vector<int> guardValues(const short* values, std::size_t size) {
    std::vector<int> out;
    for (std::size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
    return out;
}

RecurrenceFrequency guardFrequency(icalrecurrencetype_frequency frequency) {
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE: return RecurrenceFrequency::secondly;
    case ICAL_MINUTELY_RECURRENCE: return RecurrenceFrequency::minutely;
    case ICAL_HOURLY_RECURRENCE: return RecurrenceFrequency::hourly;
    case ICAL_DAILY_RECURRENCE: return RecurrenceFrequency::daily;
    case ICAL_WEEKLY_RECURRENCE: return RecurrenceFrequency::weekly;
    case ICAL_MONTHLY_RECURRENCE: return RecurrenceFrequency::monthly;
    default: return RecurrenceFrequency::yearly;
    }
}

// How far libical moves in one step of the rule's frequency, in seconds.
long long guardStepSeconds(RecurrenceFrequency frequency) {
    switch (frequency) {
    case RecurrenceFrequency::daily: return guardSecondsPerDay;
    case RecurrenceFrequency::weekly: return 7 * guardSecondsPerDay;
    case RecurrenceFrequency::monthly: return 28 * guardSecondsPerDay;
    case RecurrenceFrequency::yearly: return 365 * guardSecondsPerDay;
    default: return 1;
    }
}

// Days and weeks always move; months and years only where DTSTART's day
// exists in every month or year the move lands in; shorter periods by
// whole intervals of seconds.
icaltimetype guardMovedStart(const icalrecurrencetype& rule, RecurrenceFrequency frequency, icaltimetype start,
                             const icaltimetype& from) {
    if (rule.count > 0) return start;
    const long long interval = std::max<long long>(1, rule.interval);
    const long long gap = icalWallSeconds(from) - icalWallSeconds(start);
    if (isSubDaily(frequency)) {
        const long long unit = frequency == RecurrenceFrequency::hourly     ? 3600
                               : frequency == RecurrenceFrequency::minutely ? 60
                                                                            : 1;
        const long long steps = gap / (unit * interval) - 1;
        if (steps <= 0) return start;
        const bool isDate = start.is_date != 0;
        const icaltimezone* zone = start.zone;
        start = icalWallTime(icalWallSeconds(start) + steps * unit * interval);
        start.is_date = isDate;
        start.zone = zone;
        return start;
    }
    if (frequency == RecurrenceFrequency::daily || frequency == RecurrenceFrequency::weekly) {
        const long long stepDays = interval * (frequency == RecurrenceFrequency::weekly ? 7 : 1);
        const long long steps = gap / (stepDays * guardSecondsPerDay) - 1;
        if (steps <= 0) return start;
        const CivilDay day = addingDays(CivilDay{start.year, start.month, start.day}, steps * stepDays);
        start.year = static_cast<int>(day.year);
        start.month = day.month;
        start.day = day.day;
        return start;
    }
    // Another calendar's months and years are not the Gregorian ones counted here.
    if (icalRuleInOtherCalendar(rule)) return start;
    const long long months = (static_cast<long long>(from.year) - start.year) * 12 + (from.month - start.month);
    if (frequency == RecurrenceFrequency::monthly && start.day <= 28) {
        const long long steps = months / interval - 1;
        if (steps <= 0) return start;
        const long long month = start.month - 1 + steps * interval;
        start.year += static_cast<int>(month / 12);
        start.month = static_cast<int>(month % 12) + 1;
        return start;
    }
    if (frequency == RecurrenceFrequency::yearly && !(start.month == 2 && start.day == 29)) {
        const long long steps = (from.year - start.year) / interval - 1;
        if (steps > 0) start.year += static_cast<int>(steps * interval);
    }
    return start;
}

// Most rules a calendar holds ("every week", "every Monday and Thursday",
// "every year") can match without looking through every kind of year, which
// costs as much as parsing some hundred files: a rule with no parts but
// weekdays, each weekday every one of its kind, repeats on DTSTART's own day
// or on those weekdays, which every month holds.
bool guardPlainlyMatches(const RecurrenceRule& rule) {
    if (!rule.months.empty() || !rule.monthDays.empty() || !rule.yearDays.empty() || !rule.weekNumbers.empty() ||
        !rule.setPositions.empty() || !rule.hours.empty() || !rule.minutes.empty() || !rule.seconds.empty())
        return false;
    if (!rule.weekdays.empty())
        return std::all_of(rule.weekdays.begin(), rule.weekdays.end(), [](const RecurrenceWeekday& day) {
            return day.ordinal == 0 && day.weekday >= 0 && day.weekday <= 6;
        });
    if (rule.startMonthDay <= 0) return true;  // no day of its own: every day
    if (rule.frequency == RecurrenceFrequency::monthly) return rule.startMonthDay <= 31;
    if (rule.frequency == RecurrenceFrequency::yearly) {
        static constexpr int longestMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return rule.startMonth >= 1 && rule.startMonth <= 12 && rule.startMonthDay <= longestMonth[rule.startMonth];
    }
    return true;
}

// The calendars libical steps through ICU, upper-cased, read once.
const std::vector<std::string>& guardOtherCalendars() {
    static const std::vector<std::string> calendars = [] {
        std::vector<std::string> names;
        if (!icalrecurrencetype_rscale_is_supported()) return names;
        icalarray* listed = icalrecurrencetype_rscale_supported_calendars();
        for (std::size_t i = 0; listed && i < listed->num_elements; ++i) {
            const char* const* name = static_cast<const char* const*>(icalarray_element_at(listed, i));
            if (!name || !*name) continue;
            std::string upper(*name);
            for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            names.push_back(std::move(upper));
        }
        if (listed) icalarray_free(listed);
        icalerror_clear_errno();
        return names;
    }();
    return calendars;
}

// Whether libical's search for a rule in another calendar ends when no day
// matches. It searches without end through sets it cannot fill (BYSETPOS,
// an nth weekday with month days) and day by day through days no month of
// that calendar has; a rule whose parts name no month or day of the year
// is the same in every calendar and checked as a Gregorian one. Yearly and
// monthly rules with months, month days and plain weekdays stop at
// libical's last year, within a second even from the year 1.
// The most days each month of a calendar whose months libical numbers as
// ICU does (from 1, no leap months) has in the years around now, by month
// number; empty where ICU does not know the calendar. Worked out once a
// calendar (a few hundred of ICU's steps).
std::map<int, int> guardLongestMonths(const std::string& calendar) {
    static std::mutex mutex;
    static std::map<std::string, std::map<int, int>> known;
    std::lock_guard guard(mutex);
    if (const auto found = known.find(calendar); found != known.end()) return found->second;
    std::map<int, int> longest;
    std::string locale = "en@calendar=";
    for (char c : calendar) locale += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(u"UTC", -1, locale.c_str(), UCAL_DEFAULT, &status);
    if (U_SUCCESS(status) && cal) {
        ucal_setMillis(cal, static_cast<UDate>(std::time(nullptr)) * 1000.0, &status);
        const int32_t year = ucal_get(cal, UCAL_EXTENDED_YEAR, &status);
        // Forty years hold every leap pattern of these calendars (Persian's 33-year one at most).
        for (int32_t y = year - 20; U_SUCCESS(status) && y < year + 20; ++y) {
            for (int32_t month = 0; U_SUCCESS(status) && month < 13; ++month) {
                ucal_clear(cal);
                ucal_set(cal, UCAL_EXTENDED_YEAR, y);
                ucal_set(cal, UCAL_MONTH, month);
                ucal_set(cal, UCAL_DATE, 1);
                const int32_t days = ucal_getLimit(cal, UCAL_DATE, UCAL_ACTUAL_MAXIMUM, &status);
                // A month past the year's last rolls into the next year.
                if (U_SUCCESS(status) && ucal_get(cal, UCAL_MONTH, &status) == month)
                    longest[month + 1] = std::max(longest[month + 1], static_cast<int>(days));
            }
        }
    }
    if (cal) ucal_close(cal);
    if (U_FAILURE(status)) longest.clear();
    known[calendar] = longest;
    return longest;
}

// Whether a month day of the rule falls in one of its months in some year:
// libical searches until its last year for one no month has (the 7th of
// the Ethiopic 13th month, of 5 or 6 days), which takes seconds. Calendars
// with leap months (Hebrew, Chinese, Dangi) number their months otherwise
// and pass here; their months are 29 or 30 days long.
bool guardMonthDaysFit(const std::string& calendar, const RecurrenceRule& parts) {
    if (parts.monthDays.empty() || calendar == "HEBREW" || calendar == "CHINESE" || calendar == "DANGI") return true;
    const std::map<int, int> longest = guardLongestMonths(calendar);
    if (longest.empty()) return true;
    for (const auto& [month, days] : longest) {
        if (!parts.months.empty() && std::find(parts.months.begin(), parts.months.end(), month) == parts.months.end())
            continue;
        for (int day : parts.monthDays)
            if (std::abs(day) <= days) return true;
    }
    return false;
}

bool guardOtherCalendarSearchEnds(const icalrecurrencetype& rule, const RecurrenceRule& parts) {
    const char* known = icalKnownCalendar(rule.rscale);
    if (!known) return false;
    std::string calendar = known;
    for (char& c : calendar) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (parts.months.empty() && parts.monthDays.empty() && parts.yearDays.empty() && parts.weekNumbers.empty())
        return true;
    if (parts.frequency != RecurrenceFrequency::yearly && parts.frequency != RecurrenceFrequency::monthly) return false;
    if (!parts.setPositions.empty() || !parts.yearDays.empty() || !parts.weekNumbers.empty()) return false;
    if (std::any_of(parts.weekdays.begin(), parts.weekdays.end(),
                    [](const RecurrenceWeekday& d) { return d.ordinal != 0; }))
        return false;
    // Months of 31 days only where the months are Gregorian ones, or Persian and Indian.
    const bool longMonths = calendar == "PERSIAN" || calendar == "INDIAN" || calendar == "JAPANESE" ||
                            calendar == "BUDDHIST" || calendar == "ROC" || calendar == "ISO8601";
    const int longest = longMonths ? 31 : 30;
    return std::all_of(parts.monthDays.begin(), parts.monthDays.end(),
                       [longest](int day) { return day != 0 && day >= -longest && day <= longest; }) &&
           std::all_of(parts.months.begin(), parts.months.end(), [](int month) { return month >= 1 && month <= 13; }) &&
           guardMonthDaysFit(calendar, parts);
}

// The work libical may do for one rule: the periods it passes, or in
// another calendar its steps, each through ICU: some microseconds in most
// (Hebrew, Ethiopic, Islamic), most of a millisecond in the astronomical
// ones (Chinese, Dangi). Their caps keep a rule's read near a tenth of a
// second, counted in steps so that what is shown never depends on the
// machine's load: a dozen years of monthly, a century of yearly steps.
std::size_t guardBudgetOf(const icalrecurrencetype& rule) {
    if (!icalRuleInOtherCalendar(rule)) return recurrenceWorkBudget;
    const char* calendar = icalKnownCalendar(rule.rscale);
    const bool astronomical = calendar && (strcasecmp(calendar, "CHINESE") == 0 || strcasecmp(calendar, "DANGI") == 0);
    return astronomical ? recurrenceAstronomicalCalendarBudget : recurrenceOtherCalendarBudget;
}

GuardedOccurrences guardRefused() {
    GuardedOccurrences refused;
    refused.refused = true;
    return refused;
}

}  // namespace

RecurrenceRule recurrenceRuleOf(const icalrecurrencetype& rule, const icaltimetype& start) {
    RecurrenceRule parts;
    parts.frequency = guardFrequency(rule.freq);
    parts.interval = std::max<int>(1, rule.interval);
    parts.count = rule.count > 0 ? rule.count : 0;
    for (int month : guardValues(rule.by_month, ICAL_BY_MONTH_SIZE))
        parts.months.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
    parts.monthDays = guardValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    parts.yearDays = guardValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    parts.weekNumbers = guardValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    parts.setPositions = guardValues(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    parts.hours = guardValues(rule.by_hour, ICAL_BY_HOUR_SIZE);
    parts.minutes = guardValues(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    parts.seconds = guardValues(rule.by_second, ICAL_BY_SECOND_SIZE);
    for (int day : guardValues(rule.by_day, ICAL_BY_DAY_SIZE)) {
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day)));
        if (weekday < ICAL_SUNDAY_WEEKDAY || weekday > ICAL_SATURDAY_WEEKDAY) continue;
        parts.weekdays.push_back(
            {weekday - ICAL_SUNDAY_WEEKDAY, icalrecurrencetype_day_position(static_cast<short>(day))});
    }
    if (rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY)
        parts.weekStart = rule.week_start - ICAL_SUNDAY_WEEKDAY;
    parts.startMonth = start.month;
    parts.startMonthDay = start.day;
    return parts;
}

icaltimetype recurrenceMovedStart(const icalrecurrencetype& rule, const icaltimetype& start, const icaltimetype& from) {
    return guardMovedStart(rule, guardFrequency(rule.freq), start, from);
}

const char* icalKnownCalendar(const char* rscale) {
    if (!rscale) return nullptr;
    for (const std::string& known : guardOtherCalendars())
        if (strcasecmp(known.c_str(), rscale) == 0) return known.c_str();
    return nullptr;
}

bool icalRuleInOtherCalendar(const icalrecurrencetype& rule) {
    return rule.rscale && *rule.rscale && strcasecmp(rule.rscale, "GREGORIAN") != 0;
}

bool icalRuleCanMatch(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.freq == ICAL_NO_RECURRENCE) return false;
    RecurrenceRule parts = recurrenceRuleOf(rule, start);
    // libical's iterator never yields a daily rule's month days counted from
    // the month's end (in any calendar): it searches on to its last year
    // instead, a third of a second a call. No reader built on it shows them.
    if (parts.frequency == RecurrenceFrequency::daily && !parts.monthDays.empty() &&
        std::all_of(parts.monthDays.begin(), parts.monthDays.end(), [](int day) { return day < 0; }))
        return false;
    if (icalRuleInOtherCalendar(rule)) {
        if (!guardOtherCalendarSearchEnds(rule, parts)) return false;
        // The parts that name no month or day of the year (weekdays, times,
        // an nth weekday of a month) are checked as a Gregorian rule's: no
        // calendar's month is longer. A leap year of 13 months holds more
        // than 53 of a weekday, so a set position past that is refused.
        parts.months.clear();
        parts.monthDays.clear();
        parts.yearDays.clear();
        parts.weekNumbers.clear();
        parts.startMonth = parts.startMonthDay = 1;
    }
    return guardPlainlyMatches(parts) || recurrenceRuleCanMatch(parts);
}

GuardedOccurrences guardedRuleOccurrences(const icalrecurrencetype& rule, const icaltimetype& start,
                                          const icaltimetype& from, const icaltimetype& to, std::size_t limit,
                                          const CancellationToken& cancellation) {
    GuardedOccurrences result;
    if (limit == 0 || icalWallSeconds(to) <= icalWallSeconds(from)) return result;
    if (!icalRuleCanMatch(rule, start)) return guardRefused();
    const RecurrenceRule parts = recurrenceRuleOf(rule, start);
    const long long fromSeconds = icalWallSeconds(from);
    const long long toSeconds = icalWallSeconds(to);

    if (isSubDaily(parts.frequency)) {
        std::optional<WallSeconds> until;
        if (!icaltime_is_null_time(rule.until))
            until = icalWallSeconds(rule.until) + (rule.until.is_date ? guardSecondsPerDay - 1 : 0);
        const auto stepped = subDailyOccurrences(parts, icalWallSeconds(start), until, fromSeconds, toSeconds, limit,
                                                 recurrenceWorkBudget, cancellation);
        if (!stepped) return guardRefused();
        for (WallSeconds t : *stepped) {
            icaltimetype time = icalWallTime(t);
            time.is_date = start.is_date;
            result.starts.push_back(time);
        }
        return result;
    }

    icaltimetype first = start;
    first.zone = nullptr;
    first = guardMovedStart(rule, parts.frequency, first, from);
    // libical writes the RSCALE it steps in lower case where the rule points
    // (a string of the caller's, or the one `icalKnownCalendar` hands out to
    // every thread): it gets a copy of its own.
    icalrecurrencetype stepped = rule;
    std::string calendar = rule.rscale ? rule.rscale : "";
    if (rule.rscale) stepped.rscale = calendar.data();
    icalrecur_iterator* iterator = icalrecur_iterator_new(stepped, first);
    if (!iterator) {
        icalerror_clear_errno();
        return guardRefused();
    }
    const long long step = guardStepSeconds(parts.frequency);
    const std::size_t budget = guardBudgetOf(rule);
    long long last = icalWallSeconds(first);
    std::size_t work = 0;
    std::size_t calls = 0;
    bool refused = false;
    for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterator)) {
        const long long at = icalWallSeconds(t);
        // The periods libical passed to reach this one, not the calls; in
        // another calendar its steps, each one through ICU.
        work += icalRuleInOtherCalendar(rule) ? 1 : 1 + static_cast<std::size_t>(std::max(0LL, at - last) / step);
        last = at;
        if (work > budget || ((++calls & 255) == 0 && cancellation.isCancelled())) {
            refused = true;
            break;
        }
        if (at >= toSeconds) break;
        if (at < fromSeconds) continue;
        t.zone = nullptr;
        t.is_date = start.is_date;
        result.starts.push_back(t);
        if (result.starts.size() >= limit) break;
    }
    icalrecur_iterator_free(iterator);
    icalerror_clear_errno();
    if (refused) return guardRefused();
    return result;
}

}  // namespace perchlight
