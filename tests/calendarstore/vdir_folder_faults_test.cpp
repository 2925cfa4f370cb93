// What the calendar folder says when something goes wrong, and what a change
// notice costs: refused writes keep their warning, a folder that goes and
// comes back is followed, skipped files are named, old ids still match.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <QCoreApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "counting_file_calls.h"
#include "event_loop.h"
#include "log_capture.h"
#include "platform/folder_watch.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
using perchlight::testing::LogCapture;
namespace fs = std::filesystem;

namespace {

std::string faultTodo(const std::string& uid, const std::string& summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:" + summary + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string faultEvent(const std::string& uid, const std::string& day) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" + day +
           "T100000Z\r\nSUMMARY:" + uid + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Written a day ago, as a synced folder's files are: a file of this very
// second is read again by the next read, however it was told.
void ageFiles(const fs::path& folder) {
    const timespec yesterday[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 86400, 0}};
    for (const auto& entry : fs::directory_iterator(folder)) ::utimensat(AT_FDCWD, entry.path().c_str(), yesterday, 0);
}

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

const DateInterval faultMarch{DayCalendar::utc().instantOf(CivilDay{2026, 3, 1}, 0),
                              DayCalendar::utc().instantOf(CivilDay{2026, 4, 1}, 0)};

// Both stores over one folder with the watch running on their own queues,
// as the app runs them, through counted file calls.
struct LiveFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    std::shared_ptr<CountingFileCalls> calls = std::make_shared<CountingFileCalls>();
    std::unique_ptr<VdirRemindersStore> reminders;
    std::unique_ptr<VdirCalendarStore> calendar;
    int reminderNotices = 0;
    int calendarNotices = 0;
    std::optional<std::string> storedList;  // the reminders' chosen list, as stored

    LiveFolder() {
        ensureCoreApplication();
        writeText((root / "home" / "milk.ics").string(), faultTodo("milk", "Buy milk"));
        writeText((root / "home" / "bread.ics").string(), faultTodo("bread", "Buy bread"));
        writeText((root / "work" / "review.ics").string(), faultEvent("review", "20260310"));
        VdirRemindersStore::Options r;
        r.folder = [this] { return root.string(); };
        r.localZone = [] { return std::string("Europe/Berlin"); };
        r.now = [] { return Date::fromUnix(1773100000); };
        r.fileCalls = calls;
        r.selectedListID = [this] { return storedList; };
        reminders = std::make_unique<VdirRemindersStore>(std::move(r));
        VdirCalendarStore::Options c;
        c.folder = [this] { return root.string(); };
        c.localZone = [] { return std::string("Europe/Berlin"); };
        c.fileCalls = calls;
        calendar = std::make_unique<VdirCalendarStore>(std::move(c));
        QObject::connect(reminders.get(), &VdirRemindersStore::filesChanged, [this] { ++reminderNotices; });
        QObject::connect(calendar.get(), &VdirCalendarStore::filesChanged, [this] { ++calendarNotices; });
    }

    ReminderResult<ReminderSnapshot> readReminders() {
        std::optional<ReminderResult<ReminderSnapshot>> answer;
        reminders->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        spinUntil([&answer] { return answer.has_value(); }, 5000);
        return answer.value();
    }
    CalendarReading::FetchResult readCalendar(std::set<std::string> ids) {
        std::optional<CalendarReading::FetchResult> answer;
        calendar->fetch(faultMarch, std::move(ids),
                        [&answer](CalendarReading::FetchResult r) { answer = std::move(r); });
        spinUntil([&answer] { return answer.has_value(); }, 5000);
        return answer.value();
    }
    ReminderOutcome complete(const ReminderItem& item) {
        std::optional<ReminderOutcome> answer;
        reminders->complete(item, {}, [&answer](ReminderOutcome o) { answer = o; });
        spinUntil([&answer] { return answer.has_value(); }, 5000);
        return answer.value();
    }
    static const ReminderItem& item(const ReminderSnapshot& s, const std::string& id) {
        for (const auto& i : s.items)
            if (i.id == id) return i;
        throw std::runtime_error("no item " + id);
    }
    // Lets notices of what happened so far arrive.
    void quiet(int milliseconds = 300) {
        spinUntil([] { return false; }, milliseconds);
    }
};

}  // namespace

// A refused write says why, in the reminder store's terms, leaves the file
// and the folder as they were, and starts no read of its own making (which
// would clear the warning it shows).
TEST(VdirFolderFaults, ARefusedWriteKeepsItsWarningAndSaysWhy) {
    LogCapture log;
    LiveFolder f;
    const ReminderSnapshot read = f.readReminders().value();  // sets the watch
    const ReminderItem milk = LiveFolder::item(read, "home/milk.ics");
    const std::string before = textOf(f.root / "home" / "milk.ics");
    const auto entries = entriesOf(f.root / "home");

    struct Case {
        const char* what;
        std::function<void()> arrange;
        ReminderError expected;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"a full disk", [&f] { f.calls->writeError = ENOSPC; }, ReminderError::saveFailed, "No space left"},
        {"a disk gone read-only", [&f] { f.calls->writeError = EROFS; }, ReminderError::readOnly, "Read-only"},
        {"a file without write permission", [&f] { ::chmod((f.root / "home" / "milk.ics").c_str(), 0444); },
         ReminderError::readOnly, "the file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.calls->writeError = 0;
        ::chmod((f.root / "home" / "milk.ics").c_str(), 0644);
        f.quiet();
        f.reminderNotices = 0;
        c.arrange();
        f.quiet();
        f.reminderNotices = 0;
        f.calls->resetCounts();
        EXPECT_EQ(f.complete(milk), ReminderFailure::of(c.expected));
        f.quiet(500);
        EXPECT_EQ(f.reminderNotices, 0) << "no refresh clears the warning";
        EXPECT_EQ(textOf(f.root / "home" / "milk.ics"), before);
        EXPECT_EQ(entriesOf(f.root / "home"), entries) << "no temporary file left";
        EXPECT_TRUE(log.has("milk.ics", c.logged));
        if (c.expected == ReminderError::readOnly && f.calls->writeError == 0) {
            EXPECT_EQ(f.calls->writes, 0) << "refused before any temporary file";
        }
    }
    f.calls->writeError = 0;
    ::chmod((f.root / "home" / "milk.ics").c_str(), 0644);

    // Another program's change between the read and the write.
    writeText((f.root / "home" / "milk.ics").string(), faultTodo("milk", "Buy oat milk"));
    f.quiet();
    f.reminderNotices = 0;
    EXPECT_EQ(f.complete(milk), ReminderFailure::of(ReminderError::changed));
    f.quiet(500);
    EXPECT_EQ(f.reminderNotices, 0);
    EXPECT_EQ(textOf(f.root / "home" / "milk.ics"), faultTodo("milk", "Buy oat milk"));

    // The same change made while the new text was being flushed is caught
    // at the last look before the rename.
    const ReminderItem bread = LiveFolder::item(f.readReminders().value(), "home/bread.ics");
    f.calls->beforeSync = [&f] {
        f.calls->beforeSync = nullptr;
        writeText((f.root / "home" / "bread.ics").string(), faultTodo("bread", "Buy rye bread"));
    };
    EXPECT_EQ(f.complete(bread), ReminderFailure::of(ReminderError::changed));
    EXPECT_EQ(textOf(f.root / "home" / "bread.ics"), faultTodo("bread", "Buy rye bread"));
    EXPECT_TRUE(log.has("bread.ics", "another program changed it"));
}

// A folder removed (by a sync tool or a restore) is missing, not shut:
// reads fail as unavailable, access stays, and its return is seen at once
// through a watch on the folder above it.
TEST(VdirFolderFaults, AFolderRemovedAndRecreatedIsSeenWithinTheWatchsTime) {
    LiveFolder f;
    ASSERT_TRUE(f.readReminders().ok());
    ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(f.readCalendar({"work"})));
    f.quiet();
    f.reminderNotices = f.calendarNotices = 0;

    fs::remove_all(f.root);
    EXPECT_TRUE(spinUntil([&f] { return f.reminderNotices > 0 && f.calendarNotices > 0; }, 2000));
    EXPECT_EQ(f.readReminders().failure(), ReminderFailure::of(ReminderError::unavailable));
    EXPECT_EQ(std::get<CalendarReadError>(f.readCalendar({"work"})), CalendarReadError::unavailable);
    f.quiet();
    EXPECT_EQ(f.reminders->authorization(), ReminderAuthorization::authorized);
    EXPECT_EQ(f.calendar->authorization(), CalendarAuthorization::authorized);

    f.reminderNotices = f.calendarNotices = 0;
    writeText((f.root / "home" / "milk.ics").string(), faultTodo("milk", "Buy milk"));
    writeText((f.root / "work" / "review.ics").string(), faultEvent("review", "20260310"));
    EXPECT_TRUE(spinUntil([&f] { return f.reminderNotices > 0 && f.calendarNotices > 0; }, 2000))
        << "both cards are told without waiting for the minute's refresh";
    const auto back = f.readReminders();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().items.size(), 1u);
    const auto events = f.readCalendar({"work"});
    ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(events));
    EXPECT_EQ(std::get<CalendarSnapshot>(events).events.size(), 1u);

    // A folder that is there and refuses is what denies access.
    f.calls->refusedNames = {f.root.string()};
    EXPECT_EQ(f.readReminders().failure(), ReminderFailure::of(ReminderError::accessDenied));
    EXPECT_EQ(f.reminders->authorization(), ReminderAuthorization::denied);
}

// What a read leaves out is said in the log with its path and cause; a
// calendar that cannot be read is missing from the snapshot, which the
// settings page notes as unavailable.
TEST(VdirFolderFaults, SkippedFilesAndUnreadableCollectionsAreNamed) {
    LogCapture log;
    LiveFolder f;
    writeText((f.root / "work" / "huge.ics").string(), std::string(VdirFolder::itemSizeLimit + 1, 'x'));
    writeText((f.root / "locked" / "secret.ics").string(), faultEvent("secret", "20260311"));
    f.calls->refusedNames = {"locked"};
    const auto read = f.readCalendar({"work", "locked"});
    const auto& snapshot = std::get<CalendarSnapshot>(read);
    EXPECT_EQ(snapshot.events.size(), 1u);
    for (const CalendarSource& source : snapshot.calendars) EXPECT_NE(source.id, "locked");
    EXPECT_TRUE(log.has((f.root / "work" / "huge.ics").string(), "larger than 4194304 bytes"));
    EXPECT_TRUE(log.has((f.root / "locked").string(), "Permission denied"));
}

// A calendar chosen when its id was its folder's name still reads, and the
// id to store from now on is told.
TEST(VdirFolderFaults, AnIdStoredInTheEarlierFormStillMatches) {
    LiveFolder f;
    writeText((f.root / "work%20cal" / "plan.ics").string(), faultEvent("plan", "20260312"));
    writeText((f.root / "a%41" / "x.ics").string(), faultEvent("x", "20260313"));
    writeText((f.root / "aA" / "y.ics").string(), faultEvent("y", "20260314"));
    VdirRenewedIDs told;
    QObject::connect(f.calendar.get(), &VdirCalendarStore::calendarIDsRenewed,
                     [&told](const VdirRenewedIDs& renewed) { told = renewed; });
    const auto read = f.readCalendar({"work%20cal", "aA"});
    const auto& snapshot = std::get<CalendarSnapshot>(read);
    std::set<std::string> titles;
    for (const CalendarEvent& event : snapshot.events) titles.insert(event.title);
    EXPECT_EQ(titles, (std::set<std::string>{"plan", "y"})) << "an id that names a folder as it is keeps that one";
    EXPECT_EQ(told, (VdirRenewedIDs{{"work%20cal", "work%2520cal"}}));
    told.clear();
    const auto again = f.readCalendar({"work%2520cal"});
    EXPECT_EQ(std::get<CalendarSnapshot>(again).events.size(), 1u);
    EXPECT_TRUE(told.empty());
}

// The reminders' chosen list stored when its id was its folder's name is
// told under its new id before the read answers, unless the stored id names
// a list as it is.
TEST(VdirFolderFaults, TheChosenListStoredInTheEarlierFormIsRenewed) {
    LiveFolder f;
    writeText((f.root / "chores%20home" / "sweep.ics").string(), faultTodo("sweep", "Sweep"));
    writeText((f.root / "b%42" / "one.ics").string(), faultTodo("one", "One"));
    writeText((f.root / "bB" / "two.ics").string(), faultTodo("two", "Two"));
    std::vector<std::pair<std::string, std::string>> told;
    bool toldBeforeAnswer = true;
    std::optional<ReminderResult<ReminderSnapshot>> answer;
    QObject::connect(f.reminders.get(), &VdirRemindersStore::selectedListIDRenewed,
                     [&](const std::string& earlier, const std::string& now) {
                         told.emplace_back(earlier, now);
                         toldBeforeAnswer = toldBeforeAnswer && !answer;
                     });
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::pair<std::string, std::string>> renewed;
    };
    const std::vector<Case> cases = {
        {"chores%20home", {{"chores%20home", "chores%2520home"}}},
        {"chores%2520home", {}},  // already in the current form
        {"bB", {}},  // names a list as it is, though "b%42" once read so too
        {"gone%20list", {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        f.storedList = c.stored;
        told.clear();
        answer.reset();
        f.reminders->fetch([&answer](ReminderResult<ReminderSnapshot> r) { answer = r; });
        spinUntil([&answer] { return answer.has_value(); }, 5000);
        ASSERT_TRUE(answer && answer->ok()) << c.stored.value_or("none");
        EXPECT_EQ(told, c.renewed) << c.stored.value_or("none");
        EXPECT_TRUE(toldBeforeAnswer);
    }
}

// A change notice looks at the entries it names, not the folder: the cost
// of a changed file is that file's.
TEST(VdirFolderFaults, AChangeNoticeLooksOnlyAtTheNamedEntries) {
    LiveFolder f;
    for (int i = 0; i < 200; ++i)
        writeText((f.root / "home" / ("todo-" + std::to_string(i) + ".ics")).string(),
                  faultTodo("todo-" + std::to_string(i), "Task " + std::to_string(i)));
    ageFiles(f.root / "home");
    ageFiles(f.root / "work");
    ASSERT_EQ(f.readReminders().value().items.size(), 202u);
    f.quiet();
    f.reminderNotices = 0;
    f.calls->resetCounts();

    writeText((f.root / "home" / "todo-7.ics").string(), faultTodo("todo-7", "Task seven"));
    ASSERT_TRUE(spinUntil([&f] { return f.reminderNotices > 0; }, 2000));
    auto read = f.readReminders().value();
    EXPECT_EQ(LiveFolder::item(read, "home/todo-7.ics").title, "Task seven");
    EXPECT_LE(f.calls->stats, 3) << "the named entry, not the 202 beside it";
    EXPECT_LE(f.calls->reads, 3) << "only the changed file is read";

    f.calls->resetCounts();
    f.reminderNotices = 0;
    writeText((f.root / "home" / "new.ics").string(), faultTodo("new", "New one"));
    fs::remove(f.root / "home" / "todo-8.ics");
    ASSERT_TRUE(spinUntil([&f] { return f.reminderNotices > 0; }, 2000));
    f.quiet(100);
    read = f.readReminders().value();
    EXPECT_EQ(read.items.size(), 202u);
    EXPECT_EQ(LiveFolder::item(read, "home/new.ics").title, "New one");
    EXPECT_LE(f.calls->stats, 5);

    // With no notice (the minute's refresh), the folder is listed anew: the
    // only whole listing so far began before the watch was set.
    f.calls->resetCounts();
    ASSERT_TRUE(f.readReminders().ok());
    EXPECT_GE(f.calls->stats, 202);
    // Now the watch was in place through a whole listing: on a local disk
    // the notices tell every change, and the next refresh looks at nothing;
    // elsewhere (a network mount) it lists the folder again.
    f.calls->resetCounts();
    ASSERT_TRUE(f.readReminders().ok());
    if (FolderWatch::hearsEveryChange(f.root.string())) EXPECT_LE(f.calls->stats, 2);
    else EXPECT_GE(f.calls->stats, 202);
}
