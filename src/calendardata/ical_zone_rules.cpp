#include "calendardata/ical_zone_rules.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include <libical/ical.h>

#include "calendardata/day_calendar.h"
#include "calendardata/recurrence_guard.h"

namespace perchlight {

namespace {

constexpr long long secondsPerDay = 86400;
// Bounds for a block that is not what zones look like (a DAILY rule, a rule
// that never reaches the year): a year's work stays small whatever it says.
constexpr int stepLimit = 2000;
constexpr std::size_t changesPerYearLimit = 400;

long long floorDays(double seconds) { return static_cast<long long>(std::floor(seconds / secondsPerDay)); }

}  // namespace

icaltimetype icalWallTime(long long seconds) {
    const long long days = floorDays(static_cast<double>(seconds));
    const CivilDay civil = civilFromDays(days);
    const long long inDay = seconds - days * secondsPerDay;
    icaltimetype t = icaltime_null_time();
    t.year = static_cast<int>(civil.year);
    t.month = civil.month;
    t.day = civil.day;
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

long long icalWallSeconds(const icaltimetype& t) {
    return daysFromCivil(CivilDay{t.year, t.month, t.day}) * secondsPerDay + t.hour * 3600LL + t.minute * 60LL +
           t.second;
}

namespace {

// The onsets in `year` of one RRULE of an observance, on its own clock.
void ruleOnsets(const std::string& text, const ZoneRules::Observance& observance, int year,
                std::vector<long long>& onsets) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE) return;
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date && rule.until.zone) {
        // UNTIL names the last onset in UTC; the iterator compares it with
        // wall times of the clock before the change.
        rule.until = icalWallTime(icalWallSeconds(rule.until) + observance.offsetFrom);
    }
    const icaltimetype start = icalWallTime(observance.start);
    // libical's iterator searches long for a rule no year satisfies.
    if (!icalRuleCanMatch(rule, start)) return;
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
    if (!iterator) {
        icalerror_clear_errno();
        return;
    }
    // Jump to the year asked for; a rule with COUNT cannot skip ahead.
    if (rule.count == 0 && year > start.year)
        icalrecur_iterator_set_start(iterator, icalWallTime(daysFromCivil(CivilDay{year, 1, 1}) * secondsPerDay));
    for (int step = 0; step < stepLimit; ++step) {
        const icaltimetype t = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(t) || t.year > year) break;
        if (t.year == year) onsets.push_back(icalWallSeconds(t));
    }
    icalrecur_iterator_free(iterator);
    icalerror_clear_errno();
}

}  // namespace

int ZoneRules::yearOf(double seconds) { return static_cast<int>(civilFromDays(floorDays(seconds)).year); }

ZoneRules::ZoneRules(std::vector<Observance> observances) : observances_(std::move(observances)) {}

std::size_t ZoneRules::expandedYears() const {
    std::shared_lock guard(mutex_);
    return years_.size();
}

const std::vector<ZoneRules::Change>* ZoneRules::yearLocked(int year, bool mayWork) const {
    if (const auto found = years_.find(year); found != years_.end()) return &found->second;
    if (!mayWork) return nullptr;
    std::vector<Change> changes;
    for (const Observance& o : observances_) {
        std::vector<long long> onsets;
        if (yearOf(static_cast<double>(o.start)) == year) onsets.push_back(o.start);
        for (long long date : o.dates)
            if (yearOf(static_cast<double>(date)) == year) onsets.push_back(date);
        if (yearOf(static_cast<double>(o.start)) <= year)
            for (const std::string& rule : o.rules) ruleOnsets(rule, o, year, onsets);
        for (long long onset : onsets)
            changes.push_back({static_cast<double>(onset - o.offsetFrom), o.offsetFrom, o.offsetTo});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    changes.erase(
        std::unique(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at == b.at; }),
        changes.end());
    if (changes.size() > changesPerYearLimit) changes.resize(changesPerYearLimit);
    return &years_.emplace(year, std::move(changes)).first->second;
}

std::optional<long long> ZoneRules::offsetLocked(double unixSeconds, bool mayWork) const {
    const int year = yearOf(unixSeconds);
    // A change in the next local year may fall on this UTC year's last day.
    for (int y = year + 1; y >= year - 1; --y) {
        const std::vector<Change>* changes = yearLocked(y, mayWork);
        if (!changes) return std::nullopt;
        for (auto it = changes->rbegin(); it != changes->rend(); ++it)
            if (it->at <= unixSeconds) return it->to;
    }
    return offsetBeforeLocked(year - 1, mayWork);
}

std::optional<long long> ZoneRules::offsetBeforeLocked(int year, bool mayWork) const {
    if (const auto found = before_.find(year); found != before_.end()) return found->second;
    if (!mayWork) return std::nullopt;
    // The last onset of any observance before the year: its own date for a
    // fixed one, else the last year its rule still ran (its UNTIL's year at
    // the latest), so a block from 1970 is never worked through year by year.
    const long long yearStart = daysFromCivil(CivilDay{year, 1, 1}) * secondsPerDay;
    std::optional<Change> last;
    const auto consider = [&](long long onset, const Observance& o) {
        if (onset >= yearStart) return;
        const Change change{static_cast<double>(onset - o.offsetFrom), o.offsetFrom, o.offsetTo};
        if (!last || change.at > last->at) last = change;
    };
    for (const Observance& o : observances_) {
        consider(o.start, o);
        for (long long date : o.dates) consider(date, o);
        const int first = yearOf(static_cast<double>(o.start));
        for (const std::string& text : o.rules) {
            int y = year - 1;
            const icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
            icalerror_clear_errno();
            if (!icaltime_is_null_time(rule.until)) y = std::min(y, rule.until.year + 1);
            for (int tries = 0; y >= first && tries < 3; --y, ++tries) {
                std::vector<long long> onsets;
                ruleOnsets(text, o, y, onsets);
                bool found = false;
                for (long long onset : onsets)
                    if (onset < yearStart) {
                        consider(onset, o);
                        found = true;
                    }
                if (found) break;
            }
        }
    }
    long long offset = 0;
    if (last) {
        offset = last->to;
    } else {
        // Before the first onset: the offset that onset changes from.
        const Observance* earliest = nullptr;
        for (const Observance& o : observances_)
            if (!earliest || o.start < earliest->start) earliest = &o;
        offset = earliest ? earliest->offsetFrom : 0;
    }
    before_.emplace(year, offset);
    return offset;
}

long long ZoneRules::offsetAt(double unixSeconds) const {
    // Most calls find their years worked out: they share the lock, and only
    // a year not yet worked out takes it alone.
    {
        std::shared_lock reading(mutex_);
        if (const auto offset = offsetLocked(unixSeconds, false)) return *offset;
    }
    std::unique_lock working(mutex_);
    return *offsetLocked(unixSeconds, true);
}

std::optional<double> ZoneRules::instantLocked(double wall, bool mayWork) const {
    // The offsets a day either side; a wall time reads right with one, both
    // (clocks went back: the first is taken) or neither (skipped: it moves on).
    const auto before = offsetLocked(wall - secondsPerDay, mayWork);
    const auto after = offsetLocked(wall + secondsPerDay, mayWork);
    if (!before || !after) return std::nullopt;
    const double early = wall - static_cast<double>(*before);
    const double late = wall - static_cast<double>(*after);
    const auto earlyOffset = offsetLocked(early, mayWork);
    const auto lateOffset = offsetLocked(late, mayWork);
    if (!earlyOffset || !lateOffset) return std::nullopt;
    const bool earlyFits = *earlyOffset == *before;
    const bool lateFits = *lateOffset == *after;
    if (earlyFits && lateFits) return std::min(early, late);
    if (lateFits) return late;
    return early;
}

double ZoneRules::instantOf(double wall) const {
    {
        std::shared_lock reading(mutex_);
        if (const auto instant = instantLocked(wall, false)) return *instant;
    }
    std::unique_lock working(mutex_);
    return *instantLocked(wall, true);
}

}  // namespace perchlight
