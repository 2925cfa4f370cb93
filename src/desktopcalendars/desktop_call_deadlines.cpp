/*
 * Puts time limits on calls by cancelling their GCancellable from one watcher thread. A
 * DesktopTimedCall arms its deadline when built and disarms it when destroyed; in between, the map
 * holds its own reference to the cancellable. Whoever takes an entry out of the map, be it
 * disarm(), quit() or the watcher, releases that reference after leaving the lock. The set of cut
 * calls lets the first cut of a source and call log a warning and repeats log only at debug level.
 */
#include "desktopcalendars/desktop_call_deadlines.h"

#include <vector>

#include <pthread.h>

#include "calendarstore/calendarstore_log.h"
#include "platform/thread_name.h"

namespace perchlight {

// The thread may enter run() before this constructor returns, so the members run() uses must be
// declared ahead of thread_.
DesktopCallDeadlines::DesktopCallDeadlines() : thread_([this] { run(); }) {}

DesktopCallDeadlines::~DesktopCallDeadlines() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // With the thread joined nobody else takes entries out; what is left is released without being
    // cancelled.
    for (auto& [id, entry] : armed_) g_object_unref(entry.second);
}

std::uint64_t DesktopCallDeadlines::arm(GCancellable* cancellable, DesktopClock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // After quit() a new call is cancelled at once and gets id 0, which its owner reads as nothing
    // to disarm. The lock is dropped first because cancelling runs handlers.
    if (quitting_) {
        lock.unlock();
        g_cancellable_cancel(cancellable);
        return 0;
    }
    const std::uint64_t id = next_++;
    armed_.emplace(id, std::make_pair(deadline, static_cast<GCancellable*>(g_object_ref(cancellable))));
    lock.unlock();
    // The new deadline may be earlier than the one the watcher is sleeping towards, so it has to
    // work out its wait again.
    wake_.notify_all();
    return id;
}

void DesktopCallDeadlines::disarm(std::uint64_t id) {
    GCancellable* released = nullptr;
    {
        std::lock_guard guard(mutex_);
        const auto found = armed_.find(id);
        // The watcher or quit() has already taken the entry, and the reference with it.
        if (found == armed_.end()) return;
        released = found->second.second;
        armed_.erase(found);
    }
    g_object_unref(released);
}

void DesktopCallDeadlines::quit() {
    std::map<std::uint64_t, std::pair<DesktopClock::time_point, GCancellable*>> all;
    {
        std::lock_guard guard(mutex_);
        quitting_ = true;
        // Swapping under the lock hands every entry to this call, so a disarm() running meanwhile
        // finds nothing and no reference is released twice.
        all.swap(armed_);
    }
    for (auto& [id, entry] : all) {
        g_cancellable_cancel(entry.second);
        g_object_unref(entry.second);
    }
}

bool DesktopCallDeadlines::quitting() const {
    std::lock_guard guard(mutex_);
    return quitting_;
}

bool DesktopCallDeadlines::firstCut(const std::string& source, const char* call) {
    std::lock_guard guard(mutex_);
    // True only for the first cut since the last answer: cut, cut, answered, cut gives true,
    // false, true.
    return cut_.insert(source + '\n' + call).second;
}

void DesktopCallDeadlines::answered(const std::string& source, const char* call) {
    std::lock_guard guard(mutex_);
    if (!cut_.empty()) cut_.erase(source + '\n' + call);
}

void DesktopCallDeadlines::run() {
    nameThread(pthread_self(), "app.perchlight.eds-deadline");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const DesktopClock::time_point now = DesktopClock::now();
        std::vector<GCancellable*> due;
        // The maximum stands for no deadline at all. With deadlines at 3 s and 8 s and the clock
        // at 5 s, the first is cut, and the next round waits until 8 s.
        DesktopClock::time_point next = DesktopClock::time_point::max();
        for (auto it = armed_.begin(); it != armed_.end();) {
            if (it->second.first <= now) {
                due.push_back(it->second.second);
                it = armed_.erase(it);
                continue;
            }
            next = std::min(next, it->second.first);
            ++it;
        }
        if (!due.empty()) {
            // Cancelling runs the call's own handlers: never under this lock.
            lock.unlock();
            for (GCancellable* cancellable : due) {
                g_cancellable_cancel(cancellable);
                g_object_unref(cancellable);
            }
            lock.lock();
            // Deadlines and stopping_ may have changed while the lock was open, so everything is
            // looked at afresh before waiting.
            continue;
        }
        if (next == DesktopClock::time_point::max()) wake_.wait(lock);
        else wake_.wait_until(lock, next);
    }
}

DesktopTimedCall::DesktopTimedCall(DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline,
                                   std::string source, const char* call)
    : deadlines_(deadlines),
      cancellable_(g_cancellable_new()),
      id_(0),
      started_(DesktopClock::now()),
      source_(std::move(source)),
      call_(call) {
    id_ = deadlines_.arm(cancellable_, deadline);
}

DesktopTimedCall::~DesktopTimedCall() {
    // Disarming comes before the check, so an entry still in the map can't fire in between. A call
    // that was not cancelled counts as answered, which makes its next cut a warning again.
    if (id_) deadlines_.disarm(id_);
    if (!g_cancellable_is_cancelled(cancellable_)) deadlines_.answered(source_, call_);
    g_object_unref(cancellable_);
}

bool DesktopTimedCall::cutShort() {
    if (!g_cancellable_is_cancelled(cancellable_)) return false;
    // Logs once per call object, however often it is asked. Quitting is tested before firstCut(),
    // so a call cancelled by quitting is not recorded as a cut.
    if (!logged_) {
        logged_ = true;
        const auto spent = std::chrono::duration<double>(DesktopClock::now() - started_).count();
        if (deadlines_.quitting())
            qCDebug(calendarStoreLog()) << "Desktop source" << source_.c_str() << call_ << "cancelled by quitting after"
                                        << spent << "s";
        else if (deadlines_.firstCut(source_, call_))
            qCWarning(calendarStoreLog()) << "Desktop source" << source_.c_str() << call_ << "cut short after" << spent
                                          << "s: the calendar service did not answer in time";
        else
            qCDebug(calendarStoreLog()) << "Desktop source" << source_.c_str() << call_ << "cut short again after"
                                        << spent << "s";
    }
    return true;
}

}  // namespace perchlight
