// Both stores reading a calendar folder as a synced account leaves it:
// 5,000 events over 3 calendars (every fifth weekly, with a left-out and a
// moved occurrence), 2,000 to-dos over 5 lists (PERCHLIGHT_SCALE_ITEMS sets
// the total, 7,000 by default, kept in the same proportions), every event file carrying the
// VTIMEZONE block its client writes (Google's, Apple's with its history,
// Outlook's from 1601, a zone without daylight saving), a quarter of the
// to-dos one too. One read is what a refresh asks of both stores: the
// calendar for 7 days, every reminder. Reported: the cold read (nothing
// kept in the process, both stores reading side by side as the app's two
// queues do; the time is the wall time, the CPU that of every thread) of
// the folder at 700, 7,000 and 70,000 items (and at PERCHLIGHT_SCALE_ITEMS),
// a refresh after no change (the folder listed whole, as on a network
// mount), the same with the notices trusted (a local disk with the watch in
// place: the listing they keep is handed on), one after one file changed
// (the minute's refresh, which lists the folder), and the read a change
// notice for one file starts (the watch names the file). The files stay in the page cache,
// as they do between refreshes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_zones.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_listing_share.h"
#include "calendarstore/vdir_reminders_store.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

const std::string googleBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

const std::string appleNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20060402T070000Z;BYMONTH=4;BYDAY=1SU\r\nDTSTART:19870405T020000\r\nTZNAME:EDT\r\n"
    "TZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20061029T060000Z;BYMONTH=10;BYDAY=-1SU\r\nDTSTART:19671029T020000\r\nTZNAME:EST\r\n"
    "TZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nDTSTART:20070311T020000\r\nTZNAME:EDT\r\nTZOFFSETTO:-0400\r\n"
    "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "DTSTART:20071104T020000\r\nTZNAME:EST\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

const std::string outlookWestEurope =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

const std::string kolkata =
    "BEGIN:VTIMEZONE\r\nTZID:Asia/Kolkata\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\n"
    "TZNAME:IST\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

struct Zone {
    const std::string* block;
    const char* tzid;
};

// Three calendars, each written by one client; a tenth of each in India.
const Zone calendarZones[3] = {{&googleBerlin, "Europe/Berlin"},
                               {&appleNewYork, "America/New_York"},
                               {&outlookWestEurope, "W. Europe Standard Time"}};
const char* calendarNames[3] = {"work", "family", "office"};

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// 2026-03-02 and the 45 days after it (over the change to summer time).
std::string dayText(int i) {
    const CivilDay day = addingDays(CivilDay{2026, 3, 2}, i % 45);
    return std::to_string(day.year) + two(day.month) + two(day.day);
}

std::string eventText(int i, int calendar, int version = 0) {
    const Zone zone = i % 10 == 0 ? Zone{&kolkata, "Asia/Kolkata"} : calendarZones[calendar];
    const std::string tz = std::string(";TZID=") + zone.tzid + ":";
    const std::string day = dayText(i);
    const int hour = 8 + i % 10;
    std::ostringstream text;
    text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" << *zone.block;
    const auto event = [&](const std::string& extra, const std::string& dtstart, const std::string& dtend,
                           const std::string& summary) {
        text << "BEGIN:VEVENT\r\nUID:event-" << i << "\r\nDTSTAMP:20260201T100000Z\r\nDTSTART" << tz << dtstart
             << "\r\nDTEND" << tz << dtend << "\r\nSUMMARY:" << summary << "\r\nLOCATION:Room " << i % 40
             << "\r\nDESCRIPTION:Join at https://meet.example.org/" << i << "\r\n"
             << extra << "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann@example.org\r\nEND:VEVENT\r\n";
    };
    const std::string start = day + "T" + two(hour) + "0000";
    const std::string end = day + "T" + two(hour + 1) + "0000";
    const std::string summary = "Meeting " + std::to_string(i) + (version ? " (" + std::to_string(version) + ")" : "");
    if (i % 5 == 0) {
        // Weekly since last autumn, one week left out and one moved.
        const CivilDay first = addingDays(CivilDay{2025, 9, 1}, i % 7);
        const std::string firstDay = std::to_string(first.year) + two(first.month) + two(first.day);
        const CivilDay skipped = addingDays(first, 7 * 28);
        const CivilDay moved = addingDays(first, 7 * 29);
        const std::string skippedDay = std::to_string(skipped.year) + two(skipped.month) + two(skipped.day);
        const std::string movedDay = std::to_string(moved.year) + two(moved.month) + two(moved.day);
        event("RRULE:FREQ=WEEKLY;UNTIL=20261231T000000Z\r\nEXDATE" + tz + skippedDay + "T" + two(hour) + "0000\r\n",
              firstDay + "T" + two(hour) + "0000", firstDay + "T" + two(hour + 1) + "0000", summary);
        event("RECURRENCE-ID" + tz + movedDay + "T" + two(hour) + "0000\r\n", movedDay + "T" + two(hour + 2) + "0000",
              movedDay + "T" + two(hour + 3) + "0000", summary + " (moved)");
    } else {
        event("", start, end, summary);
    }
    text << "END:VCALENDAR\r\n";
    return text.str();
}

std::string todoText(int i) {
    std::ostringstream text;
    text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    if (i % 4 == 0) text << googleBerlin;
    text << "BEGIN:VTODO\r\nUID:todo-" << i << "\r\nDTSTAMP:20260201T100000Z\r\nSUMMARY:Task " << i << "\r\n";
    if (i % 4 == 0) text << "DUE;TZID=Europe/Berlin:" << dayText(i) << "T170000\r\n";
    else if (i % 4 == 1) text << "DUE;VALUE=DATE:" << dayText(i) << "\r\n";
    text << "STATUS:" << (i % 3 == 0 ? "COMPLETED" : "NEEDS-ACTION") << "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    return text.str();
}

constexpr int fullSize = 7000;

// The number of items, events and to-dos together, of the folder the warm
// cases read and the one kept.
int scaleItems() {
    const char* text = std::getenv("PERCHLIGHT_SCALE_ITEMS");
    const int items = text ? std::atoi(text) : 0;
    return items >= 7 ? items : fullSize;
}

// PERCHLIGHT_SCALE_FOLDER names a folder to write the fixture of
// scaleItems() items into and keep, for the app's own measurements
// (bench/calendar_folder_cost.sh).
bool keepsFixture(int items) { return items == scaleItems() && std::getenv("PERCHLIGHT_SCALE_FOLDER") != nullptr; }
fs::path fixtureRoot(int items) {
    if (keepsFixture(items)) return std::getenv("PERCHLIGHT_SCALE_FOLDER");
    return fs::temp_directory_path() /
           ("perchlight-bench-scale-" + std::to_string(::getpid()) + "-" + std::to_string(items));
}

struct Folder {
    fs::path root;
    bool isKept;
    int items;
    std::uintmax_t bytes = 0;

    void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        bytes += text.size();
        // Synced a while ago: a file of this very second is read again at
        // the next refresh, which a refresh a minute later never sees.
        const timespec yesterday[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 86400, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), yesterday, 0);
    }

    // Five events to two to-dos, as at full size.
    explicit Folder(int items) : root(fixtureRoot(items)), isKept(keepsFixture(items)), items(items) {
        const int events = items / 7 * 5;
        const int todos = items - events;
        for (int c = 0; c < 3; ++c) fs::create_directories(root / "account" / calendarNames[c]);
        for (int i = 0; i < events; ++i)
            write(root / "account" / calendarNames[i % 3] / ("event-" + std::to_string(i) + ".ics"),
                  eventText(i, i % 3));
        for (int l = 0; l < 5; ++l) fs::create_directories(root / "account" / ("list-" + std::to_string(l)));
        for (int i = 0; i < todos; ++i)
            write(root / "account" / ("list-" + std::to_string(i % 5)) / ("todo-" + std::to_string(i) + ".ics"),
                  todoText(i));
    }
    ~Folder() {
        std::error_code ignored;
        if (!isKept) fs::remove_all(root, ignored);
    }
};

const Folder& folder(int items = scaleItems()) {
    // Written when first asked for, removed at exit.
    static std::map<int, std::unique_ptr<const Folder>> written;
    auto& made = written[items];
    if (!made) made = std::make_unique<const Folder>(items);
    return *made;
}

const DateInterval week{DayCalendar::inZone("Europe/Berlin").startOfDay(CivilDay{2026, 3, 23}),
                        DayCalendar::inZone("Europe/Berlin").startOfDay(CivilDay{2026, 3, 30})};
const std::set<std::string> calendars{"account/work", "account/family", "account/office"};

// What the two stores keep between refreshes, and the listing their reads
// of one refresh share, as the app makes them.
// PERCHLIGHT_READ_THREADS sets how many threads each store's read uses at
// most (the app's own choice by default), to compare one with several.
struct Kept {
    VdirEventCache events;
    VdirTodoCache todos;
    VdirListingShare listings;
    explicit Kept(VdirListingShare::Options options = {}) : listings(std::move(options)) {
        if (const char* threads = std::getenv("PERCHLIGHT_READ_THREADS"); threads && std::atoi(threads) > 0) {
            events.setReadThreads(static_cast<std::size_t>(std::atoi(threads)));
            todos.setReadThreads(static_cast<std::size_t>(std::atoi(threads)));
        }
    }
    std::size_t parsed() const { return events.filesParsed() + todos.filesParsed(); }
    std::size_t opened() const { return events.filesRead() + todos.filesRead(); }
};

// What one refresh reads: the week of the three calendars, every reminder,
// both asked for at once (the app asks both stores in one go, each reading
// on its own queue: `sideBySide` reads the reminders on a thread of their own).
std::size_t readBoth(const VdirFolder& files, Kept& kept, bool sideBySide = false) {
    const CancellationToken never;
    const auto asked = VdirListingShare::Clock::now();
    std::size_t reminderCount = 0;
    const auto reminders = [&] {
        const auto read =
            readReminderSnapshot(files, "Europe/Berlin", never, &kept.todos, kept.listings.listing(files, asked).get());
        reminderCount = read.value().items.size();
    };
    std::thread other;
    if (sideBySide) other = std::thread(reminders);
    const auto events = readCalendarSnapshot(files, week, calendars, "Europe/Berlin", {"me@example.org"}, never,
                                             &kept.events, kept.listings.listing(files, asked).get());
    if (sideBySide) other.join();
    else reminders();
    return std::get<CalendarSnapshot>(events).events.size() + reminderCount;
}

void coldRead(benchmark::State& state) {
    const Folder& written = folder(static_cast<int>(state.range(0)));
    const VdirFolder files(written.root.string());
    std::size_t found = 0;
    std::size_t opened = 0;
    for (auto _ : state) {
        forgetSharedZones();
        VdirContentsShare::shared().forget();
        Kept nothing;
        found = readBoth(files, nothing, true);
        opened = nothing.opened();
    }
    state.counters["opened"] = static_cast<double>(opened);
    state.counters["MB"] = static_cast<double>(written.bytes) / 1e6;
    state.counters["items"] = static_cast<double>(written.items);
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(coldRead)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        for (const int items : {700, fullSize, 10 * fullSize}) bench->Arg(items);
        if (scaleItems() != 700 && scaleItems() != fullSize && scaleItems() != 10 * fullSize) bench->Arg(scaleItems());
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A refresh after a first read with nothing changed: the folder listed and
// every file's stamp looked at, none opened.
void warmRefreshNothingChanged(benchmark::State& state) {
    const VdirFolder files(folder().root.string());
    Kept kept;
    readBoth(files, kept);
    const std::size_t opened = kept.opened();
    std::size_t found = 0;
    for (auto _ : state) found = readBoth(files, kept);
    state.counters["found"] = static_cast<double>(found);
    state.counters["opened"] = static_cast<double>(kept.opened() - opened);
}
BENCHMARK(warmRefreshNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// The minute's refresh on a local disk with the app's watch in place: every
// folder of the listing watched since before a whole listing, so the
// listing the notices keep is handed on and no file is looked up.
void refreshWithNoticesTrusted(benchmark::State& state) {
    const VdirFolder files(folder().root.string());
    VdirListingShare::Options options;
    options.hearsEveryChange = [](const std::string&) { return true; };
    Kept kept(std::move(options));
    readBoth(files, kept);
    VdirListingShare::Watcher watcher;
    for (const std::string& path : kept.listings.foldersOfListing(files.root()).all)
        watcher.folders.emplace_back(path, VdirListingShare::Clock::now());
    watcher.isBehind = [] { return false; };
    kept.listings.noteWatcher(&kept, std::move(watcher));
    readBoth(files, kept);
    std::size_t found = 0;
    for (auto _ : state) found = readBoth(files, kept);
    state.counters["found"] = static_cast<double>(found);
    state.counters["whole listings"] = static_cast<double>(kept.listings.wholeListingsTaken());
}
BENCHMARK(refreshWithNoticesTrusted)->Unit(benchmark::kMillisecond)->UseRealTime();

// A refresh after one recurring event's file was written again (its new
// text written outside the timing): the minute's refresh, which lists the
// folder, or, with `named`, the one a change notice starts, where the watch
// named the file and both stores' reads look at that entry alone.
void refreshAfterOneFileRewritten(benchmark::State& state, bool named) {
    const VdirFolder files(folder().root.string());
    const fs::path collection = folder().root / "account" / calendarNames[0];
    const fs::path changed = collection / "event-15.ics";
    Kept kept;
    readBoth(files, kept);
    const std::size_t parsed = kept.parsed();
    std::size_t found = 0;
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(changed, std::ios::binary | std::ios::trunc) << eventText(15, 0, ++version);
        if (named) kept.listings.noteChanges(std::vector<VdirNamedChange>{{collection.string(), "event-15.ics"}});
        state.ResumeTiming();
        found = readBoth(files, kept);
    }
    state.counters["found"] = static_cast<double>(found);
    const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["parsed/refresh"] = static_cast<double>(kept.parsed() - parsed) / iterations;
}
void warmRefreshOneFileChanged(benchmark::State& state) { refreshAfterOneFileRewritten(state, false); }
BENCHMARK(warmRefreshOneFileChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
void changeNoticeOneFile(benchmark::State& state) { refreshAfterOneFileRewritten(state, true); }
BENCHMARK(changeNoticeOneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// A collection holding one exported file of 45,000 events over a year
// (some 860 in the week read) beside a small one: a change to the small file
// reads that file alone, and the big one's occurrences are kept.
struct BigFileFolder {
    fs::path root = fs::temp_directory_path() / ("perchlight-bench-big-" + std::to_string(::getpid()));
    BigFileFolder() {
        fs::create_directories(root / "export");
        std::ostringstream text;
        text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
        for (int i = 0; i < 45000; ++i) {
            const CivilDay day = addingDays(CivilDay{2025, 3, 23}, i / 123);
            text << "BEGIN:VEVENT\r\nUID:b" << i << "\r\nDTSTART:" << day.year << two(day.month) << two(day.day) << "T"
                 << two(8 + i % 10) << "0000Z\r\nSUMMARY:E" << i << "\r\nEND:VEVENT\r\n";
        }
        text << "END:VCALENDAR\r\n";
        std::ofstream(root / "export" / "all.ics", std::ios::binary) << text.str();
        std::ofstream(root / "export" / "small.ics", std::ios::binary) << eventText(1, 0);
        const timespec yesterday[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 86400, 0}};
        ::utimensat(AT_FDCWD, (root / "export" / "all.ics").c_str(), yesterday, 0);
    }
    ~BigFileFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void bigFileCollectionChangeElsewhere(benchmark::State& state) {
    const BigFileFolder big;
    const VdirFolder files(big.root.string());
    const fs::path collection = big.root / "export";
    VdirEventCache events;
    VdirListingShare listings;
    const CancellationToken never;
    const std::set<std::string> chosen{"export"};
    const auto read = [&] {
        const auto asked = VdirListingShare::Clock::now();
        return std::get<CalendarSnapshot>(readCalendarSnapshot(files, week, chosen, "Europe/Berlin", {}, never, &events,
                                                               listings.listing(files, asked).get()))
            .events.size();
    };
    read();
    const std::size_t parsed = events.filesParsed();
    std::size_t found = 0;
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(collection / "small.ics", std::ios::binary | std::ios::trunc) << eventText(1, 0, ++version);
        listings.noteChanges(std::vector<VdirNamedChange>{{collection.string(), "small.ics"}});
        state.ResumeTiming();
        found = read();
    }
    state.counters["found"] = static_cast<double>(found);
    const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["parsed/refresh"] = static_cast<double>(events.filesParsed() - parsed) / iterations;
}
BENCHMARK(bigFileCollectionChangeElsewhere)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
