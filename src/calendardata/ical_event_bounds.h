#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "calendardata/ical_line_reader.h"
#include "core/date.h"

namespace perchlight {

// Where the events of an iCalendar file lie, read from its lines while they
// are scanned for their kinds, so that a read of one week need not parse a
// file whose every event is certainly elsewhere. Told only for a file every
// event of which happens once (no RRULE, RDATE, EXRULE or RECURRENCE-ID),
// with plain times (a date, or a date and time, floating, UTC or with a
// TZID) and an end by DTEND, a plain DURATION or none, in a file of the
// usual build (one VCALENDAR of events, to-dos and zones, their alarms and
// observances, each zone's offsets under a day). Anything else, or any doubt
// (folded lines where they matter, a NUL byte, a lone carriage return, an
// unknown parameter), tells nothing and the file is parsed. Pure; any thread.
struct IcalEventBounds {
    // Wall-clock seconds since 1970-01-01 00:00, read as if in UTC: a zone
    // moves the instant by under a day, as does the local day of a date.
    long long earliestStart = 0;
    long long latestEnd = 0;  // no event ends, by its own times, after it
};

// How far an instant may lie from its wall-clock reading: under a day for
// any zone offset told, a day more for a local day's start and a changed
// offset's gap.
inline constexpr long long icalEventBoundsSlackSeconds = 2 * 86400;

// Whether no event of the file can meet [from, to): each ends before
// `from` or starts at or after `to`, with the slack either side.
bool icalEventsCertainlyOutside(const IcalEventBounds& bounds, Date from, Date to);

// Fed a file's content lines in order, tells the bounds of its events as above.
class IcalEventBoundsScan {
public:
    // The reader's current line.
    void contentLine(IcalLineReader& line);
    // The whole file held a NUL byte, which the parser stops at.
    void refuse() { failed_ = true; }
    // Whether nothing more can make it tell: further lines need not come.
    bool hasFailed() const { return failed_; }
    std::optional<IcalEventBounds> finish() const;

private:
    enum class Kind { calendar, event, todo, timezone, observance, alarm };
    void logicalLine(std::string_view line);
    void eventLine(std::string_view name, std::string_view line, std::size_t nameEnd);
    void endEvent();

    bool failed_ = false;
    bool closed_ = false;  // the root's END came
    bool fragile_ = false;  // a fold of the last line would change what was read
    std::vector<Kind> open_;  // the blocks begun and not yet ended
    // The event being read.
    std::optional<long long> start_;
    bool startIsDate_ = false;
    std::optional<long long> end_;
    std::optional<long long> duration_;
    std::size_t events_ = 0;
    IcalEventBounds bounds_;
};

}  // namespace perchlight
