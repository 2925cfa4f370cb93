#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <libical/ical.h>

namespace perchlight {

// The rules of one VTIMEZONE block: its STANDARD and DAYLIGHT observances,
// worked out a year at a time, and only for the years around the times that
// are asked for, never from the block's first onset on (often 1970 or 1601).
// Wall times are seconds since 1970-01-01 00:00 read on the zone's own
// clock. Safe to share between threads: the years are worked out under the
// rules' own lock, each with a recurrence iterator of its own; reads of years
// already worked out share it.
class ZoneRules {
public:
    struct Observance {
        long long start = 0;  // DTSTART, on the clock before the change
        int offsetFrom = 0;  // seconds east of UTC before the change
        int offsetTo = 0;  // and after it
        std::vector<std::string> rules;  // RRULE values, as written
        std::vector<long long> dates;  // RDATEs, wall times like `start`
    };

    explicit ZoneRules(std::vector<Observance> observances);

    bool isEmpty() const { return observances_.empty(); }
    // Seconds east of UTC in force at the instant (seconds since 1970 UTC).
    long long offsetAt(double unixSeconds) const;
    // The instant the zone's clock reads `wallSeconds`: a time skipped by a
    // change moves forward by the gap, a repeated one is its first
    // occurrence (as `DayCalendar::instantOf` reads local times).
    double instantOf(double wallSeconds) const;
    // How many years have been worked out so far.
    std::size_t expandedYears() const;

    static int yearOf(double seconds);

private:
    struct Change {
        double at;  // seconds since 1970 UTC
        int from;
        int to;
    };
    // Each none when a year it needs is not worked out and `mayWork` is
    // false (the lock is only shared); with `mayWork` (held alone), never none.
    const std::vector<Change>* yearLocked(int year, bool mayWork) const;
    std::optional<long long> offsetLocked(double unixSeconds, bool mayWork) const;
    // The offset in force when the local year begins.
    std::optional<long long> offsetBeforeLocked(int year, bool mayWork) const;
    std::optional<double> instantLocked(double wall, bool mayWork) const;

    std::vector<Observance> observances_;
    mutable std::shared_mutex mutex_;
    mutable std::map<int, std::vector<Change>> years_;
    mutable std::map<int, long long> before_;
};

// A libical time's date and clock fields as seconds since 1970-01-01 00:00
// on the same clock, and back; the zone, if any, is not looked at.
long long icalWallSeconds(const icaltimetype& t);
icaltimetype icalWallTime(long long wallSeconds);

}  // namespace perchlight
