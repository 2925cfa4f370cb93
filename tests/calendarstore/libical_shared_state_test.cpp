// libical's process-wide state (its built-in zone list, grown by any lookup
// of a zone the system's zone folder has but zone.tab lacks, and the
// parser's error states) is reached only under the libical lock. The calls
// of libical that reach it are wrapped here: while a check runs, a call from
// a thread that does not hold the lock is counted. The folder read by both
// stores at once, each on several threads, names hundreds of such zones and
// carries no VTIMEZONE: without the lock the zone list grows under a
// lookup's feet and the read crashes. Run under ThreadSanitizer as well
// (scripts/sanitize --thread).

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "calendardata/day_calendar.h"
#include "calendardata/libical_lock.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_contents_share.h"
#include "calendarstore/vdir_parse_cache.h"
#include "calendarstore/vdir_reminders_store.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

std::atomic<bool> sharedStateChecking = false;
std::atomic<int> sharedStateUnlockedCalls = 0;
std::atomic<const char*> sharedStateFirstUnlocked = nullptr;

void sharedStateReached(const char* function) {
    if (!sharedStateChecking.load() || LibicalLock::isHeldHere()) return;
    if (++sharedStateUnlockedCalls == 1) sharedStateFirstUnlocked = function;
}

// libical's own definition of a function this file wraps.
template <typename Function>
Function* libicalOwn(const char* name) {
    static_assert(std::is_function_v<Function>);
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    return reinterpret_cast<Function*>(found);
}

// No zone (a floating time) and UTC are libical's constants: only another
// zone may be one it loads or lists for the whole process.
bool mayBeShared(const icaltimezone* zone) { return zone && zone != icaltimezone_get_utc_timezone(); }

bool convertsOnASharedZone(const icaltimezone* zone, bool isDate) { return !isDate && mayBeShared(zone); }

}  // namespace

// The wrappers: same names and types as libical's, so that every call of the
// project's code (and libical's own calls through its symbol table) comes here.
icalcomponent* icalparser_parse_string(const char* str) {
    sharedStateReached("icalparser_parse_string");
    static auto* own = libicalOwn<icalcomponent*(const char*)>("icalparser_parse_string");
    return own(str);
}

icalcomponent* icalcomponent_new_from_string(const char* str) {
    sharedStateReached("icalcomponent_new_from_string");
    static auto* own = libicalOwn<icalcomponent*(const char*)>("icalcomponent_new_from_string");
    return own(str);
}

icaltimezone* icaltimezone_get_builtin_timezone(const char* location) {
    sharedStateReached("icaltimezone_get_builtin_timezone");
    static auto* own = libicalOwn<icaltimezone*(const char*)>("icaltimezone_get_builtin_timezone");
    return own(location);
}

icaltimezone* icaltimezone_get_builtin_timezone_from_tzid(const char* tzid) {
    sharedStateReached("icaltimezone_get_builtin_timezone_from_tzid");
    static auto* own = libicalOwn<icaltimezone*(const char*)>("icaltimezone_get_builtin_timezone_from_tzid");
    return own(tzid);
}

icalcomponent* icaltimezone_get_component(icaltimezone* zone) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_component");
    static auto* own = libicalOwn<icalcomponent*(icaltimezone*)>("icaltimezone_get_component");
    return own(zone);
}

const char* icaltimezone_get_tzid(icaltimezone* zone) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_tzid");
    static auto* own = libicalOwn<const char*(icaltimezone*)>("icaltimezone_get_tzid");
    return own(zone);
}

int icaltimezone_get_utc_offset_of_utc_time(icaltimezone* zone, struct icaltimetype* tt, int* is_daylight) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_utc_offset_of_utc_time");
    static auto* own =
        libicalOwn<int(icaltimezone*, struct icaltimetype*, int*)>("icaltimezone_get_utc_offset_of_utc_time");
    return own(zone, tt, is_daylight);
}

struct icaltimetype icalproperty_get_datetime_with_component(icalproperty* prop, icalcomponent* comp) {
    sharedStateReached("icalproperty_get_datetime_with_component");
    static auto* own =
        libicalOwn<struct icaltimetype(icalproperty*, icalcomponent*)>("icalproperty_get_datetime_with_component");
    return own(prop, comp);
}

struct icaltimetype icalcomponent_get_dtstart(icalcomponent* comp) {
    sharedStateReached("icalcomponent_get_dtstart");
    static auto* own = libicalOwn<struct icaltimetype(icalcomponent*)>("icalcomponent_get_dtstart");
    return own(comp);
}

struct icaltimetype icalcomponent_get_dtend(icalcomponent* comp) {
    sharedStateReached("icalcomponent_get_dtend");
    static auto* own = libicalOwn<struct icaltimetype(icalcomponent*)>("icalcomponent_get_dtend");
    return own(comp);
}

struct icaltimetype icalcomponent_get_due(icalcomponent* comp) {
    sharedStateReached("icalcomponent_get_due");
    static auto* own = libicalOwn<struct icaltimetype(icalcomponent*)>("icalcomponent_get_due");
    return own(comp);
}

time_t icaltime_as_timet_with_zone(const struct icaltimetype tt, const icaltimezone* zone) {
    if (convertsOnASharedZone(zone, tt.is_date)) sharedStateReached("icaltime_as_timet_with_zone");
    static auto* own =
        libicalOwn<time_t(const struct icaltimetype, const icaltimezone*)>("icaltime_as_timet_with_zone");
    return own(tt, zone);
}

struct icaltimetype icaltime_from_timet_with_zone(const time_t tm, const int is_date, const icaltimezone* zone) {
    if (convertsOnASharedZone(zone, is_date)) sharedStateReached("icaltime_from_timet_with_zone");
    static auto* own =
        libicalOwn<struct icaltimetype(const time_t, const int, const icaltimezone*)>("icaltime_from_timet_with_zone");
    return own(tm, is_date, zone);
}

struct icaltimetype icaltime_convert_to_zone(const struct icaltimetype tt, icaltimezone* zone) {
    if (tt.zone && tt.zone != zone && convertsOnASharedZone(zone, tt.is_date))
        sharedStateReached("icaltime_convert_to_zone");
    static auto* own =
        libicalOwn<struct icaltimetype(const struct icaltimetype, icaltimezone*)>("icaltime_convert_to_zone");
    return own(tt, zone);
}

namespace {

// Zone names the system's zone folder has and zone.tab lacks, each a zone
// file libical reads and appends to its list on first lookup: old names
// (US/Eastern, Asia/Calcutta, Etc/GMT+5) and the posix/ and right/ forms of
// every zone. In the folder's order, so every run meets the same names.
const std::vector<std::string>& zonesOnlyTheFolderNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        const fs::path folder = "/usr/share/zoneinfo";
        std::set<std::string> tabled;
        std::ifstream tab(folder / "zone.tab");
        for (std::string line; std::getline(tab, line);) {
            if (line.empty() || line[0] == '#') continue;
            const auto first = line.find('\t');
            const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
            if (second == std::string::npos) continue;
            const auto third = line.find('\t', second + 1);
            tabled.insert(line.substr(second + 1, third == std::string::npos ? third : third - second - 1));
        }
        if (tabled.empty()) return found;
        std::set<std::string> zones;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = fs::relative(it->path(), folder).string();
            if (name.starts_with("posix") || name.starts_with("right")) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || name.find('.') != std::string::npos) continue;
            std::ifstream file(it->path(), std::ios::binary);
            char magic[4] = {};
            if (file.read(magic, 4) && std::string(magic, 4) == "TZif") zones.insert(name);
        }
        for (const std::string& zone : zones) {
            if (!tabled.count(zone) && zone != "UTC" && zone != "GMT") found.push_back(zone);
            for (const char* form : {"posix/", "right/"})
                if (fs::is_regular_file(folder / (form + zone))) found.push_back(form + zone);
        }
        return found;
    }();
    return names;
}

const DateInterval sharedStateWeek{DayCalendar::utc().instantOf(CivilDay{2026, 3, 23}, 0),
                                   DayCalendar::utc().instantOf(CivilDay{2026, 3, 30}, 0)};

// A synced folder whose every file names one of `zones` by TZID alone: a
// repeating event (three days of the week) in "cal", a repeating to-do in
// "list"; none carries a VTIMEZONE.
struct SharedStateFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    std::size_t files = 0;

    explicit SharedStateFolder(const std::vector<std::string>& zones) {
        for (const std::string& zone : zones) {
            const std::string n = std::to_string(files++);
            writeText((root / "cal" / ("e" + n + ".ics")).string(),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:e" + n +
                          "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART;TZID=" + zone +
                          ":20260324T120000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Event " + n +
                          "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            writeText((root / "list" / ("t" + n + ".ics")).string(),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:t" + n +
                          "\r\nSUMMARY:Task " + n + "\r\nDTSTART;TZID=" + zone + ":20260320T090000\r\nDUE;TZID=" +
                          zone + ":20260325T170000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        }
    }
};

struct SharedStateReads {
    std::size_t occurrences = 0;
    std::size_t reminders = 0;
    std::size_t parsed = 0;
};

// Both stores read the folder cold at once, each on four threads.
SharedStateReads sharedStateReadBoth(const fs::path& root) {
    VdirContentsShare::shared().forget();
    const VdirFolder folder(root.string());
    VdirEventCache events;
    VdirTodoCache todos;
    events.setReadThreads(4, 0);
    todos.setReadThreads(4, 0);
    SharedStateReads found;
    std::thread other([&] {
        const auto read = readReminderSnapshot(folder, "Europe/Berlin", {}, &todos);
        if (read.ok()) found.reminders = read.value().items.size();
    });
    const auto read = readCalendarSnapshot(folder, sharedStateWeek, {"cal"}, "Europe/Berlin", {}, {}, &events);
    other.join();
    if (std::holds_alternative<CalendarSnapshot>(read))
        found.occurrences = std::get<CalendarSnapshot>(read).events.size();
    found.parsed = events.filesParsed() + todos.filesParsed();
    return found;
}

// The names a test reads, a slice of its own: libical keeps a zone it
// appended for the rest of the process, so only a name met for the first
// time grows its list.
std::vector<std::string> sharedStateSlice(std::size_t from, std::size_t count) {
    const auto& all = zonesOnlyTheFolderNames();
    from = std::min(from, all.size());
    return {all.begin() + static_cast<std::ptrdiff_t>(from),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + count))};
}

constexpr std::size_t sharedStateCheckedNames = 120;

}  // namespace

TEST(LibicalSharedState, EveryCallOfBothStoresThatReachesItHoldsTheLock) {
    const auto zones = sharedStateSlice(0, sharedStateCheckedNames);
    if (zones.size() < 20) GTEST_SKIP() << "no zone folder with zones beyond zone.tab";
    // The wrappers are what the reads call: a lookup without the lock is counted.
    sharedStateUnlockedCalls = 0;
    sharedStateChecking = true;
    (void)icaltimezone_get_builtin_timezone("Europe/Berlin");
    sharedStateChecking = false;
    ASSERT_EQ(sharedStateUnlockedCalls.load(), 1) << "the wrappers do not stand in for libical's functions";

    SharedStateFolder synced(zones);
    sharedStateUnlockedCalls = 0;
    sharedStateFirstUnlocked = nullptr;
    sharedStateChecking = true;
    const SharedStateReads read = sharedStateReadBoth(synced.root);
    sharedStateChecking = false;
    EXPECT_EQ(sharedStateUnlockedCalls.load(), 0)
        << "first without the lock: " << (sharedStateFirstUnlocked.load() ? sharedStateFirstUnlocked.load() : "");
    EXPECT_EQ(read.parsed, 2 * synced.files);
    EXPECT_EQ(read.occurrences, 3 * synced.files);
    EXPECT_EQ(read.reminders, synced.files);
}

TEST(LibicalSharedState, BothStoresReadZonesOnlyTheZoneFolderNamesOnManyThreadsAtOnce) {
    const auto& all = zonesOnlyTheFolderNames();
    if (all.size() < sharedStateCheckedNames + 100) GTEST_SKIP() << "no zone folder with zones beyond zone.tab";
    // Each round meets names no read met before, so the list grows in every one.
    constexpr std::size_t perRound = 150;
    for (std::size_t from = sharedStateCheckedNames; from < all.size(); from += perRound) {
        SharedStateFolder synced(sharedStateSlice(from, perRound));
        const SharedStateReads read = sharedStateReadBoth(synced.root);
        EXPECT_EQ(read.occurrences, 3 * synced.files) << "names from " << from;
        EXPECT_EQ(read.reminders, synced.files) << "names from " << from;
    }
}
