#pragma once

#include <compare>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"

namespace perchlight {

// A day of the Gregorian calendar, whatever calendar the user reads dates in.
struct CivilDay {
    long long year = 0;
    int month = 0;
    int day = 0;

    friend auto operator<=>(const CivilDay&, const CivilDay&) = default;
};

// Days since 1970-01-01 of a proleptic Gregorian day, and back.
long long daysFromCivil(CivilDay day);
CivilDay civilFromDays(long long days);

// `days` days after (or before) the given day.
CivilDay addingDays(CivilDay day, long long days);
// Days from one day to another (negative when `to` comes first).
long long daysBetween(CivilDay from, CivilDay to);

// The app's one source of local days: which day an instant falls on, where a
// day starts and ends, and day arithmetic, all on ICU's zone rules, so that
// days keep their real length across daylight-saving changes (23 and 25
// hours) and where midnight itself is skipped (America/Santiago's first
// daylight-saving day starts at 01:00). Copies are cheap and share the zone;
// any thread may use one, as zones never change once built.
class DayCalendar {
public:
    // The zone in force at each question: follows `refreshZoneInForce`.
    static DayCalendar system();
    // A zone by its IANA id ("Europe/Berlin"); an id the zone rules do not
    // know reads as UTC, and `zoneId()` then says "Etc/Unknown". Each id's
    // zone is built once per process and shared.
    static DayCalendar inZone(std::string_view zoneId);
    static DayCalendar utc();
    static DayCalendar fixedOffset(long long secondsEastOfUtc);

    std::string zoneId() const;
    // Seconds east of UTC in force at the instant (daylight saving included).
    long long utcOffsetSeconds(Date date) const;

    CivilDay civilDay(Date date) const;
    // The first instant of the day: its midnight, or the first time after a
    // skipped midnight; the earlier of two midnights when clocks go back.
    Date startOfDay(CivilDay day) const;
    Date startOfDay(Date date) const { return startOfDay(civilDay(date)); }
    // The first instant of the following day; the day is [start, end).
    Date endOfDay(Date date) const;
    // The next local midnight strictly after `date` (the same as endOfDay).
    Date nextMidnight(Date date) const { return endOfDay(date); }
    // The same wall-clock time `days` days later (earlier when negative); a
    // time that does not exist on that day moves forward by the gap.
    Date addingDays(Date date, long long days) const;
    // Seconds from the start of the day to the start of the next.
    double dayLength(CivilDay day) const;
    // The instant a wall clock in this zone reads `secondsIntoDay` after the
    // day's midnight: a time skipped by a change moves forward by the gap, a
    // repeated one is its first occurrence.
    Date instantOf(CivilDay day, double secondsIntoDay) const;
    // Seconds the wall clock shows past the day's midnight at the instant.
    double secondsIntoDay(Date date) const;
    // Whether the zone rules know the zone (`inZone` with an unknown id does not).
    bool isKnownZone() const { return zoneId() != "Etc/Unknown"; }

    struct Zone;  // ICU's zone rules, kept out of this header

private:
    explicit DayCalendar(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
    std::shared_ptr<const Zone> zone() const;

    std::shared_ptr<const Zone> zone_;  // null: the zone in force
};

// Free forms kept for callers that pass the calendar along.
inline CivilDay civilDay(Date date, const DayCalendar& calendar) { return calendar.civilDay(date); }
// "YYYY-MM-DD" of the instant's civil day.
std::string dayKey(Date date, const DayCalendar& calendar);

// The IANA id of the zone in force: `TZ` when it names a zone ("Europe/Berlin",
// ":Europe/Berlin", a path under zoneinfo, ":" and any zone file such as
// /etc/localtime or a copy of it; empty means UTC, as for the C library),
// else the system's (`/etc/localtime`).
std::string zoneIdInForce();

// What the zone in force is read from in the environment, taken at once: a
// thread that reads the zone from it reads no environment while another
// thread may change it (glibc's `setenv` can move the array `getenv` walks).
struct ZoneVariables {
    std::optional<std::string> tz;  // `TZ`; none when unset
    std::filesystem::path zoneinfoFolder;  // as `zoneinfoFolder()` reads it
    // Reads the process's environment; ICU reads the variables that name its
    // data folders here too (it does so once, at its first data load).
    static ZoneVariables ofProcess();
};

// The zone `zoneIdInForce` reads, from `variables` alone: the system's
// zone through /etc/localtime's file rather than ICU's host detection (which
// reads `TZ` itself). None where only that detection could tell: a POSIX
// rule in `TZ`, or a host zone file that names no zone.
std::optional<std::string> zoneIdInForceFrom(const ZoneVariables& variables);
// Keeps the zone read from `variables` as the zone in force for
// `DayCalendar::system()`, unless one was read already; false when it
// could not tell the zone (the first question then reads it). Any thread.
bool readZoneInForce(const ZoneVariables& variables);

// The zone rules' one name for a zone and its aliases ("UTC" and "Etc/UTC"
// give the same); an id they do not know is kept as it is.
std::string canonicalZoneId(std::string_view id);
// Whether two ids name one zone, aliases included.
bool isSameZone(std::string_view a, std::string_view b);

// Re-reads the zone in force into the C library (`tzset`), ICU's default
// zone and `DayCalendar::system()`; true when the zone changed.
bool refreshZoneInForce();
// The same, giving the id it read (and whether it changed), so that a caller
// wanting both detects the zone once.
std::string refreshedZoneIdInForce(bool* changed = nullptr);
// The zone in force as `refreshedZoneIdInForce` reads it, reusing a reading
// under a second old while `TZ` is unchanged: a screenful of texts asks for
// the zone dozens of times, and each reading costs several file system calls.
// A change of the host's zone shows within a second (at once through
// `refreshZoneInForce`).
std::string recentZoneIdInForce();

}  // namespace perchlight
