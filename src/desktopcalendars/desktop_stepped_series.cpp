/*
 * Turns a series whose starts are already written out as dates into a list of instances with start
 * and end. It takes one length from the series itself, notes which occurrences were replaced,
 * keeps the other starts that seriesStarts yields, then appends the replacements with their own
 * times. Times are compared as plain seconds from desktopScale, and DesktopSeriesClock gives
 * seriesStarts the same scale, so both agree on which times are equal.
 */
#include "desktopcalendars/desktop_stepped_series.h"

#include <algorithm>
#include <set>

#include "calendardata/ical_series_starts.h"
#include "calendardata/ical_zone_rules.h"

namespace perchlight {

namespace {

// Seconds on one scale for comparing occurrences: UTC for zoned times, the
// wall clock for floating times and dates (which share DTSTART's clock).
long long desktopScale(const icaltimetype& time) {
    // A 09:00 in a zone two hours ahead of UTC counts as 07:00 here, while a floating 09:00 stays
    // 09:00.
    if (time.is_date || !time.zone) return icalWallSeconds(time);
    return static_cast<long long>(icaltime_as_timet_with_zone(time, time.zone));
}

// `time` moved `seconds` on the scale above, on its own clock.
icaltimetype desktopLater(icaltimetype time, long long seconds) {
    if (time.is_date || !time.zone) {
        // The time is rebuilt from seconds, so the date flag is carried over: a date moved by
        // 86400 is the next day and still a date.
        const bool isDate = time.is_date != 0;
        icaltimetype later = icalWallTime(icalWallSeconds(time) + seconds);
        later.is_date = isDate;
        return later;
    }
    const icaltimezone* zone = time.zone;
    // The move is in elapsed time: 24 hours after 09:00, across a night when clocks go forward one
    // hour, is 10:00.
    icaltimetype later = icaltime_from_timet_with_zone(static_cast<time_t>(desktopScale(time) + seconds), 0,
                                                       const_cast<icaltimezone*>(zone));
    // desktopScale reads the zone from the time itself and would count one without it as floating.
    later.zone = zone;
    return later;
}

// An occurrence's end: its DTEND, else its start and DURATION, else its start.
icaltimetype desktopEndOf(const LibicalLocked& held, icalcomponent* event, const icaltimetype& start,
                          const DesktopZoneLookup& zones) {
    // A DTEND that resolves to a null time falls through to DURATION.
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = desktopZonedTime(held, p, icalproperty_get_dtend(p), zones);
        if (!icaltime_is_null_time(end)) return end;
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype length = icalproperty_get_duration(p);
        return desktopLater(start, icaldurationtype_as_int(length));
    }
    return start;
}

// A stepped series' times: TZIDs by the store's zones, compared on the scale above.
class DesktopSeriesClock : public SeriesClock {
public:
    DesktopSeriesClock(const LibicalLocked& held, const icaltimetype& start, const DesktopZoneLookup& zones)
        : held_(held), start_(start), zones_(zones) {}

    icaltimetype zoned(icalproperty* property, icaltimetype time) const override {
        return desktopZonedTime(held_, property, time, zones_);
    }
    double scale(const icaltimetype& time) const override { return static_cast<double>(desktopScale(time)); }
    long long wallOnStartClock(const icaltimetype& time) const override {
        // Without a zone on both sides there is nothing to convert, so the time keeps its own wall
        // clock. Otherwise 14:00 UTC, for a start two hours ahead of UTC, gives 16:00.
        if (time.is_date || !time.zone || !start_.zone || start_.is_date) return icalWallSeconds(time);
        return icalWallSeconds(icaltime_convert_to_zone(time, const_cast<icaltimezone*>(start_.zone)));
    }

private:
    // Held by reference, so the clock must not outlive the caller's lock and lookup; it is made
    // for a single seriesStarts call.
    const LibicalLocked& held_;
    icaltimetype start_;
    const DesktopZoneLookup& zones_;
};

}  // namespace

bool desktopSeriesWasStepped(icalcomponent* series, icalcomponent* guarded) {
    // A different pointer alone is not enough: a copy that still has an RRULE is left to the
    // library's expansion.
    return series != guarded && !icalcomponent_get_first_property(guarded, ICAL_RRULE_PROPERTY);
}

std::vector<DesktopInstance> desktopSteppedInstances(const LibicalLocked& held, icalcomponent* stepped,
                                                     const std::vector<icalcomponent*>& moved,
                                                     const DesktopZoneLookup& zones) {
    // Instances point at `stepped` or at a member of `moved` without owning it, so those
    // components must outlive the list.
    std::vector<DesktopInstance> instances;
    icalproperty* startProperty = icalcomponent_get_first_property(stepped, ICAL_DTSTART_PROPERTY);
    if (!startProperty) return instances;
    const icaltimetype start = desktopZonedTime(held, startProperty, icalproperty_get_dtstart(startProperty), zones);
    if (icaltime_is_null_time(start)) return instances;
    // 09:00 to 10:30 gives 5400, so an occurrence at 14:00 ends at 15:30. An end before the start
    // gives 0, not a negative length.
    const long long length =
        std::max(0LL, desktopScale(desktopEndOf(held, stepped, start, zones)) - desktopScale(start));

    // The occurrences moved to a component of their own, wherever they went.
    std::set<long long> movedFrom;
    for (icalcomponent* occurrence : moved) {
        icalproperty* p = icalcomponent_get_first_property(occurrence, ICAL_RECURRENCEID_PROPERTY);
        if (!p) continue;
        const icaltimetype id = desktopZonedTime(held, p, icalproperty_get_recurrenceid(p), zones);
        // Kept as seconds, so an id of 07:00 UTC also matches a start written as 09:00 two hours
        // ahead.
        if (!icaltime_is_null_time(id)) movedFrom.insert(desktopScale(id));
    }
    // The stepped rule's occurrences are RDATEs already.
    for (const icaltimetype& at : seriesStarts(stepped, start, {}, DesktopSeriesClock(held, start, zones)))
        if (!movedFrom.count(desktopScale(at))) instances.push_back({stepped, at, desktopLater(at, length)});
    // These use their own end, not the shared length: one moved to 16:00 and cut to 30 minutes
    // ends at 16:30.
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
