#include "calendardata/ical_zones.h"

#include <chrono>
#include <mutex>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_zone_rules.h"
#include "calendardata/libical_lock.h"

using namespace perchlight;

namespace {

// Blocks as clients write them: Google's (rules since 1970), Apple's (with
// the United States' change of 2007), Outlook's (rules since 1601, under a
// name only Windows knows) and a made-up office zone.
const std::string googleBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

const std::string appleNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20060402T070000Z;BYMONTH=4;BYDAY=1SU\r\nDTSTART:19870405T020000\r\n"
    "TZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20061029T060000Z;BYMONTH=10;BYDAY=-1SU\r\nDTSTART:19671029T020000\r\n"
    "TZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nDTSTART:20070311T020000\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "DTSTART:20071104T020000\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

const std::string outlookWestEurope =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

std::string office(const std::string& offset) {
    return "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset +
           "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string stamp(CivilDay day, int hour, int minute) {
    return std::to_string(day.year) + two(day.month) + two(day.day) + "T" + two(hour) + two(minute) + "00";
}

// One event at a wall time of the zone, read over the whole year around it.
Date startOf(const std::string& block, const std::string& tzid, CivilDay day, int hour, int minute) {
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + block +
                             "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=" + tzid + ":" +
                             stamp(day, hour, minute) + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const DayCalendar utc = DayCalendar::utc();
    const DateInterval around{utc.startOfDay(CivilDay{day.year - 1, 1, 1}),
                              utc.startOfDay(CivilDay{day.year + 1, 12, 31})};
    const auto events = readEventOccurrences(text, EventReading{"cal", around, "UTC", {}, "e"});
    if (!events || events->size() != 1) return Date{};
    return events->front().start;
}

Date wall(const char* zone, CivilDay day, int hour, int minute) {
    return DayCalendar::inZone(zone).instantOf(day, hour * 3600.0 + minute * 60.0);
}

}  // namespace

TEST(IcalZones, ReadsEachClientsBlockAsTheZoneItDescribes) {
    struct Case {
        const std::string* block;
        const char* tzid;
        const char* zone;  // the built-in zone that says the same
        CivilDay day;
        int hour, minute;
    };
    const std::vector<Case> cases{
        {&googleBerlin, "Europe/Berlin", "Europe/Berlin", {2026, 1, 15}, 9, 0},
        {&googleBerlin, "Europe/Berlin", "Europe/Berlin", {2026, 7, 15}, 9, 0},
        {&googleBerlin, "Europe/Berlin", "Europe/Berlin", {2026, 3, 29}, 2, 30},  // skipped: moves on
        {&googleBerlin, "Europe/Berlin", "Europe/Berlin", {2026, 10, 25}, 2, 30},  // repeated: the first
        {&appleNewYork, "America/New_York", "America/New_York", {2005, 3, 20}, 12, 0},  // before the 2007 rules
        {&appleNewYork, "America/New_York", "America/New_York", {2005, 4, 10}, 12, 0},
        {&appleNewYork, "America/New_York", "America/New_York", {2026, 3, 20}, 12, 0},
        {&appleNewYork, "America/New_York", "America/New_York", {2026, 11, 1}, 1, 30},
        {&outlookWestEurope, "W. Europe Standard Time", "Europe/Berlin", {2026, 3, 28}, 9, 0},
        {&outlookWestEurope, "W. Europe Standard Time", "Europe/Berlin", {2026, 3, 30}, 9, 0},
        {&outlookWestEurope, "W. Europe Standard Time", "Europe/Berlin", {2031, 7, 1}, 12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startOf(*c.block, c.tzid, c.day, c.hour, c.minute).sinceReference,
                  wall(c.zone, c.day, c.hour, c.minute).sinceReference)
            << c.tzid << " " << stamp(c.day, c.hour, c.minute);
}

TEST(IcalZones, TheSameNameWithAnotherDefinitionKeepsItsOwnRules) {
    const CivilDay day{2026, 3, 10};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(startOf(office("+0300"), "Office", day, 9, 0).sinceReference, wall("UTC", day, 6, 0).sinceReference);
        EXPECT_EQ(startOf(office("+0500"), "Office", day, 9, 0).sinceReference, wall("UTC", day, 4, 0).sinceReference);
    }
    // A block named for a known zone that says something else is read as it says.
    EXPECT_EQ(startOf("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                      "Europe/Berlin", day, 9, 0)
                  .sinceReference,
              wall("UTC", day, 6, 0).sinceReference);
}

TEST(IcalZones, OneDefinitionIsResolvedOnceForEveryFile) {
    forgetSharedZones();
    const CivilDay day{2026, 3, 10};
    for (int file = 0; file < 5; ++file) startOf(office("+0300"), "Office", day, 9 + file, 0);
    EXPECT_EQ(sharedZoneCount(), 1u);
    startOf(office("+0400"), "Office", day, 9, 0);
    startOf(googleBerlin, "Europe/Berlin", day, 9, 0);
    EXPECT_EQ(sharedZoneCount(), 3u);
    // Where a block agrees with the built-in zone, the built-in zone's own
    // history counts: Berlin had no summer time in 1975, whatever the block's
    // rules from 1970 say.
    EXPECT_EQ(startOf(googleBerlin, "Europe/Berlin", CivilDay{1975, 7, 1}, 12, 0).sinceReference,
              wall("UTC", CivilDay{1975, 7, 1}, 11, 0).sinceReference);
}

TEST(ZoneRules, WorksOutOnlyTheYearsAroundWhatIsAsked) {
    const LibicalLock guard;
    const auto at = [](long long year, int month, int day, int hour) {
        return static_cast<long long>(daysBetween(CivilDay{1970, 1, 1}, CivilDay{year, month, day})) * 86400 +
               hour * 3600LL;
    };
    // Outlook's block, from 1601.
    const ZoneRules rules({{at(1601, 1, 1, 3), 7200, 3600, {"FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10"}, {}},
                           {at(1601, 1, 1, 2), 3600, 7200, {"FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"}, {}}});
    EXPECT_EQ(rules.offsetAt(static_cast<double>(at(2026, 7, 1, 12))), 7200);
    EXPECT_EQ(rules.offsetAt(static_cast<double>(at(2026, 12, 1, 12))), 3600);
    EXPECT_LE(rules.expandedYears(), 3u);
    // A zone without changes since 1970 is not walked through year by year.
    const ZoneRules india({{at(1970, 1, 1, 0), 19800, 19800, {}, {}}});
    EXPECT_EQ(india.offsetAt(static_cast<double>(at(2026, 7, 1, 12))), 19800);
    EXPECT_LE(india.expandedYears(), 3u);
    // Before its first onset a block reads as the offset that onset changes from.
    EXPECT_EQ(india.offsetAt(static_cast<double>(at(1960, 7, 1, 12))), 19800);
}

// A rule no year can satisfy (the 21st Sunday of October) adds no change:
// libical's iterator would search for over a second a block, and a folder
// of distinct such blocks would hold the read for minutes.
TEST(ZoneRules, ARuleThatNeverMatchesAddsNoChangeAndReadsAtOnce) {
    const LibicalLock guard;
    const auto at = [](long long year, int month, int day, int hour) {
        return static_cast<long long>(daysBetween(CivilDay{1970, 1, 1}, CivilDay{year, month, day})) * 86400 +
               hour * 3600LL;
    };
    const auto started = std::chrono::steady_clock::now();
    const ZoneRules rules({{at(1970, 10, 25, 3), 7200, 3600, {"FREQ=YEARLY;BYMONTH=10;BYDAY=21SU"}, {}},
                           {at(1970, 3, 29, 2), 3600, 7200, {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"}, {}}});
    EXPECT_EQ(rules.offsetAt(static_cast<double>(at(2026, 12, 1, 12))), 7200);
    EXPECT_EQ(rules.offsetAt(static_cast<double>(at(2026, 3, 1, 12))), 7200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
}

// A block repeating its change more often than yearly is no zone a clock
// keeps: it reads at once, as its TZID's built-in zone or as UTC, where
// libical would work out a change a minute since 1970 (minutes, gigabytes).
TEST(IcalZones, ABlockChangingEveryMinuteReadsAtOnce) {
    const auto block = [](const std::string& tzid, const std::string& from) {
        return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n" + from +
               "TZOFFSETTO:+0300\r\nRRULE:FREQ=MINUTELY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    struct Case {
        const char* name;
        std::string block;
        std::string tzid;
        Date expected;
    };
    const CivilDay day{2026, 3, 10};
    const Case cases[] = {
        {"unreadable observance, unknown name", block("Office", ""), "Office", wall("UTC", day, 12, 0)},
        {"readable observance, unknown name", block("Office", "TZOFFSETFROM:+0300\r\n"), "Office",
         wall("UTC", day, 12, 0)},
        {"unreadable observance, known name", block("Europe/Berlin", ""), "Europe/Berlin",
         wall("Europe/Berlin", day, 12, 0)},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(startOf(c.block, c.tzid, day, 12, 0), c.expected) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.name;
    }
}

// The same block as a fuzzer wrote it: a scan and the parser that disagree
// about its lines, so that libical was handed the block as written.
TEST(IcalZones, AGarbledBlockChangingEveryMinuteReadsAtOnce) {
    const std::string text =
        "CGNEI:BVALENDAR\r\n"
        "BEGIN:VTIMEZONE\ra\r\n"
        "DTSTARZER\xff"
        "\xff"
        "\xff"
        "/z\n"
        "TZID:Office\r\n"
        "BEGIN:STANDARD\r\n"
        "DTSTART:19700101T000000\r\n"
        "TZOFFSETFROM>+0300\r\n"
        "TZOFFSETTO:+0300\rNSP:TRANVEM:+0300\r\n"
        "TZOFFSETTO:+0300\rNSP:TRANVENT\r\n"
        "DTSTARffice:20260310T120005\r\n"
        "RRULE:FREQ=MINUTELY\r\n"
        "END:VEVENT\r\n"
        "END:VCAL\n"
        "EVENT\r\n"
        "UID:a\r\n"
        "DTSTART;VALUE=DATE:20260328\r\n"
        "DTEND;VALUE=DATE:20260331\r\n"
        "RRULE:FREQ=DAILY;INTERVAL=2;BYDAY=MO,TU\r\n"
        "TRANSP:TRANSPARENT\r\n"
        "STATUS:CANCELLED\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\n"
        "DTSTART;TZID=Office:20814412T120000\r\n"
        "RRULE:FREQ=MINUTELY\r\n"
        "END:VEVENT\r\n"
        "END:VCALENDAR\r\n"
        "";
    const DayCalendar utc = DayCalendar::utc();
    const DateInterval year{utc.startOfDay(CivilDay{2026, 1, 1}), utc.startOfDay(CivilDay{2027, 1, 1})};
    const auto started = std::chrono::steady_clock::now();
    readEventOccurrences(text, EventReading{"cal", year, "UTC", {}, "e"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}
