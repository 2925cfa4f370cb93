// A completion of a repeating to-do cut off at any of its file calls (as a
// kill or a power loss would cut it) and then tried again from a fresh start
// leaves each date of the series in one file and one open item; and the
// folder's stores let go within a second while a file call never answers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/series_next_uid.h"
#include "calendardata/todo_completion.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "log_capture.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// The system's calls, where every call that changes the disk from the
// `cutAt`-th on fails and does nothing: the process died there (a cleanup
// after the cut never happens either).
class CutOffFileCalls final : public VdirFileCalls {
public:
    std::atomic<int> cutAt = 0;  // 0: nothing is cut
    mutable std::atomic<int> changes = 0;

    int openAt(int folder, const char* name, int flags, mode_t mode) const override {
        const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
        if (creates && cut()) return -1;
        return VdirFileCalls::openAt(folder, name, flags, mode);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) const override {
        return cut() ? -1 : VdirFileCalls::write(fd, buffer, size);
    }
    int sync(int fd) const override { return cut() ? -1 : VdirFileCalls::sync(fd); }
    int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) const override {
        return cut() ? -1 : VdirFileCalls::linkAt(fromFolder, from, toFolder, to, flags);
    }
    int renameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) const override {
        return cut() ? -1 : VdirFileCalls::renameAt(fromFolder, from, toFolder, to, flags);
    }
    int unlinkAt(int folder, const char* name, int flags) const override {
        return cut() ? -1 : VdirFileCalls::unlinkAt(folder, name, flags);
    }

private:
    bool cut() const {
        const int call = ++changes;
        if (cutAt == 0 || call < cutAt) return false;
        errno = EIO;
        return true;
    }
};

// The calls of a mount that stopped answering: opening `stuckName` waits
// until the test lets it go.
class StuckFileCalls final : public VdirFileCalls {
public:
    std::string stuckName;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable bool entered = false;
    bool letGo = false;

    int openAt(int folder, const char* name, int flags, mode_t mode) const override {
        if (name == stuckName) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return letGo; });
        }
        return VdirFileCalls::openAt(folder, name, flags, mode);
    }
    void release() {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    bool waitEntered() const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return entered; });
    }
};

const Date cutoffNow = Date::fromUnix(1773100000);  // 2026-03-09

std::string cutoffSeries() {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:water\r\n"
           "DTSTAMP:20260101T100000Z\r\nSUMMARY:Water the plants\r\nDUE;TZID=Europe/Berlin:20260310T090000\r\n"
           "RRULE:FREQ=DAILY;COUNT=5\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::unique_ptr<VdirRemindersStore> cutoffStore(const fs::path& root, std::shared_ptr<VdirFileCalls> calls) {
    VdirRemindersStore::Options options;
    options.folder = [root] { return root.string(); };
    options.localZone = [] { return std::string("Europe/Berlin"); };
    options.now = [] { return cutoffNow; };
    options.fileCalls = std::move(calls);
    return std::make_unique<VdirRemindersStore>(std::move(options));
}

ReminderResult<ReminderSnapshot> cutoffRead(VdirRemindersStore& store) {
    std::optional<ReminderResult<ReminderSnapshot>> answer;
    store.fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
    spinUntil([&answer] { return answer.has_value(); }, 5000);
    return answer.value_or(ReminderError::timedOut);
}

ReminderOutcome cutoffComplete(VdirRemindersStore& store, const ReminderItem& item) {
    std::optional<ReminderOutcome> answer;
    store.complete(item, {}, [&answer](ReminderOutcome o) { answer = o; });
    spinUntil([&answer] { return answer.has_value(); }, 5000);
    return answer.value_or(ReminderFailure::of(ReminderError::timedOut));
}

std::vector<ReminderItem> cutoffOpenItems(const ReminderSnapshot& snapshot) {
    std::vector<ReminderItem> open;
    for (const ReminderItem& item : snapshot.items)
        if (!item.isCompleted) open.push_back(item);
    return open;
}

// Each file's DUE lines and RRULE, to tell which dates each file holds.
std::multiset<std::string> cutoffOpenSeriesLines(const fs::path& list) {
    std::multiset<std::string> lines;
    for (const auto& entry : fs::directory_iterator(list)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("STATUS:COMPLETED") != std::string::npos) continue;
        for (const char* name : {"DUE;", "RRULE:"}) {
            const auto at = text.find(name);
            if (at != std::string::npos) lines.insert(text.substr(at, text.find('\r', at) - at));
        }
    }
    return lines;
}

std::set<std::string> cutoffNamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// The next start finishes a completion cut off after its copy was made,
// at its first read, whichever card reads the folder first: every date is
// then in one file for every program that reads the folder.
TEST(VdirCompletionCutOff, ACompletionCutAtAnyStepIsFinishedByTheNextReadOrTriedAgain) {
    ensureCoreApplication();
    const std::string copyName = seriesNextUID("water", seriesOccurrenceText(cutoffSeries())) + ".ics";
    const std::multiset<std::string> rest{"DUE;TZID=Europe/Berlin:20260311T090000", "RRULE:FREQ=DAILY;COUNT=4"};
    for (const bool calendarFirst : {false, true}) {
        bool reachedTheEnd = false;
        int copiesLeft = 0;
        for (int cut = 1; !reachedTheEnd && cut < 40; ++cut) {
            SCOPED_TRACE(std::string(calendarFirst ? "the calendar reads first; " : "") + "cut at change " +
                         std::to_string(cut));
            TemporaryFolder temporary;
            const fs::path root = fs::path(temporary.path()) / "calendars";
            const fs::path list = root / "home";
            writeText((list / "water.ics").string(), cutoffSeries());
            // A temporary a cut-off write left, and a user's file much like one.
            writeText((list / ".perchlight-0F8E2A64-5B5C-4B36-9C4B-7A1D8C3E2F10.tmp").string(), "half");
            writeText((list / ".perchlight-notes.tmp").string(), "mine");
            {
                auto calls = std::make_shared<CutOffFileCalls>();
                auto store = cutoffStore(root, calls);
                const auto first = cutoffRead(*store);
                ASSERT_TRUE(first.ok());
                ASSERT_EQ(cutoffOpenItems(first.value()).size(), 1u);
                calls->changes = 0;
                calls->cutAt = cut;
                const ReminderOutcome outcome = cutoffComplete(*store, cutoffOpenItems(first.value()).front());
                reachedTheEnd = !outcome.has_value() && calls->changes < cut;
            }
            const bool copyLeft = cutoffNamesIn(list).count(copyName) && !reachedTheEnd;
            copiesLeft += copyLeft;
            // The next start: its first read clears what the cut left and
            // finishes a completion whose copy is in place.
            if (calendarFirst) {
                VdirCalendarStore::Options options;
                options.folder = [root] { return root.string(); };
                options.localZone = [] { return std::string("Europe/Berlin"); };
                options.now = [] { return cutoffNow; };
                VdirCalendarStore calendar(std::move(options));
                std::optional<CalendarReading::FetchResult> answer;
                calendar.fetch({cutoffNow, cutoffNow.adding(86400.0 * 7)}, {},
                               [&answer](CalendarReading::FetchResult r) { answer = std::move(r); });
                spinUntil([&answer] { return answer.has_value(); }, 5000);
                ASSERT_TRUE(answer.has_value());
            }
            auto store = cutoffStore(root, std::make_shared<CutOffFileCalls>());
            if (calendarFirst) {
                EXPECT_FALSE(cutoffNamesIn(list).count(".perchlight-0F8E2A64-5B5C-4B36-9C4B-7A1D8C3E2F10.tmp"));
                if (copyLeft) {
                    EXPECT_EQ(cutoffOpenSeriesLines(list), rest);
                }
            }
            const auto after = cutoffRead(*store);
            ASSERT_TRUE(after.ok());
            const auto open = cutoffOpenItems(after.value());
            ASSERT_EQ(open.size(), 1u);
            EXPECT_FALSE(cutoffNamesIn(list).count(".perchlight-0F8E2A64-5B5C-4B36-9C4B-7A1D8C3E2F10.tmp"));
            EXPECT_TRUE(cutoffNamesIn(list).count(".perchlight-notes.tmp")) << "only the app's own temporaries go";
            if (copyLeft) {
                // Finished with no completion by the user.
                EXPECT_EQ(open.front().id, "home/" + copyName);
                EXPECT_EQ(cutoffOpenSeriesLines(list), rest);
            }
            if (open.front().id == "home/water.ics") {
                EXPECT_EQ(cutoffComplete(*store, open.front()), std::nullopt);
            }
            // Completed once, whatever the cut: the original done, one copy open with the rest.
            EXPECT_EQ(cutoffNamesIn(list), (std::set<std::string>{".perchlight-notes.tmp", "water.ics", copyName}));
            EXPECT_EQ(cutoffOpenSeriesLines(list), rest);
            const auto last = cutoffRead(*store);
            ASSERT_TRUE(last.ok());
            ASSERT_EQ(cutoffOpenItems(last.value()).size(), 1u);
            EXPECT_EQ(cutoffOpenItems(last.value()).front().id, "home/" + copyName);
        }
        EXPECT_TRUE(reachedTheEnd) << "every step of the completion was cut once";
        EXPECT_GT(copiesLeft, 0) << "one cut fell between the two renames";
    }
}

namespace {

// The system's calls, but putting the original in place fails and nothing
// is taken away (the process died between the two renames).
class CutBetweenRenamesCalls final : public VdirFileCalls {
public:
    std::string original;

    int linkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) const override {
        if (to == original) return fail();
        return VdirFileCalls::linkAt(fromFolder, from, toFolder, to, flags);
    }
    int renameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) const override {
        if (to == original) return fail();
        return VdirFileCalls::renameAt(fromFolder, from, toFolder, to, flags);
    }
    int unlinkAt(int, const char*, int) const override { return fail(); }

private:
    static int fail() {
        errno = EIO;
        return -1;
    }
};

std::unique_ptr<VdirRemindersStore> zonedCutoffStore(const fs::path& root, const std::string& zone,
                                                     std::shared_ptr<VdirFileCalls> calls = nullptr) {
    VdirRemindersStore::Options options;
    options.folder = [root] { return root.string(); };
    options.localZone = [zone] { return zone; };
    options.now = [] { return cutoffNow; };
    options.fileCalls = std::move(calls);
    return std::make_unique<VdirRemindersStore>(std::move(options));
}

std::string cutoffText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A completion cut off between its renames and tried again after the
// local zone changed finds the copy it made (an all-day or floating due
// is another moment there), and keeps it as another app edited it; a read
// that finishes it keeps it too.
TEST(VdirCompletionCutOff, ARetryInAnotherZoneFindsItsCopyAndKeepsItsEdits) {
    ensureCoreApplication();
    struct Case {
        std::string what;
        std::string due;
        std::string laterDue;  // the copy's
    };
    for (const Case& c : std::vector<Case>{
             {"an all-day due", "DUE;VALUE=DATE:20260310", "DUE;VALUE=DATE:20260311"},
             {"a floating due", "DUE:20260310T090000", "DUE:20260311T090000"},
         }) {
        for (const bool byRead : {false, true}) {
            SCOPED_TRACE(c.what + (byRead ? ", finished by a read" : ", tried again"));
            TemporaryFolder temporary;
            const fs::path root = fs::path(temporary.path()) / "calendars";
            const fs::path list = root / "home";
            const std::string series =
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\n"
                "UID:water\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:Water the plants\r\n" +
                c.due + "\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
            writeText((list / "water.ics").string(), series);
            const std::string copyName = seriesNextUID("water", seriesOccurrenceText(series)) + ".ics";
            std::optional<ReminderItem> original;
            {
                auto calls = std::make_shared<CutBetweenRenamesCalls>();
                calls->original = "water.ics";
                auto store = zonedCutoffStore(root, "Europe/Berlin", calls);
                const auto first = cutoffRead(*store);
                ASSERT_TRUE(first.ok());
                ASSERT_EQ(cutoffOpenItems(first.value()).size(), 1u);
                EXPECT_NE(cutoffComplete(*store, cutoffOpenItems(first.value()).front()), std::nullopt);
            }
            ASSERT_TRUE(cutoffNamesIn(list).count(copyName));
            // Another app edits the copy.
            std::string edited = cutoffText(list / copyName);
            const auto summary = edited.find("SUMMARY:Water the plants");
            ASSERT_NE(summary, std::string::npos);
            edited.replace(summary, 24, "SUMMARY:Water the ferns");
            writeText((list / copyName).string(), edited);

            // Far to the east now, where that day or time is another moment.
            if (byRead) {
                auto store = zonedCutoffStore(root, "Pacific/Auckland");
                const auto read = cutoffRead(*store);
                ASSERT_TRUE(read.ok());
                ASSERT_EQ(cutoffOpenItems(read.value()).size(), 1u);
                EXPECT_EQ(cutoffOpenItems(read.value()).front().id, "home/" + copyName);
            } else {
                // A read that finishes nothing shows the original alone.
                const auto read = readReminderSnapshot(VdirFolder(root.string()), "Pacific/Auckland", {});
                ASSERT_TRUE(read.ok());
                ASSERT_EQ(cutoffOpenItems(read.value()).size(), 1u);
                ASSERT_EQ(cutoffOpenItems(read.value()).front().id, "home/water.ics");
                auto store = zonedCutoffStore(root, "Pacific/Auckland");
                EXPECT_EQ(cutoffComplete(*store, cutoffOpenItems(read.value()).front()), std::nullopt);
            }
            std::set<std::string> items = cutoffNamesIn(list);
            // A temporary the cut left (when it had to be named) goes at a start, not here.
            std::erase_if(items, [](const std::string& name) { return name.rfind(".perchlight-", 0) == 0; });
            EXPECT_EQ(items, (std::set<std::string>{"water.ics", copyName}));
            EXPECT_EQ(cutoffText(list / copyName), edited) << "the copy is kept as it was edited";
            const std::string done = cutoffText(list / "water.ics");
            EXPECT_NE(done.find("STATUS:COMPLETED"), std::string::npos);
            EXPECT_EQ(done.find("RRULE"), std::string::npos) << "the copy alone holds the later dates";
            EXPECT_EQ(cutoffOpenSeriesLines(list).count("RRULE:FREQ=DAILY;COUNT=2"), 1u);
            EXPECT_NE(edited.find(c.laterDue + "\r\n"), std::string::npos);
        }
    }
}

// A copy an earlier version named after the due moment is still found, in
// the zone it was made in: the read finishes its original.
TEST(VdirCompletionCutOff, ACopyNamedTheEarlierWayIsFoundInItsZone) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const fs::path root = fs::path(temporary.path()) / "calendars";
    const fs::path list = root / "home";
    writeText((list / "water.ics").string(), cutoffSeries());
    const std::string earlierUID =
        seriesNextUIDOfDue("water", DayCalendar::inZone("Europe/Berlin").instantOf(CivilDay{2026, 3, 10}, 9 * 3600.0));
    const TodoCompletion made = completedTodoTexts(cutoffSeries(), cutoffNow, earlierUID);
    ASSERT_TRUE(made.texts && made.texts->next);
    writeText((list / (earlierUID + ".ics")).string(), *made.texts->next);
    auto store = cutoffStore(root, nullptr);
    const auto read = cutoffRead(*store);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(cutoffOpenItems(read.value()).size(), 1u);
    EXPECT_EQ(cutoffOpenItems(read.value()).front().id, "home/" + earlierUID + ".ics");
    EXPECT_EQ(cutoffNamesIn(list), (std::set<std::string>{"water.ics", earlierUID + ".ics"}));
    EXPECT_EQ(cutoffOpenSeriesLines(list),
              (std::multiset<std::string>{"DUE;TZID=Europe/Berlin:20260311T090000", "RRULE:FREQ=DAILY;COUNT=4"}));
}

// The read that finishes a cut-off completion may itself be cut at any of
// its file calls: the original is then still open beside its copy (shown
// once), or completed, and the next read finishes what is left.
TEST(VdirCompletionCutOff, AFinishingReadCutAtAnyStepIsDoneAgainByTheNext) {
    ensureCoreApplication();
    const std::string copyName = seriesNextUID("water", seriesOccurrenceText(cutoffSeries())) + ".ics";
    const std::multiset<std::string> rest{"DUE;TZID=Europe/Berlin:20260311T090000", "RRULE:FREQ=DAILY;COUNT=4"};
    const TodoCompletion made = completedTodoTexts(cutoffSeries(), cutoffNow, copyName.substr(0, 36));
    ASSERT_TRUE(made.texts && made.texts->next);
    bool reachedTheEnd = false;
    for (int cut = 1; !reachedTheEnd && cut < 20; ++cut) {
        SCOPED_TRACE("cut at change " + std::to_string(cut));
        TemporaryFolder temporary;
        const fs::path root = fs::path(temporary.path()) / "calendars";
        const fs::path list = root / "home";
        writeText((list / "water.ics").string(), cutoffSeries());
        writeText((list / copyName).string(), *made.texts->next);
        {
            auto calls = std::make_shared<CutOffFileCalls>();
            calls->cutAt = cut;
            auto store = cutoffStore(root, calls);
            const auto read = cutoffRead(*store);
            ASSERT_TRUE(read.ok());
            ASSERT_EQ(cutoffOpenItems(read.value()).size(), 1u);
            reachedTheEnd = calls->changes < cut;
        }
        std::set<std::string> items = cutoffNamesIn(list);
        std::erase_if(items, [](const std::string& name) { return name.rfind(".perchlight-", 0) == 0; });
        EXPECT_EQ(items, (std::set<std::string>{"water.ics", copyName}));
        auto store = cutoffStore(root, nullptr);
        const auto after = cutoffRead(*store);
        ASSERT_TRUE(after.ok());
        ASSERT_EQ(cutoffOpenItems(after.value()).size(), 1u);
        EXPECT_EQ(cutoffOpenItems(after.value()).front().id, "home/" + copyName);
        EXPECT_EQ(cutoffNamesIn(list), (std::set<std::string>{"water.ics", copyName}));
        EXPECT_EQ(cutoffOpenSeriesLines(list), rest);
    }
    EXPECT_TRUE(reachedTheEnd) << "every step of the finishing write was cut once";
}

// Quitting releases the stores: a read stuck in a file call that never
// answers holds the release up to its limit, then is left behind, and
// touches the released store no more once it answers.
TEST(VdirCompletionCutOff, AStoreLetsGoWithinASecondWhileItsQueueIsStuck) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const fs::path root = fs::path(temporary.path()) / "calendars";
    writeText((root / "home" / "water.ics").string(), cutoffSeries());
    for (const bool reminders : {true, false}) {
        SCOPED_TRACE(reminders ? "reminders" : "calendar");
        auto calls = std::make_shared<StuckFileCalls>();
        calls->stuckName = "home";
        std::unique_ptr<QObject> store;
        if (reminders) {
            auto own = cutoffStore(root, calls);
            own->fetch([](ReminderResult<ReminderSnapshot>) {});
            store = std::move(own);
        } else {
            VdirCalendarStore::Options options;
            options.folder = [root] { return root.string(); };
            options.localZone = [] { return std::string("Europe/Berlin"); };
            options.fileCalls = calls;
            auto own = std::make_unique<VdirCalendarStore>(std::move(options));
            own->fetch({cutoffNow, cutoffNow.adding(86400.0 * 7)}, {}, [](CalendarReading::FetchResult) {});
            store = std::move(own);
        }
        spinUntil([&calls] { return calls->waitEntered(); }, 5000);
        ASSERT_TRUE(calls->waitEntered());
        const auto began = std::chrono::steady_clock::now();
        store.reset();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_LT(took, 1.3);
        // The call answers after all: the job left behind ends without its store.
        calls->release();
        spinUntil([] { return false; }, 300);
    }
}

namespace {

// Where the reminders' store stops in its repair of "water.ics" while
// something else happens to the file: as it reads the file again before
// writing (its second opening), or as it looks whether it may write it
// (just before the write).
enum class RepairPause { readingAgain, writing };

// Two stores' queues meeting at one moment of a test.
struct RepairMeeting {
    std::mutex mutex;
    std::condition_variable changed;
    bool remindersPaused = false;
    bool calendarAnswered = false;

    void tell(bool RepairMeeting::*what) {
        {
            std::lock_guard lock(mutex);
            this->*what = true;
        }
        changed.notify_all();
    }
    bool waitFor(bool RepairMeeting::*what, std::chrono::milliseconds longest) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, longest, [&] { return this->*what; });
    }
};

// The reminders' store's calls: at the pause, `meanwhile` runs once on its queue.
class RepairPauseCalls final : public VdirFileCalls {
public:
    RepairPause at = RepairPause::readingAgain;
    std::function<void()> meanwhile;

    int openAt(int folder, const char* name, int flags, mode_t mode) const override {
        if (at == RepairPause::readingAgain && std::string_view(name) == "water.ics" && ++opens_ == 2) pause();
        return VdirFileCalls::openAt(folder, name, flags, mode);
    }
    int accessAt(int folder, const char* name, int how, int flags) const override {
        if (at == RepairPause::writing && std::string_view(name) == "water.ics") pause();
        return VdirFileCalls::accessAt(folder, name, how, flags);
    }

private:
    void pause() const {
        if (!paused_.exchange(true) && meanwhile) meanwhile();
    }
    mutable std::atomic<int> opens_ = 0;
    mutable std::atomic<bool> paused_ = false;
};

// The calendar's store's calls: nothing is opened before the reminders'
// store has paused (or a while has passed), so its repair comes in between.
class AfterRemindersPauseCalls final : public VdirFileCalls {
public:
    std::shared_ptr<RepairMeeting> meeting;

    int openAt(int folder, const char* name, int flags, mode_t mode) const override {
        meeting->waitFor(&RepairMeeting::remindersPaused, std::chrono::seconds(5));
        return VdirFileCalls::openAt(folder, name, flags, mode);
    }
};

}  // namespace

// Both stores read the folder at a start after a completion was cut off
// between its renames, and both would finish it. Whichever reads the file
// second reads what the first one wrote (or what another program wrote
// meanwhile): the reminders' read shows the original completed and its copy
// open, as the files hold them, the original is completed once, and a hold
// on the row as it was read before completes nothing again.
TEST(VdirCompletionCutOff, BothStoresAtOneStartShowTheRepairedListAndRepairItOnce) {
    ensureCoreApplication();
    const std::string copyUID = seriesNextUID("water", seriesOccurrenceText(cutoffSeries()));
    const std::string copyName = copyUID + ".ics";
    const std::multiset<std::string> rest{"DUE;TZID=Europe/Berlin:20260311T090000", "RRULE:FREQ=DAILY;COUNT=4"};
    const TodoCompletion made = completedTodoTexts(cutoffSeries(), cutoffNow, copyUID);
    ASSERT_TRUE(made.texts && made.texts->next);
    for (const bool byCalendar : {true, false}) {
        for (const RepairPause pause : {RepairPause::readingAgain, RepairPause::writing}) {
            SCOPED_TRACE(std::string(byCalendar ? "the calendar's store" : "another program") + " completes it " +
                         (pause == RepairPause::readingAgain ? "as it is read again" : "as it is written"));
            perchlight::testing::LogCapture log;
            TemporaryFolder temporary;
            const fs::path root = fs::path(temporary.path()) / "calendars";
            const fs::path list = root / "home";
            writeText((list / "water.ics").string(), cutoffSeries());
            writeText((list / copyName).string(), *made.texts->next);
            // The row as a read that finishes nothing shows it: the original, open.
            const auto before = readReminderSnapshot(VdirFolder(root.string()), "Europe/Berlin", {});
            ASSERT_TRUE(before.ok());
            ASSERT_EQ(cutoffOpenItems(before.value()).size(), 1u);
            const ReminderItem staleRow = cutoffOpenItems(before.value()).front();
            ASSERT_EQ(staleRow.id, "home/water.ics");

            auto meeting = std::make_shared<RepairMeeting>();
            auto remindersCalls = std::make_shared<RepairPauseCalls>();
            remindersCalls->at = pause;
            if (byCalendar) {
                // Its repair goes first where nothing keeps it waiting.
                remindersCalls->meanwhile = [meeting] {
                    meeting->tell(&RepairMeeting::remindersPaused);
                    meeting->waitFor(&RepairMeeting::calendarAnswered, std::chrono::milliseconds(1500));
                };
            } else {
                // As todoman would: the original completed, written beside and renamed over it.
                remindersCalls->meanwhile = [list, &made] {
                    writeText((list.parent_path() / "water.ics.new").string(), made.texts->completed);
                    fs::rename(list.parent_path() / "water.ics.new", list / "water.ics");
                };
            }
            auto listings = std::make_shared<VdirListingShare>();
            VdirRemindersStore::Options options;
            options.folder = [root] { return root.string(); };
            options.localZone = [] { return std::string("Europe/Berlin"); };
            options.now = [] { return cutoffNow; };
            options.fileCalls = remindersCalls;
            options.listings = listings;
            VdirRemindersStore reminders(std::move(options));
            std::unique_ptr<VdirCalendarStore> calendar;
            std::optional<CalendarReading::FetchResult> calendarRead;
            if (byCalendar) {
                auto calendarCalls = std::make_shared<AfterRemindersPauseCalls>();
                calendarCalls->meeting = meeting;
                VdirCalendarStore::Options calendarOptions;
                calendarOptions.folder = [root] { return root.string(); };
                calendarOptions.localZone = [] { return std::string("Europe/Berlin"); };
                calendarOptions.now = [] { return cutoffNow; };
                calendarOptions.fileCalls = calendarCalls;
                calendarOptions.listings = listings;
                calendar = std::make_unique<VdirCalendarStore>(std::move(calendarOptions));
            }
            // Both asked in one turn, as the app refreshes both cards.
            std::optional<ReminderResult<ReminderSnapshot>> read;
            reminders.fetch([&read](ReminderResult<ReminderSnapshot> r) { read = std::move(r); });
            if (calendar)
                calendar->fetch({cutoffNow, cutoffNow.adding(86400.0 * 7)}, {},
                                [&calendarRead, meeting](CalendarReading::FetchResult r) {
                                    calendarRead = std::move(r);
                                    meeting->tell(&RepairMeeting::calendarAnswered);
                                });
            spinUntil([&] { return read.has_value() && (!calendar || calendarRead.has_value()); }, 10000);
            ASSERT_TRUE(read.has_value());
            ASSERT_TRUE(read->ok());
            if (calendar) {
                ASSERT_TRUE(calendarRead.has_value());
                EXPECT_TRUE(std::holds_alternative<CalendarSnapshot>(*calendarRead));
            }

            // The card's rows: the copy open, the original completed.
            const auto open = cutoffOpenItems(read->value());
            ASSERT_EQ(open.size(), 1u);
            EXPECT_EQ(open.front().id, "home/" + copyName);
            const auto original = std::find_if(read->value().items.begin(), read->value().items.end(),
                                               [](const ReminderItem& item) { return item.id == "home/water.ics"; });
            ASSERT_NE(original, read->value().items.end());
            EXPECT_TRUE(original->isCompleted);
            // The files: the original completed once, the copy as it was.
            const std::string done = cutoffText(list / "water.ics");
            EXPECT_NE(done.find("STATUS:COMPLETED"), std::string::npos);
            EXPECT_EQ(cutoffText(list / copyName), *made.texts->next);
            EXPECT_EQ(cutoffOpenSeriesLines(list), rest);
            if (byCalendar) {
                EXPECT_FALSE(log.has("Did not write")) << "one repair of the list";
            }

            // A hold on the row as it was read before: nothing is written again.
            EXPECT_EQ(cutoffComplete(reminders, staleRow), std::nullopt);
            EXPECT_EQ(cutoffText(list / "water.ics"), done);
            EXPECT_EQ(cutoffNamesIn(list), (std::set<std::string>{"water.ics", copyName}));
        }
    }
}
