#pragma once

#include <mutex>

namespace perchlight {

// libical 3.0 keeps process-wide state that it does not guard: its list of
// built-in zones (a TZID the system's zone folder has but zone.tab lacks is
// appended to it from any lookup, also from inside
// icalproperty_get_datetime_with_component and the icalcomponent_get_dtstart
// family when a TZID has no VTIMEZONE in its file), a built-in zone's lazy
// load, the parser's error-state table (icalparser_parse_string sets and
// restores it around every parse) and a few values it fills on first use.
// Every call that can reach that state is made under this one lock: parsing,
// resolving a TZID or a zone, reading a time with its zone, converting on a
// zone libical keeps. What a parsed file's own objects do without reaching
// it (reading properties, recurrence rules on zone-less times) runs
// unlocked, and a parsed file's objects belong to the thread that parsed it.
// The first lock also fills libical's first-use values (its zone list from
// zone.tab, the UTC zone): a reader that uses only the UTC zone calls
// `settleLibical()` first and needs no lock.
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
