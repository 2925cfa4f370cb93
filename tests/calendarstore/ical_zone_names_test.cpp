// A TZID that climbs out of the zone folder, is an absolute path or names
// a FIFO, a folder or a device resolves to no zone before libical opens
// it: each item is read as one of an unknown zone, no read blocks, and the
// stores let go within a second.

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "both_stores_reads.h"
#include "calendardata/ical_zone_names.h"
#include "calendardata/todo_completion.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_parse_cache.h"
#include "calendarstore/vdir_reminders_store.h"
#include "event_loop.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// Lets a read that did open the FIFO (the fault this file tests) go on,
// rather than leave it waiting for good, by opening it for writing.
void letFifoReadersGo(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

struct FifoLetGo {
    fs::path fifo;
    ~FifoLetGo() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            letFifoReadersGo(fifo);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

const std::string escapeUp = "../../../../../../../..";

struct EscapingFolder {
    TemporaryFolder temporary;
    fs::path outside = fs::path(temporary.path()) / "outside";
    fs::path fifo = outside / "zone-fifo";
    fs::path root = fs::path(temporary.path()) / "calendars";
    std::vector<std::string> tzids;
    std::vector<std::string> todoTexts;
    FifoLetGo letGo{fifo};

    EscapingFolder() {
        fs::create_directories(outside / "zone-folder");
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        tzids = {escapeUp + fifo.string(),
                 fifo.string(),
                 "/freeassociation.sourceforge.net/" + escapeUp + fifo.string(),
                 "/freeassociation.sourceforge.net/Tzfile/" + escapeUp + fifo.string(),
                 "/citadel.org/20190914_1/" + escapeUp + fifo.string(),
                 escapeUp + (outside / "zone-folder").string(),
                 escapeUp + "/dev/zero",
                 "/dev/null",
                 "America",
                 "posix"};
        const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        const std::string tail = "END:VCALENDAR\r\n";
        for (std::size_t i = 0; i < tzids.size(); ++i) {
            const std::string n = std::to_string(i);
            const std::string& tzid = tzids[i];
            writeText((root / "cal" / ("in" + n + ".ics")).string(),
                      head + "BEGIN:VEVENT\r\nUID:in" + n + "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART;TZID=" + tzid +
                          ":20260324T100000\r\nDTEND;TZID=" + tzid +
                          ":20260324T110000\r\nSUMMARY:In\r\nEND:VEVENT\r\n" + tail);
            // Three days, an added date and a moved one (its own event): five.
            writeText((root / "cal" / ("by" + n + ".ics")).string(),
                      head + "BEGIN:VEVENT\r\nUID:by" + n +
                          "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART:20260323T120007Z\r\nDURATION:PT1H\r\n"
                          "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;TZID=" +
                          tzid + ":20260324T120000\r\nRDATE;TZID=" + tzid +
                          ":20260327T090000\r\nSUMMARY:By\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:by" + n +
                          "\r\nDTSTAMP:20260101T100000Z\r\nRECURRENCE-ID;TZID=" + tzid +
                          ":20260325T120000\r\nDTSTART:20260325T150007Z\r\nDURATION:PT1H\r\nSUMMARY:Moved\r\n"
                          "END:VEVENT\r\n" +
                          tail);
            std::string todo = head + "BEGIN:VTODO\r\nUID:t" + n + "\r\nSUMMARY:Task\r\nDTSTAMP:20260101T100000Z\r\n" +
                               "DTSTART;TZID=" + tzid + ":20260320T090000\r\nDUE;TZID=" + tzid +
                               ":20260325T170000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;TZID=" + tzid +
                               ":20260401T170000\r\nEND:VTODO\r\n" + tail;
            writeText((root / "list" / ("t" + n + ".ics")).string(), todo);
            todoTexts.push_back(std::move(todo));
        }
    }
};

constexpr std::size_t occurrencesPerTzid = 1 + 5;

const DateInterval escapeWeek{DayCalendar::utc().instantOf(CivilDay{2026, 3, 23}, 0),
                              DayCalendar::utc().instantOf(CivilDay{2026, 3, 30}, 0)};

}  // namespace

TEST(IcalZoneNames, ATzidIsReadAsAPathBelowTheZoneFolderOnlyWhenItStaysThere) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Europe/Berlin", "Europe/Berlin"},
        {"US/Eastern", "US/Eastern"},
        {"posix/Europe/Berlin", "posix/Europe/Berlin"},
        {"right/Asia/Tokyo", "right/Asia/Tokyo"},
        {"W. Europe Standard Time", "W. Europe Standard Time"},
        {"/freeassociation.sourceforge.net/Europe/Berlin", "Europe/Berlin"},
        {"/freeassociation.sourceforge.net/Tzfile/Europe/Berlin", "Europe/Berlin"},
        {"/citadel.org/20190914_1/Europe/Berlin", "Europe/Berlin"},
        {"..", std::nullopt},
        {"../../../tmp/fifo", std::nullopt},
        {"Europe/../../../etc/passwd", std::nullopt},
        {"Europe/Berlin/..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"/usr/share/zoneinfo/Europe/Berlin", std::nullopt},
        {"/freeassociation.sourceforge.net/../../etc/passwd", std::nullopt},
        {"/freeassociation.sourceforge.net//etc/passwd", std::nullopt},
        {"/citadel.org/Europe", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"Europe/./Berlin", std::nullopt},
        {"Europe//Berlin", std::nullopt},
        {"Europe/Berlin/", std::nullopt},
        {"Europe/Ber\nlin", std::nullopt},
        {std::string("Europe/Ber\x7flin"), std::nullopt},
    };
    for (const auto& [tzid, expected] : cases) {
        const auto found = zoneFileNameOfTzid(tzid);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, expected) << tzid;
    }
}

TEST(IcalZoneNames, OnlyARegularFileOrNothingInTheZoneFolderIsLookedUp) {
    if (!fs::is_directory("/usr/share/zoneinfo/America")) GTEST_SKIP() << "no system zone folder";
    const LibicalLock locked;
    EXPECT_TRUE(libicalMayLookUpTzid(locked, "Europe/Berlin"));
    EXPECT_TRUE(libicalMayLookUpTzid(locked, "US/Eastern"));
    EXPECT_TRUE(libicalMayLookUpTzid(locked, "UTC"));
    EXPECT_TRUE(libicalMayLookUpTzid(locked, "Nowhere/Special"));  // nothing there: libical finds no zone
    EXPECT_FALSE(libicalMayLookUpTzid(locked, "America"));  // a folder
    EXPECT_FALSE(libicalMayLookUpTzid(locked, "../../../../dev/null"));
    EXPECT_FALSE(libicalMayLookUpTzid(locked, ""));
    EXPECT_FALSE(libicalMayLookUpTzid(locked, nullptr));
}

TEST(IcalZoneNames, TzidsThatLeaveTheZoneFolderOrNameSpecialFilesReadAsUnknownZonesWithoutBlocking) {
    const EscapingFolder folder;
    auto reading = std::async(std::launch::async, [&folder] {
        return perchlight::testing::readWithBothStoresWhileCompleting(folder.root, folder.todoTexts, escapeWeek, 2, 1);
    });
    const bool finished = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (reading.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) letFifoReadersGo(folder.fifo);
    ASSERT_TRUE(finished) << "a read was stuck opening what a TZID names";
    const perchlight::testing::BothStoresReads read = reading.get();
    EXPECT_EQ(read.occurrences, occurrencesPerTzid * folder.tzids.size());
    EXPECT_EQ(read.reminders, folder.tzids.size());
    EXPECT_EQ(read.completed, folder.todoTexts.size());
}

TEST(IcalZoneNames, TheStoresReadSuchAFolderAndLetGoWithinASecond) {
    ensureCoreApplication();
    const EscapingFolder folder;
    VdirCalendarStore::Options calendarOptions;
    calendarOptions.folder = [root = folder.root] { return root.string(); };
    calendarOptions.localZone = [] { return std::string("Europe/Berlin"); };
    auto calendar = std::make_unique<VdirCalendarStore>(std::move(calendarOptions));
    VdirRemindersStore::Options reminderOptions;
    reminderOptions.folder = [root = folder.root] { return root.string(); };
    reminderOptions.localZone = [] { return std::string("Europe/Berlin"); };
    auto reminders = std::make_unique<VdirRemindersStore>(std::move(reminderOptions));
    std::optional<CalendarReading::FetchResult> events;
    std::optional<ReminderResult<ReminderSnapshot>> todos;
    calendar->fetch(escapeWeek, {"cal"}, [&events](CalendarReading::FetchResult r) { events = std::move(r); });
    reminders->fetch([&todos](ReminderResult<ReminderSnapshot> r) { todos = std::move(r); });
    spinUntil([&] { return events.has_value() && todos.has_value(); }, 10000);
    ASSERT_TRUE(events && std::holds_alternative<CalendarSnapshot>(*events));
    EXPECT_EQ(std::get<CalendarSnapshot>(*events).events.size(), occurrencesPerTzid * folder.tzids.size());
    ASSERT_TRUE(todos && todos->ok());
    EXPECT_EQ(todos->value().items.size(), folder.tzids.size());
    // Read again while quitting: nothing a read meets holds the stores.
    calendar->fetch(escapeWeek, {"cal"}, [](CalendarReading::FetchResult) {});
    reminders->fetch([](ReminderResult<ReminderSnapshot>) {});
    const auto began = std::chrono::steady_clock::now();
    calendar.reset();
    reminders.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 1.0);
}
