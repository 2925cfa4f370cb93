#include "calendardata/libical_lock.h"

#include <QtGlobal>

#include <libical/ical.h>

namespace perchlight {

namespace {

std::mutex& libicalMutex() {
    static std::mutex lock;
    return lock;
}

// Whether this thread holds the lock: a second take would wait on itself.
thread_local bool libicalHeldHere = false;

// libical fills its zone list (zone.tab and the UTC zone), its TZID prefix and
// its zone folder's path on first use, checking without a lock: done once, under the lock,
// before any thread reads them. Every reading thread takes the lock (to
// parse) before it reads them, so it sees them filled.
void settleLibicalFirstUse() {
    static const bool settled = [] {
        icaltimezone_get_utc_timezone();
        // A TZID without libical's prefix: the lookup fills the prefix and finds nothing.
        icaltimezone_get_builtin_timezone_from_tzid("-");
        // The zone folder, which libical finds on first use and the TZID checks read.
        (void)icaltzutil_get_zone_directory();
        // Every error state non-fatal, whatever libical was built with: a
        // call that sets an error reads those states unlocked.
        icalerror_set_errors_are_fatal(0);
        icalerror_clear_errno();
        return true;
    }();
    (void)settled;
}

}  // namespace

LibicalLock::LibicalLock() {
    Q_ASSERT_X(!libicalHeldHere, "LibicalLock", "the libical lock is taken twice by one thread");
    lock_ = std::unique_lock(libicalMutex());
    libicalHeldHere = true;
    settleLibicalFirstUse();
}

LibicalLock::~LibicalLock() { libicalHeldHere = false; }

bool LibicalLock::isHeldHere() { return libicalHeldHere; }

void settleLibical() {
    // A thread that holds the lock took it after the first lock settled them.
    if (libicalHeldHere) return;
    static std::once_flag settled;
    std::call_once(settled, [] { const LibicalLock first; });
}

}  // namespace perchlight
