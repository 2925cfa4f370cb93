/*
 * Runs each call on a detached thread of its own and tracks it through a map of busy uids and one
 * ticket per call. start() claims the uid, the thread frees it and marks the ticket done, and the
 * waiting methods watch that state. One mutex guards the map, the tickets and the quit flag.
 */
#include "desktopcalendars/desktop_source_lanes.h"

#include <thread>

#include <pthread.h>

#include "platform/thread_name.h"

namespace perchlight {

std::shared_ptr<DesktopSourceLanes::Ticket> DesktopSourceLanes::start(const std::string& uid,
                                                                      std::function<void()> call, std::string what,
                                                                      std::string* busyWith) {
    {
        std::lock_guard guard(mutex_);
        // After quit() this leaves `busyWith` as the caller set it, unlike the refusal for a busy
        // lane.
        if (quitting_) return nullptr;
        // emplace keeps an existing entry, so test and claim are one step: while "reading" holds a
        // uid, a "writing" call gets null and "reading" in `busyWith`.
        const auto [at, inserted] = busy_.emplace(uid, std::move(what));
        if (!inserted) {
            if (busyWith) *busyWith = at->second;
            return nullptr;
        }
    }
    auto ticket = std::make_shared<Ticket>();
    // The thread holds its own reference to the lanes, so the mutex and map last until the call
    // returns, whoever else lets go.
    std::thread([lanes = shared_from_this(), ticket, uid, call = std::move(call)] {
        nameThread(pthread_self(), "app.perchlight.eds-lane");
        call();
        std::function<void()> afterwards;
        {
            // Done in one locked step, so letGo() either stores its callback in time to run below
            // or sees `done` and refuses it.
            std::lock_guard guard(lanes->mutex_);
            lanes->busy_.erase(uid);
            ticket->done = true;
            afterwards = std::move(ticket->afterwards);
        }
        lanes->wake_.notify_all();
        // Outside the lock: it may start the lane's next call.
        if (afterwards) afterwards();
    }).detach();
    return ticket;
}

bool DesktopSourceLanes::letGo(const std::shared_ptr<Ticket>& ticket, std::function<void()> afterwards) {
    std::lock_guard guard(mutex_);
    if (ticket->done) return false;
    ticket->afterwards = std::move(afterwards);
    return true;
}

void DesktopSourceLanes::wait(const std::vector<std::shared_ptr<Ticket>>& tickets, DesktopClock::time_point deadline,
                              std::vector<bool>& ended, bool untilQuit) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, [&] {
        if (quitting_ && untilQuit) return true;
        for (const auto& ticket : tickets)
            if (ticket && !ticket->done) return false;
        return true;
    });
    ended.clear();
    // A null ticket does not hold up the wait above, yet reports false here.
    for (const auto& ticket : tickets) ended.push_back(ticket && ticket->done);
}

void DesktopSourceLanes::waitUntilFree(const std::string& uid, DesktopClock::time_point deadline) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, [&] { return quitting_ || busy_.count(uid) == 0; });
}

void DesktopSourceLanes::quit() {
    {
        std::lock_guard guard(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
}

bool DesktopSourceLanes::busy(const std::string& uid) const {
    std::lock_guard guard(mutex_);
    return busy_.count(uid) > 0;
}

}  // namespace perchlight
