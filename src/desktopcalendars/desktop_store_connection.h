#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "calendar/calendar_reading.h"
#include "calendardata/reminder_records.h"
#include "calendarstore/calendar_store_module.h"
#include "core/cancellation.h"

namespace perchlight {

class DesktopCallDeadlines;
class DesktopSourceGathering;
class DesktopSourceLanes;
class DesktopStoreSession;
class DesktopStoreWorker;

// The store's two serial queues, one per card, so that task lists never
// wait behind calendars.
enum class DesktopQueue { reminders, calendar };

// How a queue waits for a to-do write: `wait` at most, after which the calls
// queued behind it go on while the write runs to its end on its list's lane,
// answering then. `hold`, when set, runs on the lane before each write (a
// test holds a write there to play a slow server).
struct DesktopWriteTiming {
    std::chrono::milliseconds wait{10000};
    std::function<void()> hold;
};

// The listeners told of the store's changes; shared by every start.
struct DesktopStoreListeners {
    std::mutex mutex;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
    void announce();
};

// The operations of one start of the store, run from its queues. Each source
// is read on a lane of its own (desktop_source_lanes.h), every call of a read
// that can wait on the store's service with a deadline
// (desktop_call_deadlines.h), and a read gathers them without waiting long
// for a slow one (desktop_source_gathering.h): a calendar that fails or does
// not answer in time is left out of this read, a task list that does not
// answer stays with what it last held and is named unavailable, and neither
// delays another source; a late answer announces a change. The writes have
// no deadline, on purpose: a write cut off midway could not tell whether the
// store made it, so a retry could make it twice; it runs to its end on its
// lane and answers then, even after its queue has stopped waiting for it,
// and quitting never waits for it. The reads are in
// desktop_store_connection.cpp, the to-do writes in desktop_todo_writes.cpp.
// Shared by the connection and every thread it started, so a call left
// behind at quitting still finds what it uses.
class DesktopStoreCalls : public std::enable_shared_from_this<DesktopStoreCalls> {
public:
    template <typename T>
    using Answer = std::function<void(T)>;

    DesktopStoreCalls(std::shared_ptr<DesktopStoreListeners> listeners, DesktopWriteTiming writeTiming);
    ~DesktopStoreCalls();

    DesktopStoreState state() const { return state_.load(); }

    ReminderResult<ReminderSnapshot> readReminders(const std::string& localZone,
                                                   const ReminderCancellation& cancellation);
    // Writes run to their end once begun: only the reads before them are
    // cut short, and quitting leaves a write in flight to finish on its lane.
    // Each calls `answer` once with how it ended: before returning when it
    // ends within the queue's wait, else later on the list's lane. A list
    // still busy with an earlier call (a write, or a read the service never
    // answered) takes no write and answers a failure at once.
    void complete(const ReminderItem& expected, Date now, const std::string& localZone,
                  const ReminderCancellation& cancellation, Answer<ReminderOutcome> answer);
    void create(const ReminderDraft& draft, const std::string& listID, Date now, const std::string& localZone,
                const ReminderCancellation& cancellation, Answer<ReminderResult<ReminderItem>> answer);
    CalendarReading::FetchResult readCalendars(const DateInterval& interval, const std::set<std::string>& calendarIDs,
                                               const std::string& localZone,
                                               const std::vector<std::string>& extraAddresses,
                                               const CancellationToken& cancellation);

private:
    friend class DesktopStoreConnection;

    // On the store's loop: the first and only connection attempt.
    void connect(void* context);
    // Waits for the connection attempt (or quitting).
    void awaitAttempt();
    // Cancels every call in flight and wakes every wait; nothing new starts.
    void quit();
    void announce() { listeners_->announce(); }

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
    // Runs a write on its list's lane, once more on fresh clients when the
    // service went away before it wrote, and answers its result as
    // `complete` and `create` say; `refused` when the lane is busy.
    template <typename Result>
    void onLane(const std::string& uid, const std::string& item, std::function<Result(bool& lost)> attempt,
                Result refused, Answer<Result> answer);
    // Logs why a list or calendar is left out: a warning the first time, then
    // quietly until it reads again.
    void sourceFailed(const std::string& uid, const char* what, const std::string& message);

    std::shared_ptr<DesktopStoreListeners> listeners_;
    const DesktopWriteTiming writeTiming_;
    std::atomic<DesktopStoreState> state_{DesktopStoreState::connecting};
    std::mutex attemptMutex_;
    std::condition_variable attempted_;
    bool quitting_ = false;  // under attemptMutex_
    std::shared_ptr<DesktopCallDeadlines> deadlines_;
    std::shared_ptr<DesktopSourceLanes> lanes_;
    std::shared_ptr<DesktopSourceGathering> gathering_;
    std::shared_ptr<DesktopStoreSession> session_;  // set once by connect(), before the attempt ends
};

// The one connection to the desktop's calendar store, shared by the reminders'
// and the calendar's stores. It starts the store's loop (the registry and the
// views signal there) and the two queues on first use, and lets go of them
// when no card wants the store or when it goes: within a second whatever the
// store is doing, a thread stuck inside the library left behind, not joined.
class DesktopStoreConnection {
public:
    using Job = std::function<void(DesktopStoreCalls&)>;

    // Nothing starts until `start()` or the first job: a user of the calendar
    // folder never starts the desktop store's services.
    explicit DesktopStoreConnection(DesktopWriteTiming writeTiming = {});
    ~DesktopStoreConnection();
    DesktopStoreConnection(const DesktopStoreConnection&) = delete;
    DesktopStoreConnection& operator=(const DesktopStoreConnection&) = delete;

    // Whether anything may start the store (a card that reads it is on).
    // Unwanted, a running connection lets go of the store (its clients, its
    // views and its threads) and stays `idle` until wanted again. Main thread.
    void setWanted(bool wanted);
    // Connects on the store's loop while wanted; later calls do nothing until
    // it lets go. Main thread.
    void start();
    // Lets go of the store now (the app quits): cancels every call in flight
    // and returns within a second. Main thread.
    void release();
    // Any thread; `idle` until started, then `connecting` until answered.
    DesktopStoreState state() const;
    // Runs `job` on the queue, after the connection attempt (starting it).
    // Unwanted, the job runs at once on the caller's thread, where every
    // operation answers from the state alone.
    void post(DesktopQueue queue, Job job);
    // Called on the store's threads when its sources or items change, or the
    // state does; removed before its owner goes.
    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int id);

private:
    bool wanted_ = true;  // main thread
    DesktopWriteTiming writeTiming_;
    std::shared_ptr<DesktopStoreListeners> listeners_;
    std::shared_ptr<DesktopStoreCalls> calls_;  // none while idle
    std::shared_ptr<DesktopStoreCalls> idleCalls_;  // answers while idle
    std::unique_ptr<DesktopStoreWorker> loop_;
    std::unique_ptr<DesktopStoreWorker> reminders_;
    std::unique_ptr<DesktopStoreWorker> calendar_;
};

}  // namespace perchlight
