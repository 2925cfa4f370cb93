// libical's process-wide state (its built-in zone list, grown by any lookup
// of a zone the system's zone folder has but zone.tab lacks, the zones it
// loads from that folder, and the parser's error states) is reached only
// under the libical lock. libical's entry points to that state are wrapped
// here, and libical calls them through its own symbol table, so every call
// that reaches the state is seen, whichever public call it came in by
// (libical_lock.h lists them). A call made without the lock fails the test
// it ran in, named by its callers, in every test of this program but those
// of the desktop store, whose libecal calls libical on its own. The folders
// read here by both stores at once, each on several threads, name hundreds
// of such zones in every kind of time and carry no VTIMEZONE: without the
// lock the zone list grows under a lookup's feet and the read crashes. Run
// under ThreadSanitizer as well (scripts/sanitize --thread).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "both_stores_reads.h"
#include "calendardata/day_calendar.h"
#include "calendardata/libical_lock.h"
#include "calendardata/todo_completion.h"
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
std::mutex sharedStateFirstMutex;
std::string sharedStateFirstUnlocked;

// A frame as "function" when the program or a library names it, else "file+offset".
std::string sharedStateFrameName(void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return "?";
    if (info.dli_sname) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : info.dli_sname;
        std::free(demangled);
        // Without its parameters, but for a lambda's, which say whose it is.
        if (const auto open = name.find('('); open != std::string::npos && name.find("{lambda") == std::string::npos)
            name.erase(open);
        return name;
    }
    const std::string file = info.dli_fname ? fs::path(info.dli_fname).filename().string() : "?";
    const auto offset = static_cast<char*>(address) - static_cast<char*>(info.dli_fbase);
    char text[32];
    std::snprintf(text, sizeof text, "+0x%tx", offset);
    return file + text;
}

// The wrapped entry point and the calls that led to it, innermost first.
std::string sharedStateCallers(const char* function) {
    void* frames[16];
    const int depth = backtrace(frames, 16);
    std::string text = function;
    // Past this function and the wrapper.
    for (int i = 2; i < depth && i < 8; ++i) text += " <- " + sharedStateFrameName(frames[i]);
    return text;
}

void sharedStateReached(const char* function) {
    if (!sharedStateChecking.load() || LibicalLock::isHeldHere()) return;
    if (++sharedStateUnlockedCalls != 1) return;
    std::string callers = sharedStateCallers(function);
    const std::lock_guard guard(sharedStateFirstMutex);
    sharedStateFirstUnlocked = std::move(callers);
}

// libical's own definition of a function this file wraps.
template <typename Function>
Function* libicalOwn(const char* name) {
    static_assert(std::is_function_v<Function>);
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    return reinterpret_cast<Function*>(found);
}

// libical's built-in zones as its lookups hand them out: the zones it lists
// and loads for the whole process. A file's own zone is its file's alone.
std::mutex builtinZonesMutex;
std::set<const icaltimezone*> builtinZonesSeen;

icaltimezone* sharedZoneHandedOut(icaltimezone* zone) {
    if (zone) {
        const std::lock_guard guard(builtinZonesMutex);
        builtinZonesSeen.insert(zone);
    }
    return zone;
}

bool mayBeShared(const icaltimezone* zone) {
    if (!zone || zone == icaltimezone_get_utc_timezone()) return false;
    const std::lock_guard guard(builtinZonesMutex);
    return builtinZonesSeen.count(zone) != 0;
}

// Whether a test's libical calls are checked: all but the desktop store's,
// where libecal, which the test also plays the other app with, calls
// libical without the app's lock (libical_lock.h says what that leaves).
bool sharedStateCheckedIn(const ::testing::TestInfo& test) {
    return !std::string_view(test.test_suite_name()).starts_with("Desktop");
}

class SharedStateCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        sharedStateUnlockedCalls = 0;
        sharedStateChecking = sharedStateCheckedIn(test);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        sharedStateChecking = false;
        if (const int calls = sharedStateUnlockedCalls.exchange(0)) {
            const std::lock_guard guard(sharedStateFirstMutex);
            ADD_FAILURE() << calls << " calls reached libical's shared state without the libical lock; the first: "
                          << sharedStateFirstUnlocked;
        }
    }
};

const bool sharedStateCheckInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SharedStateCheck);
    return true;
}();

}  // namespace

// The wrappers: same names and types as libical's entry points to its
// shared state, so that every call of the project's code, and libical's own
// calls through its symbol table, comes here.
icaltimezone* icaltimezone_get_builtin_timezone(const char* location) {
    sharedStateReached("icaltimezone_get_builtin_timezone");
    static auto* own = libicalOwn<icaltimezone*(const char*)>("icaltimezone_get_builtin_timezone");
    return sharedZoneHandedOut(own(location));
}

icaltimezone* icaltimezone_get_builtin_timezone_from_tzid(const char* tzid) {
    sharedStateReached("icaltimezone_get_builtin_timezone_from_tzid");
    static auto* own = libicalOwn<icaltimezone*(const char*)>("icaltimezone_get_builtin_timezone_from_tzid");
    return sharedZoneHandedOut(own(tzid));
}

icaltimezone* icaltimezone_get_builtin_timezone_from_offset(int offset, const char* tzname) {
    sharedStateReached("icaltimezone_get_builtin_timezone_from_offset");
    static auto* own = libicalOwn<icaltimezone*(int, const char*)>("icaltimezone_get_builtin_timezone_from_offset");
    return sharedZoneHandedOut(own(offset, tzname));
}

icalarray* icaltimezone_get_builtin_timezones() {
    sharedStateReached("icaltimezone_get_builtin_timezones");
    static auto* own = libicalOwn<icalarray*()>("icaltimezone_get_builtin_timezones");
    return own();
}

void icaltimezone_free_builtin_timezones() {
    sharedStateReached("icaltimezone_free_builtin_timezones");
    static auto* own = libicalOwn<void()>("icaltimezone_free_builtin_timezones");
    own();
}

icalcomponent* icaltzutil_fetch_timezone(const char* location) {
    sharedStateReached("icaltzutil_fetch_timezone");
    static auto* own = libicalOwn<icalcomponent*(const char*)>("icaltzutil_fetch_timezone");
    return own(location);
}

const char* icaltzutil_get_zone_directory() {
    sharedStateReached("icaltzutil_get_zone_directory");
    static auto* own = libicalOwn<const char*()>("icaltzutil_get_zone_directory");
    return own();
}

void icaltimezone_set_tzid_prefix(const char* prefix) {
    sharedStateReached("icaltimezone_set_tzid_prefix");
    static auto* own = libicalOwn<void(const char*)>("icaltimezone_set_tzid_prefix");
    own(prefix);
}

// A built-in zone loads its rules on first use and works out its changes
// for the years asked, whoever asks.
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

const char* icaltimezone_get_tznames(icaltimezone* zone) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_tznames");
    static auto* own = libicalOwn<const char*(icaltimezone*)>("icaltimezone_get_tznames");
    return own(zone);
}

int icaltimezone_get_utc_offset(icaltimezone* zone, struct icaltimetype* tt, int* is_daylight) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_utc_offset");
    static auto* own = libicalOwn<int(icaltimezone*, struct icaltimetype*, int*)>("icaltimezone_get_utc_offset");
    return own(zone, tt, is_daylight);
}

int icaltimezone_get_utc_offset_of_utc_time(icaltimezone* zone, struct icaltimetype* tt, int* is_daylight) {
    if (mayBeShared(zone)) sharedStateReached("icaltimezone_get_utc_offset_of_utc_time");
    static auto* own =
        libicalOwn<int(icaltimezone*, struct icaltimetype*, int*)>("icaltimezone_get_utc_offset_of_utc_time");
    return own(zone, tt, is_daylight);
}

void icaltimezone_convert_time(struct icaltimetype* tt, icaltimezone* from, icaltimezone* to) {
    if (!tt->is_date && from != to && (mayBeShared(from) || mayBeShared(to)))
        sharedStateReached("icaltimezone_convert_time");
    static auto* own =
        libicalOwn<void(struct icaltimetype*, icaltimezone*, icaltimezone*)>("icaltimezone_convert_time");
    own(tt, from, to);
}

// The error states: the parser sets and restores them around every parse,
// as do the readers of a PERIOD or REQUEST-STATUS value.
void icalerror_set_error_state(icalerrorenum error, icalerrorstate state) {
    sharedStateReached("icalerror_set_error_state");
    static auto* own = libicalOwn<void(icalerrorenum, icalerrorstate)>("icalerror_set_error_state");
    own(error, state);
}

void icalerror_set_errors_are_fatal(int fatal) {
    sharedStateReached("icalerror_set_errors_are_fatal");
    static auto* own = libicalOwn<void(int)>("icalerror_set_errors_are_fatal");
    own(fatal);
}

void ical_set_unknown_token_handling_setting(ical_unknown_token_handling setting) {
    sharedStateReached("ical_set_unknown_token_handling_setting");
    static auto* own = libicalOwn<void(ical_unknown_token_handling)>("ical_set_unknown_token_handling_setting");
    own(setting);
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

// A synced folder whose every file names one of `zones` by TZID alone, and
// carries no VTIMEZONE. In "cal", for each zone: a repeating event that
// starts in the zone (three days of the week); one that starts in UTC and
// names the zone only in an EXDATE, an RDATE and its moved occurrence's
// RECURRENCE-ID (five days, an added date and the moved one: seven); one
// whose DTEND, beside its DURATION, names the zone and reads as no time;
// an all-day and a floating series with the zone in their EXDATE and RDATE
// (four days each; the floating one adds a date). In "list": a repeating
// to-do due in the zone, and one due in UTC with the zone in its EXDATE and
// RDATE. The seconds of the UTC times keep an EXDATE in any zone off them.
struct SharedStateFolder {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    std::size_t zones = 0;
    std::vector<std::string> todoTexts;
    static constexpr std::size_t eventFilesPerZone = 5;
    static constexpr std::size_t occurrencesPerZone = 3 + 7 + 1 + 4 + 5;
    static constexpr std::size_t todoFilesPerZone = 2;

    explicit SharedStateFolder(const std::vector<std::string>& names) {
        const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        const std::string tail = "END:VCALENDAR\r\n";
        for (const std::string& zone : names) {
            const std::string n = std::to_string(zones++);
            const auto event = [&](const std::string& name, const std::string& body) {
                writeText((root / "cal" / (name + n + ".ics")).string(),
                          head + "BEGIN:VEVENT\r\nUID:" + name + n + "\r\nDTSTAMP:20260101T100000Z\r\n" + body +
                              "SUMMARY:Event " + name + n + "\r\nEND:VEVENT\r\n" + tail);
            };
            event("e", "DTSTART;TZID=" + zone + ":20260324T120000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n");
            writeText((root / "cal" / ("x" + n + ".ics")).string(),
                      head + "BEGIN:VEVENT\r\nUID:x" + n +
                          "\r\nDTSTAMP:20260101T100000Z\r\nDTSTART:20260323T120007Z\r\nDURATION:PT1H\r\n"
                          "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE;TZID=" +
                          zone + ":20260324T120000\r\nRDATE;TZID=" + zone +
                          ":20260328T090000\r\nSUMMARY:Series\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:x" + n +
                          "\r\nDTSTAMP:20260101T100000Z\r\nRECURRENCE-ID;TZID=" + zone +
                          ":20260325T120000\r\nDTSTART:20260325T150007Z\r\nDURATION:PT1H\r\nSUMMARY:Moved\r\n"
                          "END:VEVENT\r\n" +
                          tail);
            event("d", "DTSTART:20260326T100000Z\r\nDTEND;TZID=" + zone + ":never\r\nDURATION:PT30M\r\n");
            event("a", "DTSTART;VALUE=DATE:20260323\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXDATE;TZID=" + zone +
                           ":20260324T000007\r\n");
            event("f", "DTSTART:20260323T080007\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXDATE;TZID=" + zone +
                           ":20260324T080000\r\nRDATE;TZID=" + zone + ":20260328T090000\r\n");
            const auto todo = [&](const std::string& name, const std::string& body) {
                std::string text = head + "BEGIN:VTODO\r\nUID:" + name + n + "\r\nSUMMARY:Task " + name + n +
                                   "\r\nDTSTAMP:20260101T100000Z\r\n" + body + "END:VTODO\r\n" + tail;
                writeText((root / "list" / (name + n + ".ics")).string(), text);
                todoTexts.push_back(std::move(text));
            };
            todo("t", "DTSTART;TZID=" + zone + ":20260320T090000\r\nDUE;TZID=" + zone +
                          ":20260325T170000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n");
            todo("u", "DUE:20260325T170007Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;TZID=" + zone +
                          ":20260326T170000\r\nRDATE;TZID=" + zone + ":20260330T090000\r\n");
        }
    }
};

using perchlight::testing::BothStoresReads;

// Both stores read the folder cold at once, each on four threads, while
// two more threads complete each of its to-dos.
BothStoresReads sharedStateReadBoth(const SharedStateFolder& synced) {
    return perchlight::testing::readWithBothStoresWhileCompleting(synced.root, synced.todoTexts, sharedStateWeek, 4, 2);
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

void expectEveryItemRead(const SharedStateFolder& synced, const BothStoresReads& read) {
    EXPECT_EQ(read.parsed, (SharedStateFolder::eventFilesPerZone + SharedStateFolder::todoFilesPerZone) * synced.zones);
    EXPECT_EQ(read.occurrences, SharedStateFolder::occurrencesPerZone * synced.zones);
    EXPECT_EQ(read.reminders, SharedStateFolder::todoFilesPerZone * synced.zones);
    EXPECT_EQ(read.completed, synced.todoTexts.size());
}

}  // namespace

TEST(LibicalSharedState, TheCheckSeesCallsFromInsideLibicalAndNamesTheirCallers) {
    icalproperty* exdate = nullptr;
    {
        const LibicalLock locked;
        exdate = icalproperty_new_from_string("EXDATE;TZID=US/Eastern:20260324T120000");
    }
    ASSERT_NE(exdate, nullptr);
    // Made without the lock on purpose: a lookup called directly, and one
    // that the EXDATE's getter makes inside libical. Each is counted, with
    // the calls that led to it, and the count is taken back for this test.
    (void)icaltimezone_get_builtin_timezone("Europe/Berlin");
    EXPECT_EQ(sharedStateUnlockedCalls.exchange(0), 1);
    (void)icalproperty_get_exdate(exdate);
    EXPECT_GE(sharedStateUnlockedCalls.exchange(0), 1);
    {
        const std::lock_guard guard(sharedStateFirstMutex);
        EXPECT_NE(sharedStateFirstUnlocked.find("icalproperty_get_datetime_with_component"), std::string::npos)
            << sharedStateFirstUnlocked;
        EXPECT_NE(sharedStateFirstUnlocked.find("icalproperty_get_exdate"), std::string::npos)
            << sharedStateFirstUnlocked;
    }
    icalproperty_free(exdate);
}

TEST(LibicalSharedState, EveryCallOfBothStoresAndCompletionThatReachesItHoldsTheLock) {
    const auto zones = sharedStateSlice(0, sharedStateCheckedNames);
    if (zones.size() < 20) GTEST_SKIP() << "no zone folder with zones beyond zone.tab";
    const SharedStateFolder synced(zones);
    const BothStoresReads read = sharedStateReadBoth(synced);
    expectEveryItemRead(synced, read);
    // The check itself (SharedStateCheck) fails this test at its end if any
    // call reached libical's shared state without the lock.
}

TEST(LibicalSharedState, BothStoresReadZonesOnlyTheZoneFolderNamesOnManyThreadsAtOnce) {
    const auto& all = zonesOnlyTheFolderNames();
    if (all.size() < sharedStateCheckedNames + 100) GTEST_SKIP() << "no zone folder with zones beyond zone.tab";
    // Each round meets names no read met before, so the list grows in every one.
    constexpr std::size_t perRound = 150;
    for (std::size_t from = sharedStateCheckedNames; from < all.size(); from += perRound) {
        SCOPED_TRACE("names from " + std::to_string(from));
        const SharedStateFolder synced(sharedStateSlice(from, perRound));
        expectEveryItemRead(synced, sharedStateReadBoth(synced));
    }
}
