#pragma once

#include <vector>

#include <libical/ical.h>

namespace perchlight {

// How one reader of a series resolves and compares its times: the calendar
// folder through the file's own zones and the user's clock, the desktop store
// through the store's zones (its clock runs under the libical lock and
// holds the proof of it).
class SeriesClock {
public:
    virtual ~SeriesClock() = default;
    // A property's time with the zone of its TZID; dates, UTC and floating
    // times as they are.
    virtual icaltimetype zoned(icalproperty* property, icaltimetype time) const = 0;
    // Seconds on one scale, so that the same occurrence written two ways
    // compares equal.
    virtual double scale(const icaltimetype& time) const = 0;
    // `time` as DTSTART's clock shows it, in seconds since 1970-01-01 00:00
    // on that clock (icalWallSeconds); a date as it is.
    virtual long long wallOnStartClock(const icaltimetype& time) const = 0;
};

// The starts of one series, shared by every store so that each shows the
// same occurrences: DTSTART, `ruleStarts` (its RRULEs as the caller stepped
// them, on DTSTART's clock) and its RDATEs (one without a TZID on DTSTART's
// clock), each once, less its EXDATEs. An EXDATE time removes the start at
// that instant; an EXDATE date removes every start on that day as DTSTART's
// clock shows it, for a timed series too, as libical expands one. Unordered;
// the caller keeps those in its window and puts moved occurrences in place.
std::vector<icaltimetype> seriesStarts(icalcomponent* series, const icaltimetype& dtstart,
                                       std::vector<icaltimetype> ruleStarts, const SeriesClock& clock);

}  // namespace perchlight
