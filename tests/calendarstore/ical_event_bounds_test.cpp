/*
 * Tests the scan that finds the span of time a calendar file's events lie in, by which a reader
 * can pass over the file for weeks outside that span. The first and last tests share one table of
 * file texts: the first checks, text by text, that a week ruled out by the span really parses to
 * no events, and the last reads two folders of those texts through the store, one with files
 * spared and one with every file parsed. The middle test pins the span's exact seconds. A span too
 * narrow would hide events, while no span only costs a parse.
 */
#include "calendardata/ical_event_bounds.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_calendar_store.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// Both halves repeat yearly from 1970, so the block covers 2026 too. The case that uses it starts
// at midnight on 6 April, after the change on 29 March, so +0200 applies and the start is 5 April
// 22:00 UTC.
const std::string berlinBlock =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

std::string calendarOf(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The given lines must each bring their own line ending, because END:VEVENT is appended straight
// after them. The UID doubles as the summary.
std::string eventOf(const std::string& uid, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T100000Z\r\nSUMMARY:" + uid + "\r\n" + lines +
           "END:VEVENT\r\n";
}

// Drops every carriage return, not just those before a line feed, so a text with a lone one
// changes its meaning here.
std::string withLf(std::string text) {
    std::string result;
    for (char c : text)
        if (c != '\r') result += c;
    return result;
}

// The told flag is checked both ways: a scan that starts to give a span for a false row fails the
// test just as one that stops giving it for a true row. The name is more than a label, since the
// code below picks out some rows by comparing it.
struct BoundsCase {
    const char* name;
    std::string text;
    bool told;  // whether the scan tells where the events lie
};

// Files of every kind the calendar folder holds, near the weeks the sweep
// reads (March and April 2026) and far from them.
std::vector<BoundsCase> boundsCases() {
    // Several rows put an edge where a small slip would show. The duration into the week starts on
    // 18 March at 23:00 UTC and lasts four days and an hour, so it ends exactly at midnight on 23
    // March. The zone by name runs from 01:30 to 03:30 over the change to summer time, which is
    // one real hour, from 00:30 to 01:30 UTC.
    std::vector<BoundsCase> cases = {
        {"UTC, inside", calendarOf(eventOf("a", "DTSTART:20260325T100000Z\r\nDTEND:20260325T110000Z\r\n")), true},
        {"UTC, long before", calendarOf(eventOf("b", "DTSTART:20250101T100000Z\r\nDTEND:20250101T110000Z\r\n")), true},
        {"zone by name",
         calendarOf(eventOf("c",
                            "DTSTART;TZID=Europe/Berlin:20260329T013000\r\n"
                            "DTEND;TZID=Europe/Berlin:20260329T033000\r\n")),
         true},
        {"zone by its block",
         calendarOf(berlinBlock + eventOf("d",
                                          "DTSTART;TZID=Europe/Berlin:20260406T000000\r\n"
                                          "DTEND;TZID=Europe/Berlin:20260406T003000\r\n")),
         true},
        {"zone far away",
         calendarOf(eventOf("e",
                            "DTSTART;TZID=Pacific/Kiritimati:20260402T230000\r\n"
                            "DTEND;TZID=Pacific/Kiritimati:20260402T235900\r\n")),
         true},
        {"floating", calendarOf(eventOf("f", "DTSTART:20260316T235959\r\nDTEND:20260317T000000\r\n")), true},
        {"all day", calendarOf(eventOf("g", "DTSTART;VALUE=DATE:20260322\r\nDTEND;VALUE=DATE:20260323\r\n")), true},
        {"all day, no end", calendarOf(eventOf("h", "DTSTART;VALUE=DATE:20260330\r\n")), true},
        {"instant", calendarOf(eventOf("i", "DTSTART:20260323T000000\r\n")), true},
        {"long, over every week",
         calendarOf(eventOf("j", "DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260420\r\n")), true},
        {"duration into the week", calendarOf(eventOf("k", "DTSTART:20260318T230000Z\r\nDURATION:P4DT1H\r\n")), true},
        {"duration of weeks", calendarOf(eventOf("l", "DTSTART;VALUE=DATE:20260302\r\nDURATION:P2W\r\n")), true},
        {"duration of time", calendarOf(eventOf("m", "DTSTART:20260410T220000\r\nDURATION:PT3H30M\r\n")), true},
        {"with an alarm",
         calendarOf(eventOf("n",
                            "DTSTART:20260312T100000Z\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                            "TRIGGER:-PT15M\r\nDTSTART:20260325T000000Z\r\nEND:VALARM\r\n")),
         true},
        {"an excluded start", calendarOf(eventOf("o", "DTSTART:20260324T100000Z\r\nEXDATE:20260324T100000Z\r\n")),
         true},
        {"a folded description",
         calendarOf(eventOf("p", "DESCRIPTION:a long\r\n  text\r\nDTSTART:20260211T100000Z\r\n")), true},
        {"the same UID twice, either side",
         calendarOf(eventOf("q", "DTSTART:20260201T100000Z\r\n") + eventOf("q", "DTSTART:20260501T100000Z\r\n")), true},
        {"the same UID twice, before",
         calendarOf(eventOf("r", "DTSTART:20260201T100000Z\r\n") + eventOf("r", "DTSTART:20260202T100000Z\r\n")), true},
        {"a to-do beside",
         calendarOf("BEGIN:VTODO\r\nUID:t\r\nDUE:20260325T100000Z\r\nEND:VTODO\r\n" +
                    eventOf("s", "DTSTART:20260101T100000Z\r\n")),
         true},
        {"lower case", withLf(calendarOf("begin:vevent\r\nuid:u\r\ndtstart:20260101T100000Z\r\nend:vevent\r\n")), true},
        {"blank lines", calendarOf(eventOf("bl", "\r\nDTSTART:20260326T100000Z\r\n\r\n")), true},
        {"a quoted zone", calendarOf(eventOf("qz", "DTSTART;TZID=\"Europe/Berlin\":20260331T230000\r\n")), true},
        {"ends before it starts", calendarOf(eventOf("v", "DTSTART:20260325T100000Z\r\nDTEND:20260101T100000Z\r\n")),
         true},
        // Where the scan tells nothing, the file is parsed.
        {"repeating", calendarOf(eventOf("w", "DTSTART:20250101T100000Z\r\nRRULE:FREQ=WEEKLY\r\n")), false},
        {"extra dates", calendarOf(eventOf("x", "DTSTART:20250101T100000Z\r\nRDATE:20260325T100000Z\r\n")), false},
        {"an override", calendarOf(eventOf("y", "RECURRENCE-ID:20250101T100000Z\r\nDTSTART:20260325T100000Z\r\n")),
         false},
        {"a folded start", calendarOf(eventOf("z", "DTSTART:20250101\r\n T100000Z\r\n")), false},
        {"a folded name", calendarOf(eventOf("A", "DTST\r\n ART:20260325T100000Z\r\n")), false},
        {"a lone carriage return",
         calendarOf(eventOf("B",
                            "DESCRIPTION:x\rDTSTART:20260325T100000Z\r\n"
                            "DTSTART:20250101T100000Z\r\n")),
         false},
        {"a zone offset of days",
         calendarOf("BEGIN:VTIMEZONE\r\nTZID:Odd\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0000\r\n"
                    "TZOFFSETTO:+9900\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\n"
                    "END:VTIMEZONE\r\n" +
                    eventOf("C", "DTSTART;TZID=Odd:20260321T000000\r\n")),
         false},
        {"an end and a duration",
         calendarOf(eventOf("D",
                            "DTSTART:20250101T100000Z\r\nDTEND:20250101T110000Z\r\n"
                            "DURATION:P500D\r\n")),
         false},
        {"no start", calendarOf(eventOf("E", "DTEND:20250101T110000Z\r\n")), false},
        {"a day that does not exist", calendarOf(eventOf("F", "DTSTART:20250230T100000Z\r\n")), false},
        {"a period", calendarOf(eventOf("G", "DTSTART;VALUE=PERIOD:20250101T100000Z/PT1H\r\n")), false},
        {"two calendars",
         calendarOf(eventOf("H", "DTSTART:20250101T100000Z\r\n")) +
             calendarOf(eventOf("I", "DTSTART:20260325T100000Z\r\n")),
         false},
        {"an unknown block",
         calendarOf("BEGIN:X-THING\r\nEND:X-THING\r\n" + eventOf("J", "DTSTART:20250101T100000Z\r\n")), false},
        {"a bare event", eventOf("K", "DTSTART:20250101T100000Z\r\n"), false},
        {"a NUL byte",
         calendarOf(eventOf("L", "DTSTART:20250101T100000Z\r\nDESCRIPTION:a") + std::string(1, '\0') +
                    "b\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:20260325T100000Z\r\nEND:VEVENT\r\n"),
         false},
        {"not closed", "BEGIN:VCALENDAR\r\n" + eventOf("M", "DTSTART:20250101T100000Z\r\n"), false},
    };
    // The size is taken before the loop adds to the vector, so only the rows written above are
    // visited. They are reached by index because push_back may move the storage.
    const std::size_t written = cases.size();
    for (std::size_t i = 0; i < written; ++i) {
        // A text that has no CRLF, such as the lower case row, is in line feed form already and
        // would only be added twice.
        if (cases[i].text.find('\r') == std::string::npos || cases[i].text.find("\r\n") == std::string::npos) continue;
        // Without its carriage return this row would have the first DTSTART run on as part of the
        // description, leaving an event with a single start, which is a different case.
        if (std::string(cases[i].name) == "a lone carriage return") continue;
        // The copy must get the same answer from the scan as its CRLF original. It also keeps the
        // name, so the comparisons by name hold for both, and a failure message does not say which
        // of the two failed.
        cases.push_back({cases[i].name, withLf(cases[i].text), cases[i].told});
    }
    return cases;
}

Date utcDay(int year, int month, int day, double hours = 0) {
    return DayCalendar::utc().instantOf(CivilDay{year, month, day}, hours * 3600);
}

// Weeks starting every few hours from mid-February to the end of April, so
// that windows fall on every side of each event's edges.
std::vector<DateInterval> sweptWeeks(int hoursApart = 7) {
    std::vector<DateInterval> weeks;
    // Neither 7 nor the 29 used further down shares a factor with 24, so the starts drift through
    // every hour of the day: 0, 7, 14, 21, 4 and so on. The default gives 254 weeks over the 74
    // days, a step of 29 gives 62.
    for (Date start = utcDay(2026, 2, 15); start < utcDay(2026, 4, 30); start = start.adding(hoursApart * 3600.0))
        weeks.push_back({start, start.adding(7 * 86400)});
    return weeks;
}

}  // namespace

// The check runs one way only: a week the span rules out must parse to nothing, but a week it does
// not rule out may be empty as well. A span wider than needed therefore passes, as long as it
// spares something.
TEST(IcalEventBounds, AFileToldToLieElsewhereReadsAsNoEventsInTheWeek) {
    const std::vector<DateInterval> weeks = sweptWeeks();
    for (const BoundsCase& c : boundsCases()) {
        const ICalendarContents contents = icalendarContents(c.text);
        EXPECT_EQ(contents.eventBounds.has_value(), c.told) << c.name;
        if (!contents.eventBounds) continue;
        // Counts the weeks ruled out, since a span that never ruled one out would skip all the
        // checks below and pass unnoticed.
        std::size_t spared = 0;
        // The question whether a week lies outside is asked without a zone, so its answer has to
        // hold in all of them. These include the far ends, UTC+14 and UTC-11: a floating midnight
        // on 17 March is 16 March 10:00 UTC in the one and 17 March 11:00 UTC in the other.
        for (const char* zone : {"Europe/Berlin", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
            for (const DateInterval& week : weeks) {
                if (!icalEventsCertainlyOutside(*contents.eventBounds, week.start, week.end)) continue;
                ++spared;
                const EventReading reading{"cal", week, zone, {}, "file"};
                const auto parsed = readEventOccurrences(c.text, reading);
                ASSERT_TRUE(parsed.has_value()) << c.name;
                // The message calls front() on the list, which is fine because it is only built
                // when the check fails, and then the list has an event.
                EXPECT_TRUE(parsed->empty()) << c.name << " in " << zone << ", week from " << week.start.unixSeconds()
                                             << ": " << parsed->front().id;
            }
        }
        // Two of them cover every week swept.
        if (std::string(c.name) != "long, over every week" &&
            std::string(c.name) != "the same UID twice, either side") {
            EXPECT_GT(spared, 0u) << c.name;
        }
    }
}

TEST(IcalEventBounds, TheSpanReadIsTheEarliestStartAndTheLatestEnd) {
    const struct {
        const char* name;
        std::string text;
        // Seconds since 1970 in UTC, with dates and floating times counted as if they were UTC.
        // The dates lie right at the epoch so the sums can be read off: the day without an end
        // runs from 86400 to the next midnight, 172800.
        long long earliest, latest;
    } cases[] = {
        {"an hour", calendarOf(eventOf("a", "DTSTART:19700102T000000Z\r\nDTEND:19700102T010000Z\r\n")), 86400,
         86400 + 3600},
        {"a day without an end", calendarOf(eventOf("b", "DTSTART;VALUE=DATE:19700102\r\n")), 86400, 2 * 86400},
        {"a duration", calendarOf(eventOf("c", "DTSTART:19700101T000000\r\nDURATION:P1W2\r\n")), 0, 0},
        {"a duration with time", calendarOf(eventOf("d", "DTSTART:19700101T000000\r\nDURATION:+P1DT2H3M4S\r\n")), 0,
         86400 + 2 * 3600 + 3 * 60 + 4},
        {"two events",
         calendarOf(eventOf("e", "DTSTART:19700103T000000\r\n") + eventOf("f", "DTSTART:19700101T000000\r\n")), 0,
         2 * 86400},
    };
    for (const auto& c : cases) {
        const auto bounds = icalendarContents(c.text).eventBounds;
        // A latest end of 0 marks a row for which no span may be given, here the duration whose
        // last number has no unit. A row whose events really end at the epoch can't be written in
        // this table.
        if (c.latest == 0) {
            EXPECT_FALSE(bounds) << c.name;
            continue;
        }
        ASSERT_TRUE(bounds) << c.name;
        EXPECT_EQ(bounds->earliestStart, c.earliest) << c.name;
        EXPECT_EQ(bounds->latestEnd, c.latest) << c.name;
    }
}

// A folder of all the cases read as the store reads it, against the same
// files each with a block the scan does not know (so every file is parsed).
TEST(IcalEventBounds, AFolderReadsTheSameWithFilesSparedAsWithEveryFileParsed) {
    TemporaryFolder spared;
    TemporaryFolder parsed;
    const auto cases = boundsCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each text has the same relative path in both folders, so the two differ in nothing but
        // the added block.
        const std::string name = "cal/item-" + std::to_string(i) + ".ics";
        fs::create_directories(fs::path(spared.path()) / "cal");
        fs::create_directories(fs::path(parsed.path()) / "cal");
        writeText((fs::path(spared.path()) / name).string(), cases[i].text);
        std::string whole = cases[i].text;
        // The block goes inside the last calendar of the text. The bare event and the unclosed
        // calendar have no such line and stay as they are; the table already expects no span for
        // them.
        const std::size_t end = whole.rfind("END:VCALENDAR");
        if (end != std::string::npos) whole.insert(end, "BEGIN:X-UNREAD\r\nEND:X-UNREAD\r\n");
        if (end != std::string::npos) {
            // Makes sure the block does its work. If the scan still gave a span, both folders
            // would be read the same way and their agreement would prove nothing.
            EXPECT_FALSE(icalendarContents(whole).eventBounds) << cases[i].name;
        }
        writeText((fs::path(parsed.path()) / name).string(), whole);
    }
    const VdirFolder sparedFolder(spared.path());
    const VdirFolder parsedFolder(parsed.path());
    // One cache for each folder, kept for the whole sweep, so the later weeks also test reads that
    // meet files the cache has seen before.
    VdirEventCache sparedCache;
    VdirEventCache parsedCache;
    // Not shared: each folder's files are scanned as they are.
    sparedCache.useContentsShare(nullptr);
    parsedCache.useContentsShare(nullptr);
    std::size_t found = 0;
    for (const DateInterval& week : sweptWeeks(29)) {
        const auto fromSpared =
            readCalendarSnapshot(sparedFolder, week, {"cal"}, "Europe/Berlin", {}, CancellationToken(), &sparedCache);
        const auto fromParsed =
            readCalendarSnapshot(parsedFolder, week, {"cal"}, "Europe/Berlin", {}, CancellationToken(), &parsedCache);
        ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(fromSpared));
        ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(fromParsed));
        const auto& a = std::get<CalendarSnapshot>(fromSpared);
        const auto& b = std::get<CalendarSnapshot>(fromParsed);
        // Sorts a copy by id, so that the comparison is about which events were found and not
        // about the order the two reads list them in.
        const auto byID = [](const CalendarSnapshot& snapshot) {
            std::vector<CalendarEvent> events(snapshot.events.begin(), snapshot.events.end());
            std::sort(events.begin(), events.end(),
                      [](const CalendarEvent& x, const CalendarEvent& y) { return x.id < y.id; });
            return events;
        };
        // Sparing a file must not change the calendars listed either, even in a week where it adds
        // no events.
        EXPECT_EQ(a.calendars, b.calendars);
        EXPECT_EQ(byID(a), byID(b)) << "week from " << week.start.unixSeconds();
        found += a.events.size();
    }
    // Two reads that both found nothing would agree every week, so at least one event must have
    // turned up.
    EXPECT_GT(found, 0u);
}
