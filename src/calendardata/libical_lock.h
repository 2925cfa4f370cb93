#pragma once

#include <mutex>

namespace perchlight {

// libical 3.0 keeps process-wide state that it does not guard, and every
// call that can reach it is made under this one lock. What reaches it, read
// from libical 3.0.16's sources:
// - The list of built-in zones. icaltimezone_get_builtin_timezone appends a
//   zone that the system's zone folder has and zone.tab lacks (it reads the
//   file, icaltzutil_fetch_timezone) with no lock of its own; _from_tzid,
//   _from_offset and icaltimezone_get_builtin_timezones read or grow it.
//   They are reached from inside icalproperty_get_datetime_with_component
//   whenever a TZID has no VTIMEZONE in its file, and so from
//   icalproperty_get_exdate, icalcomponent_get_dtstart, _get_dtend (DTEND,
//   or DTSTART with DURATION), _get_due, _get_duration (but for a DURATION
//   alone), _get_span and _foreach_recurrence; not from
//   icalproperty_get_rdate or _get_recurrenceid, which read the value as
//   written.
// - A built-in zone's rules, loaded on first use and widened to the years
//   asked: icaltimezone_get_tzid, _get_tznames, _get_component,
//   _get_utc_offset, _get_utc_offset_of_utc_time and _convert_time on such
//   a zone, and what converts through them (icaltime_convert_to_zone,
//   icaltime_as_timet_with_zone, icaltime_from_timet_with_zone,
//   icaltime_compare, a recurrence iterator with a zoned start). A file's
//   own VTIMEZONE zone is its file's alone.
// - The error states: icalparser_parse_string (and
//   icalcomponent_new_from_string) set and restore them around every parse,
//   as do the readers of PERIOD and REQUEST-STATUS values;
//   icalerror_set_errors_are_fatal and ical_set_unknown_token_handling_setting
//   set global values. A call that sets an error reads those states: the
//   first lock makes every error non-fatal, so what it reads makes no
//   difference. The error code itself is per thread.
// - Values filled on first use: the zone list from zone.tab, the UTC zone,
//   the TZID prefix, the zone folder's path. The first lock fills them: a
//   reader that uses only the UTC zone calls `settleLibical()` first and
//   needs no lock.
// So: parsing, resolving a TZID or a zone, reading a time with its zone
// (IcalZones::timeOf, or the value as written and its TZID resolved under
// the lock), and converting on a built-in zone run under the lock. What a
// parsed file's own objects do without reaching it (reading properties and
// values, recurrence rules on zone-less times, freeing) runs unlocked, and a
// parsed file's objects belong to the thread that parsed it. The test
// LibicalSharedState wraps the entry points above and fails any test whose
// call reaches one without the lock.
//
// libecal, in the desktop store, calls libical on the store's threads
// without this lock. The store takes it for what it can: it resolves TZIDs
// from the client's zones and libical's built-in ones (which the client
// copies in), and sets the client's default zone, under the lock, before
// any call to the service. What remains: the client parses every object it
// is sent (setting the error states, harmless as above), and its expansion
// of a series (e_cal_client_generate_instances_for_object_sync) clones the
// series and reads its DTSTART, DTEND and EXDATEs through libical's getters,
// which look a TZID up in the built-in zone list unlocked.
//
// The lock is not recursive and is never taken twice by one thread: only a
// `LibicalLock` takes it, and a function that runs while it is held takes a
// `const LibicalLocked&` (the proof that its caller holds it) instead of
// taking it again. A function without that parameter holds no lock on entry
// and may take it for its own bounded work. Debug builds stop at once on a
// thread that takes it twice instead of waiting for good.

class LibicalLock;

// Proof that the calling thread holds the libical lock; only a
// `LibicalLock` makes one, and it lives no longer than the lock.
class LibicalLocked {
public:
    LibicalLocked(const LibicalLocked&) = delete;
    LibicalLocked& operator=(const LibicalLocked&) = delete;

private:
    friend class LibicalLock;
    LibicalLocked() = default;
};

// Holds the lock for its lifetime; it converts to the proof that it does.
class LibicalLock {
public:
    LibicalLock();
    ~LibicalLock();
    LibicalLock(const LibicalLock&) = delete;
    LibicalLock& operator=(const LibicalLock&) = delete;

    operator const LibicalLocked&() const { return held_; }  // NOLINT(google-explicit-constructor)

    // Whether the calling thread holds the lock now: for checks that a
    // call reaching libical's shared state is made under it.
    static bool isHeldHere();

private:
    std::unique_lock<std::mutex> lock_;
    LibicalLocked held_;
};

// Makes sure libical's first-use values are filled (by the first lock of
// the process) before the caller reads them. Takes the lock at most once per
// process; a thread that holds it returns at once.
void settleLibical();

}  // namespace perchlight
