/*
 * Gathers a series' candidate starts, collects its exclusions, then filters the first by the
 * second in one pass. Times are compared through the caller's SeriesClock, as instants or, for an
 * EXDATE date, as day numbers. No rule is stepped here: RRULE starts must arrive worked out.
 */
#include "calendardata/ical_series_starts.h"

#include <set>

namespace perchlight {

namespace {

// The day a wall time falls on, counted from 1970-01-01 (earlier days negative).
long long seriesDayOf(const SeriesClock& clock, const icaltimetype& time) {
    const long long wall = clock.wallOnStartClock(time);
    // Division rounds toward zero, so a part day before 1970 needs one less: -1 gives 0 - 1 = -1,
    // while -86400 divides evenly and stays -1.
    return wall / 86400 - (wall % 86400 < 0 ? 1 : 0);
}

}  // namespace

std::vector<icaltimetype> seriesStarts(icalcomponent* series, const icaltimetype& dtstart,
                                       std::vector<icaltimetype> ruleStarts, const SeriesClock& clock) {
    std::vector<icaltimetype> candidates{dtstart};
    candidates.insert(candidates.end(), ruleStarts.begin(), ruleStarts.end());
    for (icalproperty* p = icalcomponent_get_first_property(series, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(series, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) continue;
        t = clock.zoned(p, t);
        // After zoned(), so that a TZID wins; if DTSTART floats too, the time stays floating.
        if (!t.is_date && !t.zone && !icaltime_is_utc(t)) t.zone = dtstart.zone;
        candidates.push_back(t);
    }

    std::set<double> excluded;
    std::set<long long> excludedDays;
    for (icalproperty* p = icalcomponent_get_first_property(series, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(series, ICAL_EXDATE_PROPERTY)) {
        // The value as written: icalproperty_get_exdate would look its TZID
        // up in libical's built-in zones, unlocked; the clock resolves it.
        icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) continue;
        t = clock.zoned(p, t);
        if (!t.is_date && !t.zone && !icaltime_is_utc(t)) t.zone = dtstart.zone;
        if (t.is_date) excludedDays.insert(seriesDayOf(clock, t));
        else excluded.insert(clock.scale(t));
    }

    std::vector<icaltimetype> starts;
    std::set<double> seen;
    for (const icaltimetype& t : candidates) {
        const double at = clock.scale(t);
        // Doubles are matched exactly, so scale() must give equal instants the same value. DTSTART
        // went in first, so its form outlasts a duplicate's.
        if (excluded.count(at) || !seen.insert(at).second) continue;
        if (!excludedDays.empty() && excludedDays.count(seriesDayOf(clock, t))) continue;
        starts.push_back(t);
    }
    return starts;
}

}  // namespace perchlight
