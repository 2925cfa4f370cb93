#include "calendarstore/libical_lock.h"

#include <QtGlobal>

namespace perchlight {

namespace {

std::mutex& libicalMutex() {
    static std::mutex lock;
    return lock;
}

// Whether this thread holds the lock: a second take would wait on itself.
thread_local bool libicalHeldHere = false;

}  // namespace

LibicalLock::LibicalLock() {
    Q_ASSERT_X(!libicalHeldHere, "LibicalLock", "the libical lock is taken twice by one thread");
    lock_ = std::unique_lock(libicalMutex());
    libicalHeldHere = true;
}

LibicalLock::~LibicalLock() { libicalHeldHere = false; }

}  // namespace perchlight
