#include "calendarstore/vdir_parse_cache.h"

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

std::string cachedTodo(const std::string& summary) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" + summary + "\r\nSUMMARY:" + summary +
           "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string event(const std::string& uid) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nSUMMARY:" + uid +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

bool mayHoldTodo(const ICalendarContents& contents) { return contents.todo; }

void setModified(const fs::path& path, long seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Files written long ago: a file whose time is still the current one is
// read again at the next refresh (see ReadsARecentFileAgain).
void age(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) setModified(entry.path(), 1700000000, 0);
}

// A cache over one list whose parser counts its calls per file and gives the
// file's text.
struct Counted {
    TemporaryFolder temporary;
    fs::path list = fs::path(temporary.path()) / "list";
    VdirFolder folder{temporary.path()};
    VdirParseCache<std::string> cache;
    std::map<std::string, int> parses;
    VdirParseCache<std::string>::Parse parse = [this](const std::string&, const VdirItemFile& file,
                                                      const ICalendarContents&) {
        ++parses[file.name];
        return std::optional<std::string>(file.text);
    };

    // The parsed texts of the list's files ("-" for one not parsed).
    std::multiset<std::string> read(std::string settings = "zone", const CancellationToken& cancellation = {}) {
        cache.beginRead(std::move(settings));
        std::multiset<std::string> found;
        for (const auto* file : cache.collection(folder, "list", &parse, mayHoldTodo, cancellation))
            found.insert(file->parsed.value_or("-"));
        if (!cancellation.isCancelled()) cache.endRead();
        return found;
    }
    int total() const {
        int n = 0;
        for (const auto& [name, count] : parses) n += count;
        return n;
    }
};

}  // namespace

TEST(VdirParseCache, ARefreshAfterNoChangeOpensAndParsesNothing) {
    Counted c;
    writeText((c.list / "a.ics").string(), cachedTodo("a"));
    writeText((c.list / "b.ics").string(), cachedTodo("b"));
    writeText((c.list / "event.ics").string(), event("e"));
    age(c.list);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("a"), cachedTodo("b"), "-"}));
    EXPECT_EQ(c.total(), 2) << "a file without a to-do is not parsed for one";
    EXPECT_EQ(c.cache.filesRead(), 3u);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("a"), cachedTodo("b"), "-"}));
    c.read();
    EXPECT_EQ(c.total(), 2);
    EXPECT_EQ(c.cache.filesRead(), 3u) << "no file is opened again";
    // Other settings (another zone, another range) void every parse.
    c.read("another zone");
    EXPECT_EQ(c.total(), 4);
}

TEST(VdirParseCache, AChangedFileIsReadAloneAndADeletedOneLeaves) {
    Counted c;
    const fs::path a = c.list / "a.ics";
    writeText(a.string(), cachedTodo("a"));
    writeText((c.list / "b.ics").string(), cachedTodo("b"));
    age(c.list);
    setModified(a, 1700000000, 100);
    c.read();
    ASSERT_EQ(c.total(), 2);

    // The same size; only the nanoseconds of the time differ.
    writeText(a.string(), cachedTodo("A"));
    setModified(a, 1700000000, 200);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("A"), cachedTodo("b")}));
    EXPECT_EQ(c.parses["a.ics"], 2);
    EXPECT_EQ(c.parses["b.ics"], 1);

    // Replaced by a rename, as sync tools write: the same size and time, another file.
    const fs::path replacement = c.list / ".a.tmp";
    writeText(replacement.string(), cachedTodo("Z"));
    setModified(replacement, 1700000000, 200);
    fs::rename(replacement, a);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("Z"), cachedTodo("b")}));
    EXPECT_EQ(c.parses["a.ics"], 3);
    EXPECT_EQ(c.parses["b.ics"], 1);

    fs::remove(a);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("b")}));
    EXPECT_EQ(c.cache.size(), 1u) << "nothing is kept of a deleted file";
    EXPECT_EQ(c.total(), 4) << "and nothing else is parsed again";
}

// A file written a moment ago may be written again in the same tick of the
// file system's clock, keeping its size and time: it is read again until its
// time is past.
TEST(VdirParseCache, ReadsARecentFileAgain) {
    Counted c;
    const fs::path a = c.list / "a.ics";
    writeText(a.string(), cachedTodo("a"));
    struct stat first {};
    ASSERT_EQ(::stat(a.c_str(), &first), 0);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("a")}));

    writeText(a.string(), cachedTodo("A"));
    setModified(a, first.st_mtim.tv_sec, first.st_mtim.tv_nsec);
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("A")})) << "the same stamp, another text";
    EXPECT_EQ(c.parses["a.ics"], 2);

    age(c.list);
    c.read();
    c.read();
    EXPECT_EQ(c.parses["a.ics"], 3) << "once its time is past, it is kept";
}

TEST(VdirParseCache, ACancelledReadKeepsNothingHalfRead) {
    Counted c;
    writeText((c.list / "a.ics").string(), cachedTodo("a"));
    writeText((c.list / "b.ics").string(), cachedTodo("b"));
    CancellationToken cancellation;
    c.parse = [&](const std::string&, const VdirItemFile& file, const ICalendarContents&) {
        ++c.parses[file.name];
        cancellation.cancel();  // as the time-out would, while this file is parsed
        return std::optional<std::string>("half of " + file.name);
    };
    c.read("zone", cancellation);
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(c.cache.size(), 0u);
    c.parse = [&](const std::string&, const VdirItemFile& file, const ICalendarContents&) {
        ++c.parses[file.name];
        return std::optional<std::string>(file.text);
    };
    EXPECT_EQ(c.read(), (std::multiset<std::string>{cachedTodo("a"), cachedTodo("b")}));
}

TEST(VdirParseCache, TellsTheKindsAFileHoldsFromItsBeginLines) {
    const std::vector<std::tuple<std::string, bool, bool>> cases{
        {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", true, false},
        {"begin:vevent\nend:vevent\n", false, true},
        {"BEGIN:VCALENDAR\r\nBEGIN:VT\r\n ODO\r\nEND:VTODO\r\n", true, false},  // folded
        {"BEGIN:VCALENDAR\r\nSUMMARY:BEGIN:VTODO\r\nX-A:\r\n BEGIN:VEVENT\r\n", false, false},
        {"BEGIN:VEVENT \r\nBEGIN:VTODO", true, true},
        {"", false, false},
    };
    for (const auto& [text, holdsTodo, holdsEvent] : cases) {
        const ICalendarContents contents = icalendarContents(text);
        EXPECT_EQ(contents.todo, holdsTodo) << text;
        EXPECT_EQ(contents.event, holdsEvent) << text;
    }
}

// Both stores' reads over a folder with a list and a calendar: the second
// read with nothing changed parses no file; a change is parsed alone.
TEST(VdirParseCache, BothStoresReadOnlyWhatChanged) {
    TemporaryFolder temporary;
    const fs::path root = fs::path(temporary.path()) / "calendars";
    writeText((root / "list" / "milk.ics").string(), cachedTodo("milk"));
    writeText((root / "list" / "post.ics").string(), cachedTodo("post"));
    writeText((root / "cal" / "standup.ics").string(), event("standup"));
    writeText((root / "cal" / "review.ics").string(), event("review"));
    age(root);
    const VdirFolder folder(root.string());
    const DateInterval march{DayCalendar::utc().instantOf(CivilDay{2026, 3, 1}, 0),
                             DayCalendar::utc().instantOf(CivilDay{2026, 4, 1}, 0)};

    VdirTodoCache todos;
    VdirEventCache events;
    const auto readBoth = [&](std::size_t reminders, std::size_t occurrences) {
        const auto snapshot = readReminderSnapshot(folder, "Europe/Berlin", {}, &todos);
        ASSERT_TRUE(snapshot.ok());
        EXPECT_EQ(snapshot.value().items.size(), reminders);
        const auto read = readCalendarSnapshot(folder, march, {"cal"}, "Europe/Berlin", {}, {}, &events);
        ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(read));
        EXPECT_EQ(std::get<CalendarSnapshot>(read).events.size(), occurrences);
    };
    readBoth(2, 2);
    EXPECT_EQ(todos.filesParsed(), 2u) << "the event files are not parsed for a to-do";
    EXPECT_EQ(events.filesParsed(), 2u) << "the list is not parsed for events";
    readBoth(2, 2);
    EXPECT_EQ(todos.filesRead(), 4u);
    // The reminders' read found what the list's files hold, and handed over
    // the text of the calendar's files: the calendar's read opens none.
    EXPECT_EQ(events.filesRead(), 0u);
    EXPECT_EQ(events.textsTaken(), 2u);
    EXPECT_EQ(todos.filesParsed(), 2u);
    EXPECT_EQ(events.filesParsed(), 2u);

    writeText((root / "list" / "bread.ics").string(), cachedTodo("bread"));
    fs::remove(root / "cal" / "review.ics");
    readBoth(3, 1);
    EXPECT_EQ(todos.filesParsed(), 3u);
    EXPECT_EQ(events.filesParsed(), 2u);
    // A file of this very second is shared with nobody (another write in
    // the same tick would keep its stamp): each read opens it.
    EXPECT_EQ(events.filesRead(), 1u) << "only the new file is opened";
}
