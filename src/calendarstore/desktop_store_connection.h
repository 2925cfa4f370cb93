#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "calendar/calendar_reading.h"
#include "core/cancellation.h"
#include "reminders/reminder_records.h"

namespace perchlight {

class DesktopStoreSession;
class DesktopStoreWorker;

// Where the desktop's calendar store (Evolution Data Server) stands: not
// started (no card reads it), still answering its first call, answering, or
// not there (not installed, or no session bus).
enum class DesktopStoreState { idle, connecting, connected, unavailable };

// The one connection to the desktop's calendar store, shared by the reminders'
// and the calendar's stores. Everything that talks to the store runs on its
// worker (its own thread and GLib context); the operations below are called
// only from jobs posted there.
class DesktopStoreConnection {
public:
    // Nothing starts until `start()` or the first job: a user of the calendar
    // folder never starts the desktop store's services.
    DesktopStoreConnection();
    ~DesktopStoreConnection();
    DesktopStoreConnection(const DesktopStoreConnection&) = delete;
    DesktopStoreConnection& operator=(const DesktopStoreConnection&) = delete;

    // Whether anything may start the store (a card that reads it is on).
    // Unwanted, a running connection lets go of the store (its clients, its
    // views and its thread) and stays `idle` until wanted again. Main thread.
    void setWanted(bool wanted);
    // Connects on the worker while wanted; later calls do nothing until it
    // lets go. Main thread.
    void start();
    // Any thread; `idle` until started, then `connecting` until answered.
    DesktopStoreState state() const { return state_.load(); }
    // Runs `job` on the worker, after the connection attempt (starting it).
    // Unwanted, the job runs at once on the caller's thread, where every
    // operation answers from the state alone.
    void post(std::function<void()> job);
    // Called on the worker when the store's sources or items change, or the
    // state does; removed before its owner goes.
    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int id);

    // Worker only. Until the first connection attempt ends, each waits for it.
    ReminderResult<ReminderSnapshot> readReminders(const std::string& localZone,
                                                   const ReminderCancellation& cancellation);
    ReminderOutcome complete(const ReminderItem& expected, Date now, const std::string& localZone,
                             const ReminderCancellation& cancellation);
    ReminderResult<ReminderItem> create(const ReminderDraft& draft, const std::string& listID, Date now,
                                        const std::string& localZone, const ReminderCancellation& cancellation);
    CalendarReading::FetchResult readCalendars(const DateInterval& interval, const std::set<std::string>& calendarIDs,
                                               const std::string& localZone,
                                               const std::vector<std::string>& extraAddresses,
                                               const CancellationToken& cancellation);

private:
    void announce();
    // One attempt of each operation; `lost` says it failed because the
    // store's service went away, and may be tried again on fresh clients.
    ReminderResult<ReminderSnapshot> readRemindersOnce(const std::string& localZone,
                                                       const ReminderCancellation& cancellation, bool& lost);
    ReminderOutcome completeOnce(const ReminderItem& expected, Date now, const std::string& localZone,
                                 const ReminderCancellation& cancellation, bool& lost);
    ReminderResult<ReminderItem> createOnce(const ReminderDraft& draft, const std::string& listID, Date now,
                                            const std::string& localZone, const ReminderCancellation& cancellation,
                                            bool& lost);
    CalendarReading::FetchResult readCalendarsOnce(const DateInterval& interval,
                                                   const std::set<std::string>& calendarIDs,
                                                   const std::string& localZone,
                                                   const std::vector<std::string>& extraAddresses,
                                                   const CancellationToken& cancellation, bool& lost);
    template <typename Attempt>
    auto onFreshClientsIfLost(Attempt attempt);
    // Logs why a list or calendar is left out: a warning the first time, then
    // quietly until it reads again.
    void sourceFailed(const std::string& uid, const char* what, const char* message);
    void sourceRead(const std::string& uid);

    void release();

    std::atomic<DesktopStoreState> state_{DesktopStoreState::idle};
    bool wanted_ = true;  // main thread
    std::mutex listenersMutex_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    std::unique_ptr<DesktopStoreSession> session_;  // worker only
    std::set<std::string> failedSources_;           // worker only
    // Last, so it stops before the rest goes.
    std::unique_ptr<DesktopStoreWorker> worker_;
};

}  // namespace perchlight
