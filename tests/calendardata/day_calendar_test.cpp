#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/zone_file.h"

using namespace perchlight;

namespace {

Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    const double days = DayCalendar::utc().startOfDay(CivilDay{year, month, day}).unixSeconds() / 86400.0;
    return Date::fromUnix(days * 86400.0 + hour * 3600.0 + minute * 60.0 + second);
}

const DayCalendar kUtc = DayCalendar::utc();

// Sets TZ for one test and puts the previous value and zone back afterwards.
class ZoneEnvironment {
public:
    explicit ZoneEnvironment(std::optional<std::string> value) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        set(value);
    }
    ~ZoneEnvironment() { set(previous_); }
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv("TZ", value->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        refreshZoneInForce();
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace

TEST(DayCalendarTest, KeysAreGregorianInTheGivenTimeZone) {
    struct Case {
        Date date;
        long long offset;
        std::string key;
    };
    const std::vector<Case> cases = {
        {Date{0}, 0, "2001-01-01"},
        {utc(2024, 2, 29, 12), 0, "2024-02-29"},
        {utc(2024, 2, 29, 23, 30), 3600, "2024-03-01"},  // already tomorrow one hour east
        {utc(2024, 3, 1, 0, 30), -3600, "2024-02-29"},  // still yesterday one hour west
        {utc(1999, 12, 31, 23, 59, 59), 0, "1999-12-31"},  // before the reference date
        {utc(2100, 3, 1), 0, "2100-03-01"},  // 2100 is no leap year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dayKey(c.date, DayCalendar::fixedOffset(c.offset)), c.key) << c.date.sinceReference;
    }
    EXPECT_EQ(dayKey(utc(2024, 3, 30, 23, 30), DayCalendar::inZone("Europe/Berlin")), "2024-03-31");
}

TEST(DayCalendarTest, KeyTextOrderIsDateOrderAcrossYearsAndEras) {
    // Text in an era calendar (Reiwa 7 vs Heisei 31) would sort wrongly; the
    // Gregorian keys sort chronologically, which the history pruning relies on.
    std::vector<Date> dates = {utc(1989, 1, 7), utc(1989, 1, 8), utc(2019, 4, 30), utc(2019, 5, 1), utc(2025, 1, 1)};
    for (std::size_t i = 1; i < dates.size(); ++i) {
        EXPECT_LT(dayKey(dates[i - 1], kUtc), dayKey(dates[i], kUtc));
    }
}

TEST(DayCalendarTest, DaysAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        CivilDay day;
        Date start;  // the day's first instant, in UTC
        double hours;  // its length
    };
    const Case cases[] = {
        {"Europe/Berlin", {2024, 3, 30}, utc(2024, 3, 29, 23), 24},
        {"Europe/Berlin", {2024, 3, 31}, utc(2024, 3, 30, 23), 23},  // 02:00 skipped
        {"Europe/Berlin", {2024, 10, 27}, utc(2024, 10, 26, 22), 25},  // 02:00–03:00 twice
        {"Europe/Berlin", {2024, 10, 28}, utc(2024, 10, 27, 23), 24},
        // Santiago changes at midnight: on the first summer day 00:00 does not
        // exist and the day starts at 01:00; the last winter-bound day runs to
        // a second 23:00 and is 25 hours long.
        {"America/Santiago", {2024, 9, 7}, utc(2024, 9, 7, 4), 24},
        {"America/Santiago", {2024, 9, 8}, utc(2024, 9, 8, 4), 23},
        {"America/Santiago", {2024, 4, 6}, utc(2024, 4, 6, 3), 25},
        {"America/Santiago", {2024, 4, 7}, utc(2024, 4, 7, 4), 24},
        {"UTC", {2024, 2, 29}, utc(2024, 2, 29), 24},
    };
    for (const auto& c : cases) {
        const DayCalendar calendar = DayCalendar::inZone(c.zone);
        const std::string name =
            std::string(c.zone) + " " + std::to_string(c.day.month) + "/" + std::to_string(c.day.day);
        EXPECT_EQ(calendar.startOfDay(c.day), c.start) << name;
        EXPECT_EQ(calendar.dayLength(c.day), c.hours * 3600) << name;
        EXPECT_EQ(calendar.civilDay(c.start), c.day) << name;
        EXPECT_EQ(calendar.civilDay(c.start.adding(-1)), addingDays(c.day, -1)) << name;
        // From anywhere in the day, its start and the next midnight.
        for (const double into : {0.0, 1.0, c.hours * 3600 / 2, c.hours * 3600 - 0.001}) {
            const Date inside = c.start.adding(into);
            EXPECT_EQ(calendar.startOfDay(inside), c.start) << name << " +" << into;
            EXPECT_EQ(calendar.nextMidnight(inside), c.start.adding(c.hours * 3600)) << name << " +" << into;
        }
    }
}

TEST(DayCalendarTest, AddingDaysKeepsTheWallClockTime) {
    const DayCalendar berlin = DayCalendar::inZone("Europe/Berlin");
    struct Case {
        Date from;
        long long days;
        Date expected;
    };
    const Case cases[] = {
        {utc(2024, 3, 30, 11), 1, utc(2024, 3, 31, 10)},  // noon to noon: 23 hours
        {utc(2024, 3, 31, 10), -1, utc(2024, 3, 30, 11)},
        {utc(2024, 10, 26, 10), 1, utc(2024, 10, 27, 11)},  // 25 hours
        {utc(2024, 3, 30, 1, 30), 1, utc(2024, 3, 31, 1, 30)},  // 02:30 does not exist: 03:30
        {utc(2024, 1, 31, 12), 30, utc(2024, 3, 1, 12)},  // leap February
        {utc(2024, 6, 1, 8), 0, utc(2024, 6, 1, 8)},
    };
    for (const auto& c : cases) EXPECT_EQ(berlin.addingDays(c.from, c.days), c.expected) << c.from.sinceReference;
    EXPECT_EQ(addingDays(CivilDay{2023, 12, 31}, 1), (CivilDay{2024, 1, 1}));
    EXPECT_EQ(addingDays(CivilDay{2024, 3, 1}, -1), (CivilDay{2024, 2, 29}));
    EXPECT_EQ(daysBetween(CivilDay{2024, 2, 28}, CivilDay{2024, 3, 1}), 2);
    EXPECT_EQ(daysBetween(CivilDay{2025, 1, 1}, CivilDay{2024, 1, 1}), -366);
}

TEST(DayCalendarTest, ZonesByIdAndOffset) {
    EXPECT_EQ(DayCalendar::inZone("Europe/Berlin").zoneId(), "Europe/Berlin");
    EXPECT_EQ(DayCalendar::inZone("Europe/Berlin").utcOffsetSeconds(utc(2024, 7, 1)), 7200);
    EXPECT_EQ(DayCalendar::inZone("Nowhere/Special").zoneId(), "Etc/Unknown");
    EXPECT_EQ(DayCalendar::inZone("Nowhere/Special").utcOffsetSeconds(utc(2024, 7, 1)), 0);
    EXPECT_EQ(DayCalendar::fixedOffset(-5 * 3600 - 1800).utcOffsetSeconds(utc(2024, 7, 1)), -5 * 3600 - 1800);
    EXPECT_EQ(kUtc.civilDay(Date{std::nan("")}), CivilDay{});
}

TEST(DayCalendarTest, ZoneInForceFollowsTz) {
    ZoneEnvironment environment("America/Santiago");
    EXPECT_EQ(zoneIdInForce(), "America/Santiago");
    EXPECT_EQ(DayCalendar::system().zoneId(), "America/Santiago");

    struct Case {
        std::string tz;
        std::string id;
    };
    const Case cases[] = {
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"", "UTC"},  // as the C library reads an empty TZ
    };
    for (const auto& c : cases) {
        environment.set(c.tz);
        EXPECT_EQ(zoneIdInForce(), c.id) << c.tz;
        EXPECT_EQ(DayCalendar::system().zoneId(), c.id) << c.tz;
    }
    environment.set("Europe/Berlin");
    EXPECT_EQ(DayCalendar::system().utcOffsetSeconds(utc(2024, 1, 1)), 3600);
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_TRUE(refreshZoneInForce());
    EXPECT_FALSE(refreshZoneInForce());
    EXPECT_EQ(DayCalendar::system().utcOffsetSeconds(utc(2024, 1, 1)), 9 * 3600);
}

// The zone read from variables taken earlier, while another thread may
// change the environment: what the environment says meanwhile plays no part.
TEST(DayCalendarTest, TheZoneFromTakenVariablesReadsNoEnvironment) {
    ZoneEnvironment environment("America/Santiago");
    const char* previousFolder = std::getenv("TZDIR");
    const std::optional<std::string> keptFolder =
        previousFolder ? std::optional<std::string>(previousFolder) : std::nullopt;
    ::setenv("TZDIR", "/nonexistent/zoneinfo", 1);
    const std::filesystem::path folder = "/usr/share/zoneinfo";
    struct Case {
        std::optional<std::string> tz;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"Asia/Tokyo", "Asia/Tokyo"},     {":Europe/Berlin", "Europe/Berlin"}, {"", "UTC"},
        {"Asia/Kolkata", "Asia/Kolkata"}, {"CET-1CEST", std::nullopt},  // a POSIX rule: only ICU's detection, which
                                                                        // reads TZ, could tell
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoneIdInForceFrom(ZoneVariables{c.tz, folder}), c.id) << c.tz.value_or("unset");
    if (std::filesystem::exists(folder / "Asia/Tokyo")) {
        EXPECT_EQ(zoneIdInForceFrom(ZoneVariables{(folder / "Asia/Tokyo").string(), folder}), "Asia/Tokyo");
        // Unset: the host's zone file, as the C library reads it.
        EXPECT_EQ(zoneIdInForceFrom(ZoneVariables{std::nullopt, folder}), zoneIdOfFile("/etc/localtime", folder));
    }
    // A zone in force read already stays: the variables were taken before it.
    EXPECT_TRUE(readZoneInForce(ZoneVariables{"Asia/Tokyo", folder}));
    EXPECT_EQ(DayCalendar::system().zoneId(), "America/Santiago");
    const ZoneVariables taken = ZoneVariables::ofProcess();
    EXPECT_EQ(taken.tz, "America/Santiago");
    EXPECT_EQ(taken.zoneinfoFolder, "/nonexistent/zoneinfo");
    if (keptFolder) {
        ::setenv("TZDIR", keptFolder->c_str(), 1);
    } else {
        ::unsetenv("TZDIR");
    }
}

// The reading reused for a second still follows TZ at once, and takes the
// zone with it.
TEST(DayCalendarTest, ARecentReadingOfTheZoneFollowsTZAtOnce) {
    ZoneEnvironment environment("Europe/Berlin");
    EXPECT_EQ(recentZoneIdInForce(), "Europe/Berlin");
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(recentZoneIdInForce(), "Asia/Tokyo");
    EXPECT_EQ(DayCalendar::system().zoneId(), "Asia/Tokyo");
    ::unsetenv("TZ");
    EXPECT_EQ(recentZoneIdInForce(), zoneIdInForce());
}

TEST(DayCalendarTest, WallClockTimesAndInstants) {
    const DayCalendar berlin = DayCalendar::inZone("Europe/Berlin");
    struct Case {
        const char* name;
        CivilDay day;
        double secondsIntoDay;
        Date instant;
    };
    const Case cases[] = {
        {"winter: UTC+1", {2026, 1, 15}, 9.5 * 3600, utc(2026, 1, 15, 8, 30)},
        {"summer: UTC+2", {2026, 7, 15}, 9.5 * 3600, utc(2026, 7, 15, 7, 30)},
        {"a skipped time moves forward by the gap", {2026, 3, 29}, 2.5 * 3600, utc(2026, 3, 29, 1, 30)},
        {"a repeated time is its first occurrence", {2026, 10, 25}, 2.5 * 3600, utc(2026, 10, 25, 0, 30)},
    };
    for (const Case& c : cases) EXPECT_EQ(berlin.instantOf(c.day, c.secondsIntoDay), c.instant) << c.name;
    EXPECT_EQ(berlin.secondsIntoDay(utc(2026, 7, 15, 7, 30, 15)), 9.5 * 3600 + 15);
    EXPECT_EQ(berlin.secondsIntoDay(utc(2026, 10, 25, 1, 30)), 2.5 * 3600) << "the repeated hour's second pass";
    EXPECT_TRUE(berlin.isKnownZone());
    EXPECT_FALSE(DayCalendar::inZone("Mars/Olympus").isKnownZone());
}

namespace {

// A private zone folder holding copies of a few system zone files, and a
// place for the test's own "localtime" files beside it.
class PrivateZoneFolder {
public:
    PrivateZoneFolder() {
        char pattern[] = "/tmp/perchlight-zones-XXXXXX";
        root_ = ::mkdtemp(pattern);
        folder_ = root_ / "zoneinfo";
    }
    ~PrivateZoneFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // False when the system has no such zone file to copy.
    bool copy(const std::string& id) {
        const std::filesystem::path from = std::filesystem::path("/usr/share/zoneinfo") / id;
        std::error_code error;
        std::filesystem::create_directories((folder_ / id).parent_path(), error);
        return std::filesystem::copy_file(from, folder_ / id, error) && !error;
    }
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
};

}  // namespace

TEST(DayCalendarTest, ZoneFileInTzIsTheZoneItHolds) {
    PrivateZoneFolder zones;
    if (!zones.copy("Asia/Kolkata") || !zones.copy("Europe/Berlin") || !zones.copy("Etc/UTC")) {
        GTEST_SKIP() << "no system zone files to copy";
    }
    std::filesystem::copy_file(zones.folder() / "Etc/UTC", zones.folder() / "UTC");  // an alias, as a copy
    const auto localtimeCopy = zones.root() / "localtime";
    std::filesystem::copy_file(zones.folder() / "Asia/Kolkata", localtimeCopy);
    const auto linkToBerlin = zones.root() / "localtime-link";
    std::filesystem::create_symlink("zoneinfo/Europe/Berlin", linkToBerlin);
    const auto linkToCopy = zones.root() / "link-to-copy";
    std::filesystem::create_symlink(localtimeCopy, linkToCopy);
    const auto utcCopy = zones.root() / "utc-copy";
    std::filesystem::copy_file(zones.folder() / "UTC", utcCopy);
    const auto notAZone = zones.root() / "not-a-zone";
    std::ofstream(notAZone) << "TZif but not really";

    const char* previousFolder = std::getenv("TZDIR");
    const std::optional<std::string> keptFolder =
        previousFolder ? std::optional<std::string>(previousFolder) : std::nullopt;
    ::setenv("TZDIR", zones.folder().c_str(), 1);
    ZoneEnvironment environment(std::nullopt);
    struct Case {
        std::string tz;
        std::string id;
    };
    const Case cases[] = {
        {":" + localtimeCopy.string(), "Asia/Kolkata"},  // a copy of /etc/localtime: matched by its bytes
        {":" + linkToBerlin.string(), "Europe/Berlin"},  // a link: its target's name
        {":" + linkToCopy.string(), "Asia/Kolkata"},  // a link to a copy
        {localtimeCopy.string(), "Asia/Kolkata"},  // the C library takes a path without the colon too
        {":" + utcCopy.string(), "Etc/UTC"},  // of two equal files, the zone rules' own name
        {":Europe/Berlin", "Europe/Berlin"},
    };
    for (const auto& c : cases) {
        environment.set(c.tz);
        EXPECT_EQ(zoneIdInForce(), c.id) << c.tz;
        EXPECT_EQ(DayCalendar::system().zoneId(), c.id) << c.tz;
    }
    environment.set(":" + localtimeCopy.string());
    EXPECT_EQ(DayCalendar::system().utcOffsetSeconds(utc(2024, 1, 1)), 5 * 3600 + 1800);
    // Not a zone, or no file: no zone from it (the host's detection then decides).
    EXPECT_EQ(zoneIdOfFile(notAZone, zones.folder()), std::nullopt);
    EXPECT_EQ(zoneIdOfFile(zones.root() / "missing", zones.folder()), std::nullopt);
    EXPECT_EQ(zoneIdOfFile(zones.root() / "missing", zones.root() / "no-folder"), std::nullopt);
    if (keptFolder) {
        ::setenv("TZDIR", keptFolder->c_str(), 1);
    } else {
        ::unsetenv("TZDIR");
    }
}

TEST(DayCalendarTest, ZoneAliasesAreOneZone) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"Etc/UTC", "UTC", true},
        {"Etc/UTC", "Etc/UTC", true},
        {"Asia/Kolkata", "Asia/Calcutta", true},
        {"Europe/Berlin", "Europe/Paris", false},  // the same offsets today, other zones
        {"Nowhere/Special", "Nowhere/Special", true},
        {"Nowhere/Special", "Nowhere/Else", false},
        {"Etc/Unknown", "UTC", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSameZone(c.a, c.b), c.same) << c.a << " " << c.b;
}
