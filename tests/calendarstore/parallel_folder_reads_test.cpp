// The calendar's and the reminders' stores read the folder on queues of
// their own: independent files are read side by side, sharing the zones and
// the kinds of files, which guard themselves, and libical's process-wide
// state, which its calls reach under the libical lock. Run under
// ThreadSanitizer as well (scripts/sanitize --thread).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_zones.h"
#include "calendardata/libical_lock.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_item_reads.h"
#include "calendarstore/vdir_parse_cache.h"
#include "calendarstore/vdir_reminders_store.h"
#include "counting_file_calls.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

const std::string parallelBerlinBlock =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// A zone only this file's block describes (no built-in zone has the name),
// with its TZID folded over two lines.
const std::string parallelOfficeBlock =
    "BEGIN:VTIMEZONE\r\nTZID:Head\r\n  Office\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
    "DTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

std::string parallelEventFile(int i) {
    const bool office = i % 2 == 1;
    const std::string tz = office ? ";TZID=Head Office:" : ";TZID=Europe/Berlin:";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" +
           (office ? parallelOfficeBlock : parallelBerlinBlock) + "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) +
           "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART" + tz + "20260324T" + (i % 3 == 0 ? "01" : "09") +
           "0000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=" + std::to_string(1 + i % 4) + "\r\nSUMMARY:Event " +
           std::to_string(i) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string parallelTodoFile(int i) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + parallelBerlinBlock + "BEGIN:VTODO\r\nUID:t" +
           std::to_string(i) + "\r\nSUMMARY:Task " + std::to_string(i) +
           "\r\nDUE;TZID=Europe/Berlin:20260325T170000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

const DateInterval parallelLateMarch{DayCalendar::utc().instantOf(CivilDay{2026, 3, 23}, 0),
                                     DayCalendar::utc().instantOf(CivilDay{2026, 3, 30}, 0)};

// A synced folder: two calendars and a list, written long ago.
struct ParallelSyncedFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    ParallelSyncedFolder() {
        for (int i = 0; i < 120; ++i)
            writeText((root / (i % 2 ? "work" : "home") / ("e" + std::to_string(i) + ".ics")).string(),
                      parallelEventFile(i));
        for (int i = 0; i < 60; ++i)
            writeText((root / "list" / ("t" + std::to_string(i) + ".ics")).string(), parallelTodoFile(i));
        const timespec longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) ::utimensat(AT_FDCWD, entry.path().c_str(), longAgo, 0);
    }
};

struct ParallelBothReads {
    std::vector<std::string> events;  // id and start of every occurrence, in order
    std::size_t reminders = 0;
    friend bool operator==(const ParallelBothReads&, const ParallelBothReads&) = default;
};

std::vector<std::string> parallelEventKeys(const CalendarReading::FetchResult& read) {
    std::vector<std::string> keys;
    if (!std::holds_alternative<CalendarSnapshot>(read)) return {"failed"};
    for (const CalendarEvent& event : std::get<CalendarSnapshot>(read).events)
        keys.push_back(event.id + " " + secondsText(event.start.sinceReference));
    std::sort(keys.begin(), keys.end());
    return keys;
}

ParallelBothReads parallelReadBoth(const VdirFolder& folder, bool sideBySide) {
    ParallelBothReads both;
    const auto reminders = [&] {
        const auto read = readReminderSnapshot(folder, "Europe/Berlin", {});
        both.reminders = read.ok() ? read.value().items.size() : 0;
    };
    std::thread other;
    if (sideBySide) other = std::thread(reminders);
    both.events =
        parallelEventKeys(readCalendarSnapshot(folder, parallelLateMarch, {"home", "work"}, "Europe/Berlin", {}, {}));
    if (sideBySide) other.join();
    else reminders();
    return both;
}

TEST(ParallelFolderReads, AFileReadWaitsOnlyWhileAnotherHoldsTheLibicalLock) {
    // A parse reaches libical's process-wide state: it waits while the lock
    // is held elsewhere, and ends once it is let go.
    std::optional<LibicalLock> held(std::in_place);
    auto reads = std::async(std::launch::async, [] {
        const auto events = readEventOccurrences(parallelEventFile(1),
                                                 EventReading{"work", parallelLateMarch, "Europe/Berlin", {}, "e"});
        const auto todo = parseTodo(parallelTodoFile(2), "list/t2.ics", "list", "Europe/Berlin", std::nullopt);
        return events && events->size() == 2 && todo && todo->item.due.has_value();
    });
    EXPECT_EQ(reads.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "a file was parsed while another thread held the libical lock";
    held.reset();
    ASSERT_EQ(reads.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a file's read still waits after the lock was let go";
    EXPECT_TRUE(reads.get());
}

TEST(ParallelFolderReads, BothStoresReadingAtOnceFindWhatEachFindsAlone) {
    ParallelSyncedFolder synced;
    const VdirFolder folder(synced.root.string());
    forgetSharedZones();
    VdirContentsShare::shared().forget();
    const ParallelBothReads alone = parallelReadBoth(folder, false);
    ASSERT_EQ(alone.events.size(), 120u / 4 * (1 + 2 + 3 + 4));  // every day of each short rule
    ASSERT_EQ(alone.reminders, 60u);
    // Cold each time: both reads meet the same zones and files first.
    for (int round = 0; round < 4; ++round) {
        forgetSharedZones();
        VdirContentsShare::shared().forget();
        EXPECT_EQ(parallelReadBoth(folder, true), alone) << "round " << round;
    }
    EXPECT_EQ(sharedZoneCount(), 2u) << "one for each distinct block";
}

// The zone blocks a file carries are read from its text once per process:
// the same block in a thousand files is one zone, and a block cut down
// before parsing still gives its times their zone.
TEST(ParallelFolderReads, EachDistinctZoneBlockIsReadOnceAndStillGivesItsTimes) {
    forgetSharedZones();
    for (int i = 0; i < 8; ++i) {
        const auto events =
            readEventOccurrences(parallelEventFile(i), EventReading{"c", parallelLateMarch, "UTC", {}, "e"});
        ASSERT_TRUE(events && !events->empty()) << i;
        // 09:00 on the zones' summer clocks of 24 March 2026 (Berlin is on
        // standard time until the 29th, the office zone too): 08:00 UTC.
        if (i % 3 != 0) {
            EXPECT_EQ(events->front().start, DayCalendar::utc().instantOf(CivilDay{2026, 3, 24}, 8 * 3600)) << i;
        }
    }
    EXPECT_EQ(sharedZoneCount(), 2u);
}

// A folder big enough that one store's read parses its files on several
// threads: every event file of a calendar differs (its own rule, zone,
// overrides, some without a UID), as do the lists' to-dos.
struct ParallelBigFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    ParallelBigFolder() {
        for (int i = 0; i < 900; ++i) {
            std::string text = parallelEventFile(i);
            if (i % 7 == 0) {
                // No UID: the file's name stands in, each file its own.
                const std::size_t uid = text.find("UID:");
                text.erase(uid, text.find("\r\n", uid) + 2 - uid);
            }
            if (i % 5 == 0) {
                // Moved second day of the rule, kept beside the master.
                const std::string moved = "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) +
                                          "\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260325T090000\r\n"
                                          "DTSTART;TZID=Europe/Berlin:20260325T150000\r\nDURATION:PT1H\r\n"
                                          "SUMMARY:Moved\r\nEND:VEVENT\r\n";
                text.insert(text.find("END:VCALENDAR"), moved);
            }
            writeText((root /
                       (i % 3 == 0   ? "home"
                        : i % 3 == 1 ? "work"
                                     : "club") /
                       ("e" + std::to_string(i) + ".ics"))
                          .string(),
                      text);
        }
        for (int i = 0; i < 600; ++i)
            writeText((root / (i % 2 ? "list" : "shop") / ("t" + std::to_string(i) + ".ics")).string(),
                      parallelTodoFile(i));
        const timespec longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) ::utimensat(AT_FDCWD, entry.path().c_str(), longAgo, 0);
    }
};

// What both stores' reads found, in the order they gave it, read cold with
// each store's files read on `threads` threads.
struct ParallelOrderedReads {
    CalendarReading::FetchResult events = CalendarReadError::unavailable;
    std::optional<ReminderSnapshot> reminders;
    std::size_t parsed = 0;
};

ParallelOrderedReads parallelReadOnThreads(const VdirFolder& folder, std::size_t threads) {
    forgetSharedZones();
    VdirContentsShare::shared().forget();
    ParallelOrderedReads found;
    VdirEventCache events;
    VdirTodoCache todos;
    // However few the files, so that the threads are what is tested.
    events.setReadThreads(threads, 0);
    todos.setReadThreads(threads, 0);
    std::thread other([&] {
        const auto read = readReminderSnapshot(folder, "Europe/Berlin", {}, &todos);
        if (read.ok()) found.reminders = read.value();
    });
    found.events = readCalendarSnapshot(folder, parallelLateMarch, {"home", "work", "club"}, "Europe/Berlin",
                                        {"me@example.org"}, {}, &events);
    other.join();
    found.parsed = events.filesParsed() + todos.filesParsed();
    return found;
}

TEST(ParallelFolderReads, AStoreReadingOnSeveralThreadsFindsExactlyWhatOneThreadFinds) {
    ParallelBigFolder big;
    const VdirFolder folder(big.root.string());
    const ParallelOrderedReads alone = parallelReadOnThreads(folder, 1);
    ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(alone.events));
    ASSERT_TRUE(alone.reminders.has_value());
    const auto& events = std::get<CalendarSnapshot>(alone.events).events;
    ASSERT_EQ(std::get<CalendarSnapshot>(alone.events).calendars.size(), 3u);
    ASSERT_EQ(alone.reminders->items.size(), 600u);
    ASSERT_EQ(alone.parsed, 1500u);
    // Every file's events, those without a UID under the file's own name.
    std::set<std::string> uids;
    for (const CalendarEvent& event : events) uids.insert(event.externalID.value_or("none"));
    std::set<std::string> expected;
    for (int i = 0; i < 900; ++i) expected.insert("e" + std::to_string(i));
    EXPECT_EQ(uids, expected);
    for (const std::size_t threads : {2u, 4u}) {
        for (int round = 0; round < 2; ++round) {
            const ParallelOrderedReads together = parallelReadOnThreads(folder, threads);
            // The same occurrences in the same order, every field alike.
            EXPECT_TRUE(together.events == alone.events) << threads << " threads, round " << round;
            EXPECT_TRUE(together.reminders == alone.reminders) << threads << " threads, round " << round;
            EXPECT_EQ(together.parsed, alone.parsed);
        }
    }
}

// A read stopped midway (its time ran out) stops every thread before its
// next file, keeps only files read whole, and the next read finds the rest.
TEST(ParallelFolderReads, ACancelledReadOnSeveralThreadsStopsThemAllAndKeepsOnlyWholeFiles) {
    TemporaryFolder temporary;
    const fs::path list = fs::path(temporary.path()) / "list";
    for (int i = 0; i < 400; ++i) writeText((list / ("t" + std::to_string(i) + ".ics")).string(), parallelTodoFile(i));
    const timespec longAgo[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const auto& entry : fs::directory_iterator(list)) ::utimensat(AT_FDCWD, entry.path().c_str(), longAgo, 0);
    const VdirFolder folder(temporary.path());
    VdirParseCache<std::string> cache;
    cache.setReadThreads(4, 0);
    const auto mayHoldTodo = [](const ICalendarContents& contents) { return contents.todo; };
    CancellationToken cancellation;
    std::atomic<int> parses = 0;
    const VdirParseCache<std::string>::Parse stopping = [&](const std::string&, const VdirItemFile& file,
                                                            const ICalendarContents&) {
        if (++parses == 40) cancellation.cancel();
        return std::optional<std::string>(file.name);
    };
    cache.beginRead("zone");
    const auto cut = cache.collection(folder, "list", &stopping, mayHoldTodo, cancellation);
    EXPECT_GE(parses.load(), 40);
    EXPECT_LE(parses.load(), 40 + 3) << "a thread began another file after the read was stopped";
    EXPECT_LT(cut.size(), 40u) << "a file whose parse saw the stop is not kept";
    for (const auto* file : cut) EXPECT_TRUE(file->parsed.has_value());

    const VdirParseCache<std::string>::Parse whole = [&](const std::string&, const VdirItemFile& file,
                                                         const ICalendarContents&) {
        ++parses;
        return std::optional<std::string>(file.name);
    };
    parses = 0;
    cache.beginRead("zone");
    const auto all = cache.collection(folder, "list", &whole, mayHoldTodo, {});
    ASSERT_EQ(all.size(), 400u);
    EXPECT_EQ(static_cast<std::size_t>(parses.load()), 400u - cut.size()) << "what was kept is not read again";
    // In the folder's order, however the threads took them.
    const auto entries = folder.itemEntries("list");
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->parsed, entries[i].name) << i;
}

}  // namespace

// Whichever end a read starts from and however many threads it uses, each
// file is heard once in its own place, and a file settled meanwhile is not
// opened at all.
TEST(ParallelFolderReads, EachPlaceIsHeardOnceFromEitherEndAndSettledFilesStayShut) {
    TemporaryFolder root;
    fs::create_directories(fs::path(root.path()) / "list");
    std::vector<std::string> names;
    for (int i = 0; i < 700; ++i) {
        names.push_back("item-" + std::to_string(i) + ".ics");
        writeText((fs::path(root.path()) / "list" / names.back()).string(), names.back());
    }
    const VdirFolder folder(root.path());
    for (const bool fromTheEnd : {false, true}) {
        for (const std::size_t threads : {1u, 4u}) {
            std::vector<std::atomic<int>> heard(names.size());
            std::atomic<bool> mismatch = false;
            readItemsOnThreads(
                folder, "list", names, threads,
                [&](std::size_t place, const VdirItemFile& item) {
                    if (item.text != names[place]) mismatch = true;
                    ++heard[place];
                    return true;
                },
                [](std::size_t place) { return place % 3 == 0; }, fromTheEnd);
            EXPECT_FALSE(mismatch);
            for (std::size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(heard[i].load(), i % 3 == 0 ? 0 : 1)
                    << i << (fromTheEnd ? " from the end, " : ", ") << threads;
        }
    }
}

namespace {

// Both stores' reads over one folder meeting in a share of the test's own
// (none: each reads alone), the calendar's through file calls that name
// the item files it opens.
struct ParallelHandover {
    VdirContentsShare share;
    VdirEventCache events;
    VdirTodoCache todos;
    std::shared_ptr<CountingFileCalls> calendarCalls = std::make_shared<CountingFileCalls>();
    std::mutex mutex;
    std::multiset<std::string> calendarOpened;
    CalendarReading::FetchResult eventsFound = CalendarReadError::unavailable;
    std::optional<ReminderSnapshot> remindersFound;

    explicit ParallelHandover(bool shares = true, std::size_t textBudget = VdirContentsShare::defaultTextBudget)
        : share(std::chrono::seconds(30), 250000, textBudget) {
        events.useContentsShare(shares ? &share : nullptr);
        todos.useContentsShare(shares ? &share : nullptr);
        calendarCalls->onOpen = [this](const char* name) {
            if (!std::string_view(name).ends_with(".ics")) return;
            std::lock_guard guard(mutex);
            calendarOpened.insert(name);
        };
    }
    void readReminders(const fs::path& root) {
        const auto read = readReminderSnapshot(VdirFolder(root.string()), "Europe/Berlin", {}, &todos);
        if (read.ok()) remindersFound = read.value();
    }
    void readCalendar(const fs::path& root, const std::set<std::string>& ids) {
        eventsFound = readCalendarSnapshot(VdirFolder(root.string(), calendarCalls), parallelLateMarch, ids,
                                           "Europe/Berlin", {"me@example.org"}, {}, &events);
    }
    void readSideBySide(const fs::path& root, const std::set<std::string>& ids) {
        std::thread other([&] { readReminders(root); });
        readCalendar(root, ids);
        other.join();
    }
    // Event files ("e….ics") the calendar's read opened, each as often as it did.
    std::size_t eventFilesOpened() {
        std::lock_guard guard(mutex);
        return static_cast<std::size_t>(std::count_if(calendarOpened.begin(), calendarOpened.end(),
                                                      [](const std::string& n) { return n[0] == 'e'; }));
    }
    bool openedAnyTwice() {
        std::lock_guard guard(mutex);
        return std::set<std::string>(calendarOpened.begin(), calendarOpened.end()).size() != calendarOpened.size();
    }
};

}  // namespace

// The text of a file one store's read opened for the other is handed over:
// what each finds is what it finds reading alone, one after the other the
// calendar's read opens no file at all, side by side each event file is
// opened or handed over, never both, and no text is left behind.
TEST(ParallelFolderReads, TextsHandedOverBetweenTheStoresGiveWhatEachFindsAlone) {
    ParallelBigFolder big;
    const std::set<std::string> ids{"home", "work", "club"};
    ParallelHandover alone(false);
    alone.readReminders(big.root);
    alone.readCalendar(big.root, ids);
    ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(alone.eventsFound));
    ASSERT_TRUE(alone.remindersFound.has_value());
    ASSERT_EQ(alone.remindersFound->items.size(), 600u);
    ASSERT_EQ(alone.eventFilesOpened(), 900u);

    ParallelHandover after;
    after.readReminders(big.root);
    after.readCalendar(big.root, ids);
    EXPECT_TRUE(after.eventsFound == alone.eventsFound);
    EXPECT_TRUE(after.remindersFound == alone.remindersFound);
    EXPECT_EQ(after.events.textsTaken(), 900u);
    EXPECT_EQ(after.events.filesRead(), 0u);
    EXPECT_TRUE(after.calendarOpened.empty());
    EXPECT_EQ(after.share.textBytes(), 0u);

    for (int round = 0; round < 4; ++round) {
        ParallelHandover together;
        together.readSideBySide(big.root, ids);
        EXPECT_TRUE(together.eventsFound == alone.eventsFound) << "round " << round;
        EXPECT_TRUE(together.remindersFound == alone.remindersFound) << "round " << round;
        EXPECT_EQ(together.eventFilesOpened() + together.events.textsTaken(), 900u) << "round " << round;
        EXPECT_FALSE(together.openedAnyTwice()) << "round " << round;
        EXPECT_EQ(together.share.textBytes(), 0u) << "round " << round;
    }
}

// A file changed after its text was handed over (another time, size, or
// file renamed over it, as a sync client writes) is read again: the text
// of the version before never stands in for it.
TEST(ParallelFolderReads, AChangedFileIsNeverReadFromATextHandedOver) {
    struct Change {
        const char* what;
        std::string summary;  // the changed file's new summary
        long modified;  // its new time
        bool renamedOver;
    };
    const Change changes[] = {
        {"its time", "Evenx 1", 1700000100, false},
        {"its size", "Event 1 moved", 1700000000, false},
        {"another file renamed over it", "Evenx 1", 1700000000, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ParallelSyncedFolder synced;
        ParallelHandover handover;
        handover.readReminders(synced.root);
        ASSERT_GT(handover.share.textBytes(), 0u);
        const fs::path file = synced.root / "work" / "e1.ics";
        std::string text = parallelEventFile(1);
        text.replace(text.find("SUMMARY:Event 1\r\n") + 8, 7, change.summary);
        const fs::path written = change.renamedOver ? synced.root / "work" / ".e1.ics.new" : file;
        writeText(written.string(), text);
        const timespec times[2] = {{change.modified, 0}, {change.modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, 0), 0);
        if (change.renamedOver) fs::rename(written, file);

        handover.readCalendar(synced.root, {"home", "work"});
        ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(handover.eventsFound));
        std::set<std::string> titles;
        for (const CalendarEvent& event : std::get<CalendarSnapshot>(handover.eventsFound).events)
            if (event.externalID == "e1") titles.insert(event.title);
        EXPECT_EQ(titles, std::set<std::string>{change.summary});
        EXPECT_EQ(handover.calendarOpened, std::multiset<std::string>{"e1.ics"});
        EXPECT_EQ(handover.events.textsTaken(), 119u);
    }
}

// However many texts there are, those held at once stay within the budget;
// a file whose text did not fit is opened by the read that needs it.
TEST(ParallelFolderReads, TextsHandedOverStayWithinTheBudget) {
    ParallelSyncedFolder synced;
    ParallelHandover alone(false);
    alone.readReminders(synced.root);
    alone.readCalendar(synced.root, {"home", "work"});
    const std::size_t budget = 5 * parallelEventFile(0).size();
    ParallelHandover handover(true, budget);
    handover.readReminders(synced.root);
    EXPECT_GT(handover.share.textBytes(), 0u);
    EXPECT_LE(handover.share.textBytes(), budget);
    handover.readCalendar(synced.root, {"home", "work"});
    EXPECT_TRUE(handover.eventsFound == alone.eventsFound);
    EXPECT_GE(handover.events.textsTaken(), 3u);
    EXPECT_LE(handover.events.textsTaken(), 6u);
    EXPECT_EQ(handover.eventFilesOpened() + handover.events.textsTaken(), 120u);
    EXPECT_EQ(handover.share.textBytes(), 0u);
}
