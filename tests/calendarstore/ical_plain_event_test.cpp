/*
 * Checks that the short reader for single-event iCalendar files finds the same occurrences as the
 * long way through libical. The long reading serves as the yardstick: no expected occurrences are
 * written down, only whether the short reader should answer at all. Texts come from a table of
 * client files, from a generator, and from respelled or randomly edited copies of both. They pass
 * through one helper, which reads each text over several intervals and zones and compares the
 * results. The last test does the same for a whole folder on disk. The choice between the two ways
 * is a setting outside these functions, so each comparison has to switch it before each reading.
 */
#include "calendardata/ical_plain_event.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <variant>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_unread_lines.h"
#include "calendarstore/vdir_calendar_store.h"
#include "ical_test_texts.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

using PlainEventShortcutsRestored = test::IcalShortcutsRestored;
// The zone texts have to stay above the table of cases. The table copies them while it is built at
// start-up, and objects of one source file are initialised in the order they are defined.
const std::string& plainBerlin = test::googleBerlinZone;

// Two pairs of rules: April and October up to 2006, March and November from 2007. The old pair
// must not be applied to later years. On 24 March 2026 summer time has been running since 8 March,
// so 09:00 is 13:00 UTC. By the old rule it would start only on 5 April, and the same 09:00 would
// be 14:00 UTC, which is exactly where the breakfast case in the table ends.
const std::string plainNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20060402T070000Z;BYMONTH=4;BYDAY=1SU\r\nDTSTART:19870405T020000\r\nTZNAME:EDT\r\n"
    "TZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\n"
    "RRULE:FREQ=YEARLY;UNTIL=20061029T060000Z;BYMONTH=10;BYDAY=-1SU\r\nDTSTART:19671029T020000\r\nTZNAME:EST\r\n"
    "TZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nDTSTART:20070311T020000\r\nTZNAME:EDT\r\nTZOFFSETTO:-0400\r\n"
    "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "DTSTART:20071104T020000\r\nTZNAME:EST\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Events refer to this block as "W. Europe Standard Time". The name after TZID= has to be the
// block's own, because a name without its block in the file is not read as plain.
const std::string& plainWestEurope = test::outlookWestEuropeZone;

// A zone no built-in one agrees with: its own rules read it.
const std::string plainOffice =
    "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0545\r\nTZOFFSETTO:+0545\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Glues the parts together without adding line ends. The zone must therefore be empty or end in a
// line end, and so must the event; otherwise BEGIN:VEVENT or END:VEVENT would run on from the last
// property.
std::string plainCalendar(const std::string& zone, const std::string& event) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + zone + "BEGIN:VEVENT\r\n" + event +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One file and what the short reader should make of it. A false flag does not mean the file is
// broken, only that the short reader must leave it alone in every sweep; the two ways of reading
// still have to agree on it.
struct PlainEventCase {
    std::string what;
    std::string text;
    bool plain;  // whether it is read without libical
};

// Neighbouring rows mark where plain ends: a link with a blank inside is plain, one with a blank
// before it is not; a quoted CN is plain, a quoted PARTSTAT is not. Every row is also respelled at
// random and written to disk by later tests, so a new row must hold up there too. A new plain row
// under 4000 bytes also joins the pool for random edits, which changes the files that test picks.
const std::vector<PlainEventCase> plainEventCases = {
    {"Google's meeting with its people, an alarm and a folded description",
     "BEGIN:VCALENDAR\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\n"
     "METHOD:PUBLISH\r\nX-WR-CALNAME:Work\r\nX-WR-TIMEZONE:Europe/Berlin\r\n" +
         plainBerlin +
         "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20260325T093000\r\nDTEND;TZID=Europe/Berlin:20260325T100000\r\n"
         "DTSTAMP:20260301T120000Z\r\nORGANIZER;CN=Boss:mailto:boss@example.org\r\nUID:abc123@google.com\r\n"
         "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;CN=Ann;X-NUM-GUESTS=0:mailto:ann@examp\r\n"
         " le.org\r\nATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;CN=me@example.o\r\n"
         " rg;X-NUM-GUESTS=0:mailto:me@example.org\r\nX-GOOGLE-CONFERENCE:https://meet.example.org/abc\r\n"
         "CREATED:20250101T000000Z\r\nDESCRIPTION:Join with Meet: https://meet.example.org/abc\\nOr dial in by phon\r\n"
         " e\\, then say hello\\; please\r\nLAST-MODIFIED:20260201T000000Z\r\nLOCATION:Room 4\r\nSEQUENCE:3\r\n"
         "STATUS:CONFIRMED\r\nSUMMARY:Planning\r\nTRANSP:OPAQUE\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
         "DESCRIPTION:This is an event reminder\r\nTRIGGER:-P0DT0H10M0S\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     true},
    {"Apple's all-day event with a structured location and a link", test::appleAllDayEvent, true},
    {"Outlook's, under a zone name only Windows knows, declined by the user",
     "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nPRODID:Microsoft Exchange Server 2010\r\nVERSION:2.0\r\n" + plainWestEurope +
         "BEGIN:VEVENT\r\nORGANIZER;CN=Carl:mailto:carl@example.org\r\n"
         "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED;RSVP=TRUE;CN=me@example.org:mailto:ME@example.org\r\n"
         "DESCRIPTION;LANGUAGE=en-US:Quarterly review\\n\r\nUID:040000008200E00074C5B7101A82E008\r\n"
         "SUMMARY;LANGUAGE=en-US:Review\r\nDTSTART;TZID=W. Europe Standard Time:20260326T150000\r\n"
         "DTEND;TZID=W. Europe Standard Time:20260326T160000\r\nCLASS:PUBLIC\r\nPRIORITY:5\r\n"
         "DTSTAMP:20260320T090000Z\r\nTRANSP:OPAQUE\r\nSTATUS:CONFIRMED\r\nSEQUENCE:0\r\nLOCATION;LANGUAGE=en-US:Teams\r\n"
         "X-MICROSOFT-CDO-APPT-SEQUENCE:0\r\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\nX-MICROSOFT-CDO-ALLDAYEVENT:FALSE\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
     true},
    {"Apple's zone with its history, ending in UTC",
     plainCalendar(plainNewYork,
                   "UID:ny-1\r\nDTSTART;TZID=America/New_York:20260324T090000\r\n"
                   "DTEND:20260324T140000Z\r\nSUMMARY:Breakfast\r\n"),
     true},
    {"a zone of the file's own, lasting by DURATION",
     plainCalendar(plainOffice,
                   "UID:office\r\nDTSTART;TZID=Office:20260325T100000\r\nDURATION:PT45M\r\n"
                   "SUMMARY:Office hours\r\n"),
     true},
    {"a moment in UTC without an end",
     plainCalendar("", "UID:instant\r\nDTSTART:20260323T000000Z\r\nSUMMARY:Deadline\r\n"), true},
    {"a date without an end lasts its day",
     plainCalendar("", "UID:day\r\nDTSTART;VALUE=DATE:20260322\r\nSUMMARY:Holiday\r\n"), true},
    {"a date lasting two days, and one lasting 36 hours",
     plainCalendar("", "UID:days\r\nDTSTART;VALUE=DATE:20260328\r\nDURATION:P2D\r\nSUMMARY:Trip\r\n"), true},
    {"36 hours of a date", plainCalendar("", "UID:hours\r\nDTSTART;VALUE=DATE:20260329\r\nDURATION:PT36H\r\n"), true},
    {"weeks", plainCalendar("", "UID:weeks\r\nDTSTART:20260301T100000Z\r\nDURATION:P4W\r\n"), true},
    {"a floating time lasting less than nothing",
     plainCalendar("", "UID:negative\r\nDTSTART:20260324T100000\r\nDURATION:-PT1H\r\n"), true},
    {"an end before the start",
     plainCalendar("", "UID:backwards\r\nDTSTART:20260324T100000\r\nDTEND:20260324T090000\r\n"), true},
    {"a floating start ending on a date",
     plainCalendar("", "UID:mixed\r\nDTSTART:20260324T100000\r\nDTEND;VALUE=DATE:20260326\r\n"), true},
    {"a date ending at a time",
     plainCalendar("", "UID:mixed2\r\nDTSTART;VALUE=DATE:20260324\r\nDTEND:20260326T100000Z\r\n"), true},
    {"cancelled, free, without a title",
     plainCalendar("",
                   "UID:cancelled\r\nDTSTART:20260324T100000Z\r\nDTEND:20260324T110000Z\r\nSTATUS:CANCELLED\r\n"
                   "TRANSP:TRANSPARENT\r\n"),
     true},
    {"a title of a space, a link that is no URL",
     plainCalendar("", "UID:badurl\r\nDTSTART:20260324T100000Z\r\nSUMMARY:\\n\r\nURL:http://exa mple.org/a b\r\n"),
     true},
    {"a text folded after a blank, and one before it",
     plainCalendar("", "UID:fold\r\nDTSTART:20260324T100000Z\r\nSUMMARY:two \r\n words\r\nLOCATION:a\r\n  b\r\n"),
     true},
    {"the link with a tab after it and the stray lines of a mangled file",
     "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+3778\r\n"
     "TZOFFSETTO:+0200\r\nDTSTART\xff\xff"
     "00329T020000\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;"
     "BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20260325T093000\r\n"
     "URL:https://example.org/x?y=1\t\nBEGIN:VALARM\r\n1025T030000\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     false},
    {"blanks around a link", plainCalendar("", "UID:b\r\nDTSTART:20260324T100000Z\r\nURL: https://example.org/\r\n"),
     false},
    {"blanks around a name",
     plainCalendar("", "UID:b\r\nDTSTART:20260324T100000Z\r\nATTENDEE;CN=Ann :mailto:a@x.org\r\n"), false},
    {"a keyword in quotes",
     plainCalendar("", "UID:q\r\nDTSTART:20260324T100000Z\r\nATTENDEE;PARTSTAT=\"DECLINED\":mailto:me@example.org\r\n"),
     false},
    {"a link of another scheme with a query",
     plainCalendar("", "UID:tel\r\nDTSTART:20260324T100000Z\r\nURL:tel:+49-30-123?x=1#y\r\n"), true},
    {"escapes and bare separators in texts",
     plainCalendar("",
                   "UID:esc\\,aped\\;uid\r\nDTSTART:20260324T100000Z\r\nSUMMARY:Lunch\\, then\\; talk \\\\ \\N done\r\n"
                   "LOCATION:a,b;c\r\nDESCRIPTION:one\\ntwo\\Nthree\\\\n\r\n"),
     true},
    {"texts beyond the limits",
     plainCalendar("", "UID:long\r\nDTSTART:20260324T100000Z\r\nLOCATION:" + std::string(5000, 'x') +
                           "\r\nDESCRIPTION:" + std::string(70000, 'y') + "\r\n"),
     true},
    {"letters of every width, folded inside a character",
     plainCalendar(plainBerlin,
                   "UID:caf\xc3\xa9\r\nDTSTART;TZID=Europe/Berlin:20260325T120000\r\n"
                   "DTEND;TZID=Europe/Berlin:20260325T130000\r\nSUMMARY:Caf\xc3\r\n \xa9 \xe2\x98\x95 "
                   "\xc3\x9c\x62\x65rraschung \xf0\x9f\x8e\x89\r\n"
                   "ATTENDEE;CN=\"Zo\xc3\xab, D.\";PARTSTAT=TENTATIVE:mailto:zoe@example.org\r\n"),
     true},
    {"names and parameters in any case",
     plainCalendar(plainBerlin,
                   "uid:lower\r\ndtstart;tzid=Europe/Berlin:20260325T120000\r\n"
                   "Dtend;Tzid=Europe/Berlin:20260325T130000\r\nsummary;language=de:klein\r\n"
                   "attendee;partstat=DECLINED;cn=Me:MAILTO:me@EXAMPLE.org\r\ntransp:TRANSPARENT\r\n"),
     true},
    {"a quoted zone name",
     plainCalendar(plainBerlin,
                   "UID:quoted\r\nDTSTART;TZID=\"Europe/Berlin\":20260325T120000\r\n"
                   "ORGANIZER;CN=\"Doe, John\";SENT-BY=\"mailto:a@example.org\":mailto:j@example.org\r\n"),
     true},
    {"the user answering twice, first yes then no",
     plainCalendar("",
                   "UID:twice\r\nDTSTART:20260324T100000Z\r\n"
                   "ATTENDEE;PARTSTAT=ACCEPTED;CN=Me:mailto:me@example.org\r\n"
                   "ATTENDEE;PARTSTAT=DECLINED;CN=Me again:mailto:me@example.org\r\n"
                   "ATTENDEE;PARTSTAT=DECLINED:mailto:other@example.org\r\nATTENDEE;CN=:mailto:x@example.org\r\n"),
     true},
    {"the user among many, declined past the names listed",
     plainCalendar("",
                   [] {
                       std::string people = "UID:crowd\r\nDTSTART:20260324T100000Z\r\nDTEND:20260324T110000Z\r\n";
                       // Runs from 0 to 148, so 149 other people come before the user, who is the
                       // 150th. The text grows past 4000 bytes this way, which keeps it out of the
                       // random edits.
                       for (int i = 0; i < 149; ++i)
                           people += "ATTENDEE;CN=P" + std::to_string(i) + ":mailto:p" + std::to_string(i) +
                                     "@example.org\r\n";
                       // The refusal stands in the very last line. A reader that stopped looking
                       // at attendees once it had enough names would miss it and differ from the
                       // long way.
                       return people + "ATTENDEE;CN=Me;PARTSTAT=DECLINED:mailto:me@example.org\r\n";
                   }()),
     true},
    {"quoted parameters holding separators, an alternative text, odd unread lines",
     plainCalendar("",
                   "UID:quotes\r\nDTSTART:20260324T100000Z\r\nDESCRIPTION;ALTREP=\"cid:part1@example.org\":Notes\r\n"
                   "ATTENDEE;CN=\"Ann: the boss; really\";X-P=\"a,b\":mailto:ann@example.org\r\n"
                   "DTSTAMP;X-ODD=\"unclosed:20260101T000000Z\r\nX-EMPTY:\r\nCREATED\r\n"),
     true},
    {"a zone block named UTC",
     plainCalendar("BEGIN:VTIMEZONE\r\nTZID:UTC\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                   "TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                   "UID:utc-block\r\nDTSTART;TZID=UTC:20260324T100000\r\nDTEND;TZID=UTC:20260324T110000\r\n"),
     true},
    {"a zone block whose rules step monthly",
     plainCalendar("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                   "RRULE:FREQ=MONTHLY\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                   "UID:monthly\r\nDTSTART;TZID=Europe/Berlin:20260324T100000\r\n"),
     true},
    {"a time the change to summer skips, and one the change back repeats",
     plainCalendar(plainBerlin,
                   "UID:gap\r\nDTSTART;TZID=Europe/Berlin:20260329T023000\r\n"
                   "DTEND;TZID=Europe/Berlin:20261025T023000\r\n"),
     true},
    {"floating, in line feeds alone",
     "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:lf\nDTSTART:20260324T080000\nDTEND:20260324T093000\nSUMMARY:Floating\n"
     "END:VEVENT\nEND:VCALENDAR\n",
     true},
    {"no line end after the last line",
     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260324T080000Z\r\nEND:VEVENT\r\nEND:VCALENDAR", true},
    {"no UID: the file's name stands in",
     plainCalendar(plainNewYork, "DTSTART;TZID=America/New_York:20260324T090000\r\nSUMMARY:Nameless\r\n"), true},
    {"a zone block after the event",
     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:after\r\nDTSTART;TZID=Europe/Berlin:20260325T120000\r\nEND:VEVENT\r\n" +
         plainBerlin + "END:VCALENDAR\r\n",
     true},
    // Left to libical.
    {"a repeating event",
     plainCalendar(plainBerlin, "UID:r\r\nDTSTART;TZID=Europe/Berlin:20260302T120000\r\nRRULE:FREQ=WEEKLY\r\n"), false},
    {"an extra date", plainCalendar("", "UID:r\r\nDTSTART:20260302T120000Z\r\nRDATE:20260325T120000Z\r\n"), false},
    {"an override alone", plainCalendar("", "UID:o\r\nRECURRENCE-ID:20260324T100000Z\r\nDTSTART:20260324T120000Z\r\n"),
     false},
    {"two events",
     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
     "DTSTART:20260325T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     false},
    {"a to-do beside it",
     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:b\r\n"
     "END:VTODO\r\nEND:VCALENDAR\r\n",
     false},
    {"a zone block without rules",
     plainCalendar("BEGIN:VTIMEZONE\r\nTZID:Empty\r\nEND:VTIMEZONE\r\n",
                   "UID:z\r\nDTSTART;TZID=Empty:20260324T100000\r\n"),
     false},
    {"a zone the file does not carry", plainCalendar("", "UID:z\r\nDTSTART;TZID=Europe/Paris:20260324T100000\r\n"),
     false},
    {"a zone named otherwise than its block",
     plainCalendar(plainBerlin, "UID:z\r\nDTSTART;TZID=Europe/Berli:20260324T100000\r\n"), false},
    {"an escape libical reads its own way", plainCalendar("", "UID:t\r\nDTSTART:20260324T100000Z\r\nSUMMARY:a\\tb\r\n"),
     false},
    {"a date without its type", plainCalendar("", "UID:d\r\nDTSTART:20260324\r\n"), false},
    {"a day that does not exist", plainCalendar("", "UID:d\r\nDTSTART;VALUE=DATE:20260230\r\n"), false},
    {"a property no reader knows", plainCalendar("", "UID:u\r\nDTSTART:20260324T100000Z\r\nSOMETHING-NEW:x\r\n"),
     false},
    {"a second title", plainCalendar("", "UID:u\r\nDTSTART:20260324T100000Z\r\nSUMMARY:a\r\nSUMMARY:b\r\n"), false},
    {"a status of another kind", plainCalendar("", "UID:u\r\nDTSTART:20260324T100000Z\r\nSTATUS:cancelled\r\n"), false},
    {"an end and a duration",
     plainCalendar("", "UID:u\r\nDTSTART:20260324T100000Z\r\nDTEND:20260324T110000Z\r\nDURATION:PT1H\r\n"), false},
    {"BEGIN in lower case",
     "begin:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false},
    {"a bare event", "BEGIN:VEVENT\r\nUID:bare\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\n", false},
    {"bytes that are not UTF-8", plainCalendar("", "UID:u\r\nDTSTART:20260324T100000Z\r\nSUMMARY:\xff\xfe\r\n"), false},
    {"a NUL byte",
     std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u") + '\0' +
         "x\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     false},
    {"a lone carriage return",
     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\rx\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
     false},
    {"a blank line",
     "BEGIN:VCALENDAR\r\n\r\nBEGIN:VEVENT\r\nDTSTART:20260324T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false},
};

// A stretch of time and the zone it is looked at from. Both matter, since floating times and bare
// dates carry no zone of their own: a floating 10:00 on 24 March is 04:30 UTC when read in
// Asia/Kolkata, but 14:00 UTC in America/New_York.
struct PlainEventSweep {
    DateInterval interval;
    std::string zone;
};

// A week, a year, fourteen hours and a single day, so that the same event may lie inside one
// interval, outside another and across the edge of a third. The year takes in both clock changes
// of New York and of Berlin, and the week holds Berlin's change on 29 March.
std::vector<PlainEventSweep> plainEventSweeps() {
    // The bounds are midnights in UTC, not in the zone of the sweep, so they cut through local
    // days. The week for Berlin starts at 01:00 local time on 23 March, and an all-day event on
    // the 22nd has ended an hour before it. The deadline case at 20260323T000000Z falls exactly on
    // that bound.
    const DayCalendar utc = DayCalendar::utc();
    const auto day = [&](int y, int m, int d) { return utc.startOfDay(CivilDay{y, m, d}); };
    // The third interval starts at 10:00 UTC, which is 15:30 in Kolkata. The last runs from 13:00
    // on 25 March to 13:00 on the 26th in Auckland, thirteen hours ahead, and so touches two local
    // dates.
    return {{{day(2026, 3, 23), day(2026, 3, 30)}, "Europe/Berlin"},
            {{day(2025, 12, 1), day(2026, 12, 1)}, "America/New_York"},
            {{day(2026, 3, 24).adding(10 * 3600), day(2026, 3, 25)}, "Asia/Kolkata"},
            {{day(2026, 3, 25), day(2026, 3, 26)}, "Pacific/Auckland"}};
}

EventReading plainEventReading(const PlainEventSweep& sweep) {
    return EventReading{"cal", sweep.interval, sweep.zone, {"me@example.org", "Second@Example.org"}, "from-name"};
}

// The events libical reads from the file, the short way and the long way
// (which must agree); and whether the plain reader answered.
bool expectPlainEventAgrees(const std::string& file, const std::string& what = {}) {
    // Made before the first switch, so that its lifetime spans the whole loop. The loop itself
    // ends with the shortcuts on, whatever they were before.
    PlainEventShortcutsRestored restored;
    // Turns true as soon as one sweep gets an answer and stays so. A false result therefore says
    // that the short reader declined in all four sweeps.
    bool answered = false;
    for (const PlainEventSweep& sweep : plainEventSweeps()) {
        const EventReading reading = plainEventReading(sweep);
        // The yardstick is read afresh for each sweep, with the shortcuts off. Were they left on
        // from the sweep before, the short way would be compared with itself and a mistake in it
        // would go unseen.
        setIcalShortcuts(false);
        const auto asWritten = readEventOccurrences(file, reading);
        setIcalShortcuts(true);
        EXPECT_EQ(readEventOccurrences(file, reading), asWritten) << what << "\n" << file;
        // Called directly as well, because the occurrences alone do not tell which way produced
        // them. Declining is no failure here; it shows only in the returned value, which the
        // callers check or count. An answer, however, has to match in full.
        if (const auto plain = readPlainEvent(file, reading)) {
            answered = true;
            EXPECT_EQ(plain, asWritten) << what << "\n" << file;
        }
    }
    return answered;
}

// The same file written another way: names in lower case, lines folded at
// random places, line feeds alone, unread lines put in.
std::string plainEventVariant(const std::string& file, std::mt19937& random) {
    // The pieces still carry their line ends, which is why they can be joined again below with
    // nothing between them, and why the edits have to keep clear of the last bytes.
    const std::vector<std::string> lines = test::icalPhysicalLines(file);
    // Drawn once for the whole file, so a variant shows one kind of change only. Whether a line is
    // touched is drawn line by line, except for kind 2, which changes all of them.
    const int kind = static_cast<int>(random() % 5);
    std::string made;
    for (std::string line : lines) {
        // A line starting with a blank or a tab carries on the one before it. It has no name to
        // respell, and a line put in ahead of it would take over the rest of the folded value.
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // Recognises the capital spelling only, by looking at the very start of the line. Such
        // lines keep their case because a lower-case begin is not plain, and the respelled file
        // would then hardly try the short reader.
        const bool blockLine = line.rfind("BEGIN:", 0) == 0 || line.rfind("END:", 0) == 0;
        if (kind == 0 && !continuation && !blockLine && random() % 2) {
            // Stops at the first colon, so values keep their case but parameters do not.
            // TZID=Europe/Berlin may become TZID=europe/Berlin while the block's own TZID line
            // keeps its value. The result need not be plain any more, but both ways must still
            // agree on it.
            for (std::size_t i = 0; i < line.size() && line[i] != ':'; ++i)
                if (line[i] >= 'A' && line[i] <= 'Z' && random() % 2) line[i] = static_cast<char>(line[i] - 'A' + 'a');
        } else if (kind == 1 && line.size() > 4 && random() % 2) {
            // With a CRLF at the end this gives 1 up to the last but one byte of content, so
            // neither part is empty and the line end is not split. "UID:a" with its CRLF has 7
            // bytes and folds after byte 1 to 4. The fold counts bytes, so it may fall inside an
            // escape or a UTF-8 character.
            const std::size_t fold = 1 + random() % (line.size() - 3);
            line = line.substr(0, fold) + "\r\n" + (random() % 2 ? " " : "\t") + line.substr(fold);
        } else if (kind == 2) {
            // The length is checked first because the subtraction is unsigned and would wrap on a
            // piece of one byte, such as a lone line feed.
            if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
        } else if (kind == 3 && !continuation && random() % 3 == 0) {
            // Goes in ahead of the current line, which may also be inside a zone block or an
            // alarm, or before BEGIN:VCALENDAR. The quoted colon in X-P shows up a reader that
            // takes the first colon for the start of the value.
            made += random() % 2 ? "X-ADDED;X-P=\"q:r\":v\r\n" : "DTSTAMP:20260101T000000Z\r\n";
        } else if (kind == 4 && !blockLine && line.find(':') != std::string::npos && random() % 3 == 0) {
            // Blanks around a value or a parameter's.
            const std::size_t at = random() % 2 ? line.find(':') + 1 : line.find_last_not_of("\r\n") + 1;
            // The blank goes either right after the first colon or behind the last byte before the
            // line end. The branch requires a colon, so the search for that last byte always finds
            // one.
            line.insert(at, random() % 2 ? " " : "\t");
        }
        made += line;
    }
    return made;
}

// An event put together from the pieces clients write.
std::string generatedPlainEvent(std::mt19937& random) {
    // Takes exactly one draw per call. An empty string among the choices leaves the property out.
    const auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[random() % choices.size()]);
    };
    // Pairs a block with the name events use for it. The two must belong together, or every zoned
    // event made from the pair would be left to libical.
    struct Zone {
        const std::string* block;
        std::string tzid;
    };
    const Zone zones[] = {{&plainBerlin, "Europe/Berlin"},
                          {&plainNewYork, "America/New_York"},
                          {&plainWestEurope, "W. Europe Standard Time"},
                          {&plainOffice, "Office"}};
    const Zone& zone = zones[random() % 4];
    const int kind = static_cast<int>(random() % 5);  // zoned, UTC, floating, date, zoned start and UTC end
    // 20 to 31, so the number has two digits and can be appended to 202603 as it is. The range
    // begins before the week swept for Berlin and runs past its end, so some events fall outside
    // it.
    const int day = 20 + static_cast<int>(random() % 12);
    const std::string date = "202603" + std::to_string(day);
    // Pads the hour to two digits and draws the minutes and seconds: hour 5 on the 24th can give
    // 20260324T051530. Start and end draw separately, so an end one hour later lies between 30 and
    // 90 minutes after the start when both use the same clock.
    const auto time = [&](int hour) {
        return date + "T" + (hour < 10 ? "0" : "") + std::to_string(hour) + pick({"0000", "3000", "1530"});
    };
    // 0 to 22, so that the hour after it is at most 23 and the end stays on the same date.
    const int hour = static_cast<int>(random() % 23);
    std::string event = "UID:gen-" + std::to_string(random() % 1000) + "\r\n";
    const std::string tz = ";TZID=" + zone.tzid + ":";
    switch (kind) {
    case 0: event += "DTSTART" + tz + time(hour) + "\r\n"; break;
    case 1: event += "DTSTART:" + time(hour) + "Z\r\n"; break;
    case 2: event += "DTSTART:" + time(hour) + "\r\n"; break;
    case 3: event += "DTSTART;VALUE=DATE:" + date + "\r\n"; break;
    default: event += "DTSTART" + tz + time(hour) + "\r\n";
    }
    // An end, a duration or neither, but not both, since that combination is not plain. A date may
    // end on its own day or up to two days later; from the 31st this can give 20260333, which is
    // no date, and the readers must agree on that as well. With a zoned start and an end in UTC
    // the order can turn round: 09:00 in New York is 13:00 UTC, yet the end is written as 10:00
    // UTC or shortly after.
    switch (random() % 3) {
    case 0:
        if (kind == 3)
            event += "DTEND;VALUE=DATE:202603" + std::to_string(day + static_cast<int>(random() % 3)) + "\r\n";
        else if (kind == 1 || kind == 4) event += "DTEND:" + time(hour + 1) + "Z\r\n";
        else if (kind == 2) event += "DTEND:" + time(hour + 1) + "\r\n";
        else event += "DTEND" + tz + time(std::min(hour + 1, 23)) + "\r\n";
        break;
    case 1: event += "DURATION:" + pick({"PT1H", "PT30M", "P1D", "PT0S", "P1DT2H3M4S", "-PT5M", "P1W"}) + "\r\n"; break;
    default: break;
    }
    event += pick({"", "SUMMARY:Stand-up\r\n", "SUMMARY:Caf\xc3\xa9 \\, tea\\; more\\\\\r\n", "SUMMARY:\r\n",
                   "SUMMARY;LANGUAGE=en:Review\r\n"});
    event += pick({"", "LOCATION:Room 4\r\n", "LOCATION:Hall A\\nMain St 1\r\n"});
    event += pick({"", "DESCRIPTION:Join: https://meet.example.org/x\\n\\nBring notes\r\n",
                   "DESCRIPTION:line one\r\n  and folded\r\n"});
    event += pick({"", "STATUS:CONFIRMED\r\n", "STATUS:CANCELLED\r\n", "STATUS:TENTATIVE\r\n"});
    event += pick({"", "TRANSP:OPAQUE\r\n", "TRANSP:TRANSPARENT\r\n"});
    event += pick({"", "URL:https://example.org/a?b=c\r\n", "URL;VALUE=URI:mailto:x@example.org\r\n",
                   "URL:https://exa mple.org\r\n", "URL:://\r\n"});
    event += pick({"", "ORGANIZER;CN=Boss:mailto:boss@example.org\r\n", "ORGANIZER:mailto:boss@example.org\r\n"});
    // Up to three lines, drawn independently, so the user may appear more than once with different
    // answers, or under both addresses.
    const int attendees = static_cast<int>(random() % 4);
    for (int i = 0; i < attendees; ++i)
        event += pick({"ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann@example.org\r\n",
                       "ATTENDEE;PARTSTAT=DECLINED;CN=Me:mailto:me@example.org\r\n",
                       "ATTENDEE;PARTSTAT=DECLINED:MAILTO:second@example.org\r\n",
                       "ATTENDEE;ROLE=OPT-PARTICIPANT;PARTSTAT=TENTATIVE:mailto:me@example.org\r\n",
                       "ATTENDEE;CUTYPE=ROOM;CN=\"Room, big\":mailto:room@example.org\r\n"});
    event += pick({"", "DTSTAMP:20260101T000000Z\r\nSEQUENCE:1\r\n",
                   "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"});
    // Zoned starts cannot do without their block. The other kinds get one about half the time,
    // which makes the short reader pass over a zone that the event does not use.
    const bool withZone = kind == 0 || kind == 4 || random() % 2;
    return plainCalendar(withZone ? *zone.block : "", event);
}

}  // namespace

// The flag is compared both ways: a row marked false fails as soon as the short reader answers it,
// even if correctly. Teaching that reader a new form therefore means changing the flag of its row
// here.
TEST(IcalPlainEvent, ClientFilesReadAsLibicalReadsThem) {
    for (const PlainEventCase& c : plainEventCases)
        EXPECT_EQ(expectPlainEventAgrees(c.text, c.what), c.plain) << c.what;
}

TEST(IcalPlainEvent, GeneratedEventsAndOtherSpellingsReadAsLibicalReadsThem) {
    // The engine gives the same numbers for a seed with every standard library, and the helpers
    // take remainders rather than distributions, whose results may differ. An extra draw anywhere
    // shifts all that follow, and with them the count below.
    std::mt19937 random(541);
    std::size_t answered = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string file = generatedPlainEvent(random);
        // Only the file as generated is counted. Its variant must agree too, but may have stopped
        // being plain.
        if (expectPlainEventAgrees(file)) ++answered;
        expectPlainEventAgrees(plainEventVariant(file, random));
    }
    // Without this floor the test would still pass if the short reader declined everything, for
    // then there would be nothing left to compare.
    EXPECT_GT(answered, 300u);  // the generated ones are nearly all plain
    // Each row gets one random kind of change per round, so about four variants of each of the
    // five kinds over the twenty rounds. Rows that are not plain are included.
    for (int round = 0; round < 20; ++round)
        for (const PlainEventCase& c : plainEventCases)
            expectPlainEventAgrees(plainEventVariant(c.text, random), c.what);
}

TEST(IcalPlainEvent, FilesEditedAtRandomReadAsLibicalReadsThem) {
    std::mt19937 random(5454);
    // Besides a few letters and digits these are the characters that carry meaning in the format:
    // separators, quotes, the backslash, blanks, line ends, and letters used in times and
    // durations. Edits with them are likelier to change the structure than to alter some word in a
    // title.
    const std::string alphabet = "AZaz09:;,\\\"= \t\r\n-TVXPDHMSW^";
    std::vector<std::string> plainFiles;
    // The size limit drops the row with the 70000-letter description and the one with 150
    // attendees. A file is read up to twelve times, three for each of four sweeps, and there are
    // 4000 rounds.
    for (const PlainEventCase& c : plainEventCases)
        if (c.plain && c.text.size() < 4000) plainFiles.push_back(c.text);
    std::size_t answered = 0;
    // Odd rounds edit a row from the table, even ones a freshly generated event.
    for (int round = 0; round < 4000; ++round) {
        const std::string file = test::icalRandomlyEdited(
            round % 2 ? plainFiles[random() % plainFiles.size()] : generatedPlainEvent(random), random, alphabet);
        if (expectPlainEventAgrees(file)) ++answered;
    }
    EXPECT_GT(answered, 400u);  // many an edit leaves the file plain, or plain another way
}

TEST(IcalPlainEvent, AFolderReadsTheSameEitherWay) {
    PlainEventShortcutsRestored restored;
    // The process number keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("perchlight-plain-event-" + std::to_string(::getpid()));
    fs::create_directories(root / "account" / "work");
    // Plain and other rows lie side by side, so one snapshot mixes both ways of reading. Each
    // stream is a temporary that closes at the end of its statement, so the contents are written
    // out before the folder is read.
    for (std::size_t i = 0; i < plainEventCases.size(); ++i)
        std::ofstream(root / "account" / "work" / ("e" + std::to_string(i) + ".ics"), std::ios::binary)
            << plainEventCases[i].text;
    const VdirFolder folder(root.string());
    for (const PlainEventSweep& sweep : plainEventSweeps()) {
        // Reads the folder anew at each call. The setting is not an argument, so the calls below
        // differ only in what was switched just before them.
        const auto read = [&] {
            return readCalendarSnapshot(folder, sweep.interval, {"account/work"}, sweep.zone, {"me@example.org"}, {});
        };
        setIcalShortcuts(false);
        const auto asWritten = read();
        setIcalShortcuts(true);
        const auto shortWay = read();
        // Stops the test here if no snapshot came back, since std::get further down would throw.
        // It also matters for the comparison: two readings that failed alike could compare equal.
        ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(asWritten));
        EXPECT_EQ(shortWay, asWritten);
        // Only the year is long enough to expect many events from the table. The floor shows that
        // the equality above was not one between two nearly empty lists.
        if (sweep.zone == "America/New_York") {
            EXPECT_GT(std::get<CalendarSnapshot>(asWritten).events.size(), 20u);
        }
    }
    fs::remove_all(root);
}
