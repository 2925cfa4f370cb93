/*
 * Checks that questions about a calendar folder's state are answered at once from what is already
 * known, while the looks at the folder run elsewhere. The first test gives the calendar store and
 * the reminders store a look that blocks, and times their calls on the UI thread. The later ones
 * drive a monitor directly, either through a ManualExecutor whose queued looks wait for runAll, or
 * through watch and lookNow. What a monitor tells is counted from its changed signal or from
 * captured Qt warnings, and the tests let Qt events run before they read a signal count.
 */
#include "calendarstore/vdir_folder_monitor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "platform/executor.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A folder on a mount that stopped answering: every look at it blocks until
// the test lets go, and says on which thread it was asked.
struct HangingFolder {
    std::promise<void> release;
    // Once the promise is set the future stays ready, so looks that come after the release pass
    // straight through.
    std::shared_future<void> released = release.get_future().share();
    // Guards askedOn, which a look fills on its own thread while the test reads it on the UI
    // thread.
    std::mutex mutex;
    std::vector<std::thread::id> askedOn;

    // The returned function keeps this, so the HangingFolder must outlive the store that calls it.
    // The test therefore declares it outside the store's block.
    std::function<VdirFolderState(const std::string&)> readable() {
        return [this](const std::string&) {
            {
                // The lock ends before the wait below. Held across it, askedOnThisThread would
                // block until the release, and the test calls that while a look is still hanging.
                std::lock_guard guard(mutex);
                askedOn.push_back(std::this_thread::get_id());
            }
            released.wait();
            return VdirFolderState::denied;
        };
    }
    bool askedOnThisThread() {
        std::lock_guard guard(mutex);
        for (const auto id : askedOn)
            if (id == std::this_thread::get_id()) return true;
        return false;
    }
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// The UI thread's questions return at once whatever the folder does, and a
// read that hangs ends in the usual time-out error.
TEST(VdirFolderMonitor, AFolderThatHangsLeavesTheUIThreadFree) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    HangingFolder folder;
    {
        VdirCalendarStore::Options options;
        options.folder = [&temporary] { return temporary.path(); };
        // Longer than the 0.1 s allowed to the calls below, so a call that sat out the time-out
        // would fail the check, and far shorter than the 3 s the test waits for the answer.
        options.fetchTimeout = 0.2;
        options.folderState = folder.readable();
        VdirCalendarStore store(std::move(options));
        const DateInterval week{Date::fromUnix(1773100000), Date::fromUnix(1773100000 + 7 * 86400)};
        std::optional<CalendarReading::FetchResult> answer;

        const auto start = Clock::now();
        // No look has answered yet, and until one does the folder counts as readable.
        EXPECT_EQ(store.authorization(), CalendarAuthorization::authorized);
        store.fetch(week, {}, [&answer](CalendarReading::FetchResult r) { answer = std::move(r); });
        EXPECT_EQ(store.authorization(), CalendarAuthorization::authorized);
        EXPECT_LT(secondsSince(start), 0.1);
        ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }, 3000));
        EXPECT_EQ(std::get<CalendarReadError>(*answer), CalendarReadError::unavailable);
        const auto again = Clock::now();
        // The look is still blocked after the fetch timed out. The time-out is not taken for a
        // denial, so the answer stays as it was.
        EXPECT_EQ(store.authorization(), CalendarAuthorization::authorized);
        EXPECT_LT(secondsSince(again), 0.1);
        EXPECT_FALSE(folder.askedOnThisThread());
        folder.release.set_value();  // so the store's queue can stop
    }
    // A new one is needed because the first one's promise is already set and would no longer
    // block.
    HangingFolder reminders;
    {
        VdirRemindersStore::Options options;
        options.folder = [&temporary] { return temporary.path(); };
        options.fetchTimeout = 0.2;
        options.folderState = reminders.readable();
        VdirRemindersStore store(std::move(options));
        std::optional<ReminderResult<ReminderSnapshot>> answer;

        const auto start = Clock::now();
        EXPECT_EQ(store.authorization(), ReminderAuthorization::authorized);
        store.fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        EXPECT_EQ(store.authorization(), ReminderAuthorization::authorized);
        EXPECT_LT(secondsSince(start), 0.1);
        ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }, 3000));
        // The same hang has its own name here: timedOut, where the calendar store answers
        // unavailable.
        EXPECT_EQ(answer->failure(), ReminderFailure::of(ReminderError::timedOut));
        EXPECT_FALSE(reminders.askedOnThisThread());
        reminders.release.set_value();
    }
}

// Looks run on the queue, one at a time per folder, and announce only a
// change of answer.
TEST(VdirFolderMonitor, LooksOnTheQueueAndTellsOnlyAChangedAnswer) {
    ensureCoreApplication();
    // Queued looks run only inside runAll, so the test decides when a look happens and can count
    // those waiting.
    ManualExecutor queue;
    std::atomic<bool> readable = false;
    int looks = 0;
    VdirFolderMonitor monitor(queue, [&](const std::string&) {
        ++looks;
        return readable.load() ? VdirFolderState::readable : VdirFolderState::denied;
    });
    int changes = 0;
    QObject::connect(&monitor, &VdirFolderMonitor::changed, [&changes] { ++changes; });

    // The first question queues a look and answers readable without waiting for it. The second
    // finds that look still pending and queues no other.
    EXPECT_TRUE(monitor.isReadable("/calendars"));
    EXPECT_TRUE(monitor.isReadable("/calendars"));
    EXPECT_EQ(looks, 0) << "asking never looks on the asking thread";
    EXPECT_EQ(queue.runAll(), 1u) << "one look for both questions";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    // The denied answer is now known, and asking about an unreadable folder queues a new look, so
    // that its return can be noticed.
    EXPECT_FALSE(monitor.isReadable("/calendars"));

    queue.runAll();  // the look the last question started: still unreadable
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);

    readable = true;
    // Still the old answer: the new state shows only after the look that this question queues has
    // run.
    EXPECT_FALSE(monitor.isReadable("/calendars"));
    queue.runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(monitor.isReadable("/calendars"));
    EXPECT_EQ(queue.pending(), 0u) << "a readable folder is looked at by the reads alone";
    // One look for the first two questions, one for the question after the denial and one for the
    // question after the folder came back. The last question added none.
    EXPECT_EQ(looks, 3);
}

// The watch, set from the queue, tells what a sync tool does and keeps quiet
// about hidden temporary files.
TEST(VdirFolderMonitor, WatchesTheFoldersItIsGiven) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const fs::path list = fs::path(temporary.path()) / "list";
    fs::create_directories(list);
    ManualExecutor queue;
    VdirFolderMonitor monitor(queue, [](const std::string&) { return VdirFolderState::readable; });
    int changes = 0;
    QObject::connect(&monitor, &VdirFolderMonitor::changed, [&changes] { ++changes; });
    // The thread that sets the watch has ended before the first write, so notices must arrive
    // without it. The join also makes sure that the watch stands by then.
    std::thread([&] { monitor.watch({temporary.path(), list.string()}); }).join();

    writeText((list / ".sync-tmp").string(), "half");
    // The condition is never true, so this runs events for the full 200 ms, giving an unwanted
    // signal time to show up.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(changes, 0) << "a hidden temporary file is nobody's item";
    fs::rename(list / ".sync-tmp", list / "milk.ics");
    EXPECT_TRUE(spinUntil([&changes] { return changes > 0; }, 2000)) << "renamed into place";
    // Lets further signals from the same rename arrive before the counter is cleared. A late one
    // would otherwise pass for the notice of the next write.
    spinUntil([] { return false; }, 100);
    changes = 0;
    writeText((list / "milk.ics").string(), "written in place");
    EXPECT_TRUE(spinUntil([&changes] { return changes > 0; }, 2000)) << "written where it stands";
    spinUntil([] { return false; }, 100);
    changes = 0;
    fs::remove(list / "milk.ics");
    EXPECT_TRUE(spinUntil([&changes] { return changes > 0; }, 2000)) << "deleted";
}

// The reminders and the calendar each keep a monitor of the one folder:
// what became of the folder is said once, not once for each.
TEST(VdirFolderMonitor, TheFoldersStateIsSaidOnceForBothMonitors) {
    ensureCoreApplication();
    // Static because a Qt message handler is a plain function pointer, so the lambda below can
    // capture nothing. It outlives one run of the test and is therefore cleared first.
    static std::vector<std::string> warnings;
    warnings.clear();
    // The handler holds for the whole process, so the previous one is put back at the end.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) warnings.push_back(text.toStdString());
        });
    TemporaryFolder temporary;
    const std::string folder = temporary.path() + "/calendars";
    std::atomic<VdirFolderState> state = VdirFolderState::missing;
    ManualExecutor queue;
    const auto look = [&state](const std::string&) { return state.load(); };
    VdirFolderMonitor reminders(queue, look);
    VdirFolderMonitor calendar(queue, look);
    // lookNow looks at once on the calling thread, so the queue is never run in this test.
    const auto bothLook = [&] {
        reminders.lookNow(folder);
        calendar.lookNow(folder);
    };
    const auto said = [&](const std::string& part) {
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    bothLook();
    bothLook();
    EXPECT_EQ(said("is missing"), 1);
    state = VdirFolderState::readable;
    bothLook();
    // The good news is logged as a warning too, since the handler keeps no other message type.
    EXPECT_EQ(said("can be read again"), 1);
    state = VdirFolderState::missing;
    bothLook();
    EXPECT_EQ(said("is missing"), 2) << "gone again: said again";
    // Eight looks give three warnings: missing, readable again, missing. The total also shows that
    // nothing else was warned about.
    EXPECT_EQ(warnings.size(), 3u);
    qInstallMessageHandler(previous);
}
