#pragma once

// The GLib side: included only by files that talk to Evolution Data Server,
// before any Qt header (see desktop_store_session.h).
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace perchlight {

using DesktopClock = std::chrono::steady_clock;

// Cuts the desktop store's calls short. Every call that can wait on the
// store's services carries a GCancellable armed here; one thread, asleep
// until the nearest deadline, cancels it then. `quit()` cancels every armed
// call and each one armed after it at once, so nothing waits on the service
// while the app quits. Any thread.
class DesktopCallDeadlines {
public:
    DesktopCallDeadlines();
    ~DesktopCallDeadlines();
    DesktopCallDeadlines(const DesktopCallDeadlines&) = delete;
    DesktopCallDeadlines& operator=(const DesktopCallDeadlines&) = delete;

    // Cancels `cancellable` at `deadline` unless disarmed first; returns the
    // arming's id. Quitting, it is cancelled at once.
    std::uint64_t arm(GCancellable* cancellable, DesktopClock::time_point deadline);
    void disarm(std::uint64_t id);
    void quit();
    bool quitting() const;
    // Whether a call of this name to this source is cut short for the first
    // time since one answered (so that it is said once), and that one did.
    bool firstCut(const std::string& source, const char* call);
    void answered(const std::string& source, const char* call);

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, std::pair<DesktopClock::time_point, GCancellable*>> armed_;
    std::uint64_t next_ = 1;
    bool quitting_ = false;
    bool stopping_ = false;
    std::set<std::string> cut_;  // source and call names
    std::thread thread_;
};

// One call into the store with its deadline: hand `cancellable()` to the
// call, then ask `cutShort()` whether the deadline (or quitting) ended it.
// Logs the source, the call and the time spent when it was cut short: a
// warning the first time, quietly again until such a call answers.
class DesktopTimedCall {
public:
    DesktopTimedCall(DesktopCallDeadlines& deadlines, DesktopClock::time_point deadline, std::string source,
                     const char* call);
    ~DesktopTimedCall();
    DesktopTimedCall(const DesktopTimedCall&) = delete;
    DesktopTimedCall& operator=(const DesktopTimedCall&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    // Whether the call was cancelled by its deadline or by quitting (logged once).
    bool cutShort();

private:
    DesktopCallDeadlines& deadlines_;
    GCancellable* cancellable_;
    std::uint64_t id_;
    DesktopClock::time_point started_;
    std::string source_;
    const char* call_;
    bool logged_ = false;
};

// How long one call may wait on the store's services, and how long one
// source's whole read may take (its open, its query, its zones and its
// expansion), well inside the cards' own 15-second limit.
inline constexpr std::chrono::milliseconds desktopOpenTime{5000};
inline constexpr std::chrono::milliseconds desktopQueryTime{5000};
inline constexpr std::chrono::milliseconds desktopZoneTime{2000};
inline constexpr std::chrono::milliseconds desktopSourceReadTime{10000};
// The store's services started on a cold disk.
inline constexpr std::chrono::milliseconds desktopStartTime{25000};

// The earlier of `deadline` and `within` from now.
inline DesktopClock::time_point desktopDeadline(DesktopClock::time_point deadline, std::chrono::milliseconds within) {
    return std::min(deadline, DesktopClock::now() + within);
}

}  // namespace perchlight
