#pragma once

#include <mutex>

namespace perchlight {

// libical guards its own process-wide state (its built-in zones, with its
// error flag kept per thread), and a parsed file's objects belong to the
// thread that parsed it: reading files needs no lock of ours. One lock
// serialises the uses of libical objects that other threads may also reach
// (a zone libical keeps for the whole process, the desktop store's objects).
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

private:
    std::unique_lock<std::mutex> lock_;
    LibicalLocked held_;
};

}  // namespace perchlight
