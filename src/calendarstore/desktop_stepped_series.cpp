/*
 * Lists the occurrences of a series whose repeat rule has been replaced by explicit dates:
 * DTSTART, the RDATEs and the components of moved occurrences, less whatever is excluded or moved
 * away. Times are first resolved through the zone lookup, then compared as seconds on one scale,
 * so the same instant written in two zones counts once. The exclusions must be gathered before the
 * first date is added, as each date is checked against them. The result is neither sorted nor
 * limited to a window; the caller filters it, and holds the libical lock throughout.
 */
#include "calendarstore/desktop_stepped_series.h"

#include <algorithm>
#include <set>

#include "calendarstore/ical_zone_rules.h"

namespace perchlight {

namespace {

// Seconds on one scale for comparing occurrences: UTC for zoned times, the
// wall clock for floating times and dates (which share DTSTART's clock).
long long desktopScale(const icaltimetype& time) {
    if (time.is_date || !time.zone) return icalWallSeconds(time);
    return static_cast<long long>(icaltime_as_timet_with_zone(time, time.zone));
}

// `time` moved `seconds` on the scale above, on its own clock.
icaltimetype desktopLater(icaltimetype time, long long seconds) {
    if (time.is_date || !time.zone) {
        const bool isDate = time.is_date != 0;
        icaltimetype later = icalWallTime(icalWallSeconds(time) + seconds);
        // The date flag is put back after the arithmetic: a date of 10 March moved by 86400
        // seconds must stay a date, 11 March, and not become a time at midnight.
        later.is_date = isDate;
        return later;
    }
    const icaltimezone* zone = time.zone;
    // Zoned times move by elapsed seconds in UTC, not on the wall clock. Where clocks skip from
    // 02:00 to 03:00, 01:30 plus 3600 seconds reads 03:30.
    icaltimetype later = icaltime_from_timet_with_zone(static_cast<time_t>(desktopScale(time) + seconds), 0,
                                                       const_cast<icaltimezone*>(zone));
    later.zone = zone;
    return later;
}

// An occurrence's end: its DTEND, else its start and DURATION, else its start.
icaltimetype desktopEndOf(const LibicalLocked& held, icalcomponent* event, const icaltimetype& start,
                          const DesktopZoneLookup& zones) {
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = desktopZonedTime(held, p, icalproperty_get_dtend(p), zones);
        // A DTEND that resolves to a null time is passed over, so DURATION still gets its chance.
        if (!icaltime_is_null_time(end)) return end;
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype length = icalproperty_get_duration(p);
        return desktopLater(start, icaldurationtype_as_int(length));
    }
    return start;
}

}  // namespace

// The guard's work shows only in the difference: the original has an RRULE and the guarded copy
// has none. A series that never had a rule gives false.
bool desktopSeriesWasStepped(icalcomponent* series, icalcomponent* guarded) {
    return icalcomponent_get_first_property(series, ICAL_RRULE_PROPERTY) &&
           !icalcomponent_get_first_property(guarded, ICAL_RRULE_PROPERTY);
}

std::vector<DesktopInstance> desktopSteppedInstances(const LibicalLocked& held, icalcomponent* stepped,
                                                     const std::vector<icalcomponent*>& moved,
                                                     const DesktopZoneLookup& zones) {
    std::vector<DesktopInstance> instances;
    icalproperty* startProperty = icalcomponent_get_first_property(stepped, ICAL_DTSTART_PROPERTY);
    if (!startProperty) return instances;
    const icaltimetype start = desktopZonedTime(held, startProperty, icalproperty_get_dtstart(startProperty), zones);
    if (icaltime_is_null_time(start)) return instances;
    // One length serves DTSTART and every RDATE: 09:00 to 10:30 gives 5400 seconds. An end before
    // the start is clamped to 0, so no occurrence ends before it begins.
    const long long length =
        std::max(0LL, desktopScale(desktopEndOf(held, stepped, start, zones)) - desktopScale(start));

    // Occurrences named elsewhere: excluded, or moved to a component of their own.
    std::set<long long> named;
    std::set<long long> excludedDays;  // a date EXDATE of a timed series: the whole day, on DTSTART's clock
    for (icalproperty* p = icalcomponent_get_first_property(stepped, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(stepped, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype excluded = desktopZonedTime(held, p, icalproperty_get_exdate(p), zones);
        if (icaltime_is_null_time(excluded)) continue;
        // Dividing by 86400 drops the time of day, leaving a day number that any time on that day
        // shares. In an all-day series a date is compared exactly like the other values instead.
        if (excluded.is_date && !start.is_date) excludedDays.insert(icalWallSeconds(excluded) / 86400);
        else named.insert(desktopScale(excluded));
    }
    for (icalcomponent* occurrence : moved) {
        icalproperty* p = icalcomponent_get_first_property(occurrence, ICAL_RECURRENCEID_PROPERTY);
        if (!p) continue;
        const icaltimetype id = desktopZonedTime(held, p, icalproperty_get_recurrenceid(p), zones);
        // RECURRENCE-ID is the slot the occurrence left, not where it went. Naming it keeps `add`
        // from listing the old slot beside the moved component.
        if (!icaltime_is_null_time(id)) named.insert(desktopScale(id));
    }

    std::set<long long> seen;
    const auto add = [&](icaltimetype at) {
        const long long scale = desktopScale(at);
        // `seen` lets a DTSTART repeated among the RDATEs through only once.
        if (named.count(scale) || !seen.insert(scale).second) return;
        if (!excludedDays.empty()) {
            icaltimetype wall = at;
            // The day must be read on DTSTART's clock: with a Berlin DTSTART in winter, an RDATE
            // of 23:30 UTC is 00:30 the next day there, and the next day's exclusion is the one
            // that applies.
            if (at.zone && !at.is_date && start.zone)
                wall = icaltime_convert_to_zone(at, const_cast<icaltimezone*>(start.zone));
            if (excludedDays.count(icalWallSeconds(wall) / 86400)) return;
        }
        instances.push_back({stepped, at, desktopLater(at, length)});
    };
    // DTSTART passes through the same checks, so an EXDATE can remove the first occurrence too.
    add(start);
    for (icalproperty* p = icalcomponent_get_first_property(stepped, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(stepped, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        // An RDATE holds either a time or a period; in the period form `time` is null and the
        // start is taken from the period.
        icaltimetype at = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (icaltime_is_null_time(at) || !icaltime_is_valid_time(at)) continue;
        at = desktopZonedTime(held, p, at, zones);
        // Without a TZID of its own an RDATE is on DTSTART's clock.
        if (!at.is_date && !at.zone && !icaltime_is_utc(at)) at.zone = start.zone;
        add(at);
    }
    // Moved occurrences bypass `add`: one that kept its original start, with only its other
    // details changed, has that very slot in `named` and would be dropped. Each uses its own end,
    // not the series' `length`.
    for (icalcomponent* occurrence : moved) {
        icalproperty* p = icalcomponent_get_first_property(occurrence, ICAL_DTSTART_PROPERTY);
        if (!p) continue;
        const icaltimetype at = desktopZonedTime(held, p, icalproperty_get_dtstart(p), zones);
        if (icaltime_is_null_time(at)) continue;
        instances.push_back({occurrence, at, desktopEndOf(held, occurrence, at, zones)});
    }
    return instances;
}

}  // namespace perchlight
