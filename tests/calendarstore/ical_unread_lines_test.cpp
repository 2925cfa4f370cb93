#include "calendardata/ical_unread_lines.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <random>
#include <variant>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_plain_todo.h"
#include "calendardata/ical_todos.h"
#include "calendarstore/vdir_calendar_store.h"
#include "calendarstore/vdir_reminders_store.h"
#include "ical_test_texts.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

using test::IcalShortcutsRestored;
const std::string& berlinZone = test::googleBerlinZone;
const std::string& outlookZone = test::outlookWestEuropeZone;

// A zone only this file knows, with an X- line the zone's reader may use.
const std::string officeZone =
    "BEGIN:VTIMEZONE\r\nTZID:Office\r\nX-LIC-LOCATION:Asia/Kolkata\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Files as clients write them, with what each reader reads and what it does not.
const std::vector<std::string> eventFiles = {
    // A synced account's weekly meeting with an alarm, a moved and a left-out week.
    "BEGIN:VCALENDAR\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\n"
    "METHOD:PUBLISH\r\nX-WR-CALNAME:Work\r\nX-WR-TIMEZONE:Europe/Berlin\r\n" +
        berlinZone +
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20260105T093000\r\nDTEND;TZID=Europe/Berlin:20260105T100000\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE;TZID=Europe/Berlin:20260330T093000\r\nDTSTAMP:20260301T120000Z\r\n"
        "ORGANIZER;CN=Boss:mailto:boss@example.org\r\nUID:standup@google.com\r\n"
        "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;CN=Ann;X-NUM-GUESTS=0:mailto:ann@example.org\r\n"
        "ATTENDEE;PARTSTAT=NEEDS-ACTION;CN=Me:mailto:me@example.org\r\nX-GOOGLE-CONFERENCE:https://meet.example.org/abc\r\n"
        "CREATED:20250101T000000Z\r\nDESCRIPTION:Join with Meet: https://meet.example.org/abc\\nOr dial in by phone\r\n"
        "  and say hello to everyone who is there\r\nLAST-MODIFIED:20260201T000000Z\r\nLOCATION:Room 4\r\nSEQUENCE:3\r\n"
        "STATUS:CONFIRMED\r\nSUMMARY:Stand-up\r\nTRANSP:OPAQUE\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
        "DESCRIPTION:Reminder\r\nTRIGGER:-P0DT0H10M0S\r\nX-WR-ALARMUID:1\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20260324T140000\r\nDTEND;TZID=Europe/Berlin:20260324T143000\r\n"
        "DTSTAMP:20260301T120000Z\r\nUID:standup@google.com\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260323T093000\r\n"
        "CREATED:20250101T000000Z\r\nLAST-MODIFIED:20260201T000000Z\r\nSEQUENCE:4\r\nSTATUS:CONFIRMED\r\n"
        "SUMMARY:Stand-up (moved)\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    // Apple's all-day event with a structured location, a link and its own kinds of lines.
    test::appleAllDayEvent,
    // Outlook's, under a zone name only Windows knows, declined by the user.
    "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nPRODID:Microsoft Exchange Server 2010\r\nVERSION:2.0\r\n" + outlookZone +
        "BEGIN:VEVENT\r\nORGANIZER;CN=Carl:mailto:carl@example.org\r\n"
        "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED;RSVP=TRUE;CN=me@example.org:mailto:ME@example.org\r\n"
        "DESCRIPTION;LANGUAGE=en-US:Quarterly review\\n\r\nUID:040000008200E00074C5B7101A82E008\r\n"
        "SUMMARY;LANGUAGE=en-US:Review\r\nDTSTART;TZID=W. Europe Standard Time:20260326T150000\r\n"
        "DTEND;TZID=W. Europe Standard Time:20260326T160000\r\nCLASS:PUBLIC\r\nPRIORITY:5\r\n"
        "DTSTAMP:20260320T090000Z\r\nTRANSP:OPAQUE\r\nSTATUS:CONFIRMED\r\nSEQUENCE:0\r\nLOCATION;LANGUAGE=en-US:Teams\r\n"
        "X-MICROSOFT-CDO-APPT-SEQUENCE:0\r\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\nX-MICROSOFT-CDO-INTENDEDSTATUS:BUSY\r\n"
        "X-MICROSOFT-CDO-ALLDAYEVENT:FALSE\r\nX-MICROSOFT-DONOTFORWARDMEETING:FALSE\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    // A bare event with line feeds only, names in lower case, a folded stamp
    // and lines whose names only start like an unread one.
    "BEGIN:VEVENT\nuid:bare\ndtstamp:20260101T000000Z\ndtstart:20260324T080000\nduration:PT90M\n"
    "summary:Floating\nx-custom;x-param=\"a:b\":value\ndtstampx:kept\nDTSTAMP\n :20260101T000000Z\n"
    "X-:empty name\nEND:VEVENT\n",
    // A zone of the file's own, with X- lines in its block, beside odd lines:
    // a stamp that does not parse, an unknown property, the same UID twice.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//odd//EN\r\n" + officeZone +
        "BEGIN:VEVENT\r\nUID:twice\r\nDTSTAMP:not a time\r\nDTSTART;TZID=Office:20260323T100000\r\n"
        "DTEND;TZID=Office:20260323T110000\r\nSUMMARY:First\r\nSOMETHING-NEW:kept\r\nCREATED\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:twice\r\nDTSTAMP;VALUE=DATE:20260101\r\nDTSTART;TZID=Office:20260325T100000\r\n"
        "RDATE;TZID=Office:20260327T100000\r\nSUMMARY:Second\r\nLAST-MODIFIED:20260101T000000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n",
    // BEGIN and END lines that do not pair up: what follows stays as written.
    "BEGIN:VCALENDAR\r\nPRODID:-//broken//EN\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART:20260324T100000Z\r\nSUMMARY:A\r\nEND:VTODO\r\nDTSTAMP:20260101T000000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260325T100000Z\r\nCREATED:20260101T000000Z\r\nSUMMARY:B\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n",
};

const std::vector<std::string> todoFiles = {
    // todoman's: LAST-MODIFIED is the modification date.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//todoman//EN\r\nBEGIN:VTODO\r\nUID:tm-1\r\nDTSTAMP:20260101T000000Z\r\n"
    "CREATED:20251201T080000Z\r\nLAST-MODIFIED:20260102T090000Z\r\nSUMMARY:Buy milk\r\nDUE;VALUE=DATE:20260325\r\n"
    "STATUS:NEEDS-ACTION\r\nDESCRIPTION:Two litres\r\nPRIORITY:1\r\nPERCENT-COMPLETE:0\r\nLOCATION:Shop\r\n"
    "END:VTODO\r\nEND:VCALENDAR\r\n",
    // Apple's, with a zoned due, an alarm and its sort order.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Apple Inc.//iOS 17//EN\r\nCALSCALE:GREGORIAN\r\n" + berlinZone +
        "BEGIN:VTODO\r\nCOMPLETED:20260320T100000Z\r\nCREATED:20260301T100000Z\r\nDTSTAMP:20260320T100000Z\r\n"
        "DTSTART;TZID=Europe/Berlin:20260319T090000\r\nDUE;TZID=Europe/Berlin:20260319T090000\r\n"
        "LAST-MODIFIED:20260320T100000Z\r\nPERCENT-COMPLETE:100\r\nSEQUENCE:2\r\nSTATUS:COMPLETED\r\n"
        "SUMMARY:Call the bank\r\nUID:A1B2\r\nX-APPLE-SORT-ORDER:12345\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
        "DESCRIPTION:Reminder\r\nTRIGGER;VALUE=DATE-TIME:20260319T080000Z\r\nUID:alarm-1\r\nEND:VALARM\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n",
    // A stamp alone tells when it changed; one LAST-MODIFIED that does not parse.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VTODO\r\nUID:stamp\r\nDTSTAMP:20260105T000000Z\r\n"
    "SUMMARY:Stamp only\r\nX-OC-HIDESUBTASKS:0\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:bad-modified\r\nLAST-MODIFIED:yesterday\r\n"
    "DTSTAMP:20260106T000000Z\r\nSUMMARY:Bad date\r\nRELATED-TO;RELTYPE=PARENT:tm-1\r\nCATEGORIES:Home\r\n"
    "CLASS:PRIVATE\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    // Plain ones, read without libical: each kind of due, status and date.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:todo-1\r\n"
    "DTSTAMP:20260201T100000Z\r\nSUMMARY:Task 1\r\nDUE;VALUE=DATE:20260303\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:todo-2\nSUMMARY:Floating \xc3\xa9t\xc3\xa9\nDUE:20260324T170000\nSTATUS:IN-PROCESS\n"
    "CREATED:20251231T235959Z\nX-LONG:folded\n over\nEND:VTODO\nEND:VCALENDAR\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:todo-3\r\nSUMMARY:Due at an instant\r\nDUE:20260329T013000Z\r\n"
    "STATUS:CANCELLED\r\nLAST-MODIFIED:20260228T120000Z\r\nDTSTAMP:20260301T000000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:No uid and done without a status\r\nCOMPLETED:20260102T030405Z\r\n"
    "END:VTODO\r\nEND:VCALENDAR\r\n",
    // Plain with the file's zone block: Google's, one with the TZID folded
    // inside its block's first observance, and India's without changes.
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + berlinZone +
        "BEGIN:VTODO\r\nUID:todo-4\r\nDTSTAMP:20260201T100000Z\r\nSUMMARY:Task 4\r\n"
        "DUE;TZID=Europe/Berlin:20260329T023000\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\n" + outlookZone +
        "BEGIN:VTODO\r\nUID:todo-5\r\nSUMMARY:Outlook's\r\n"
        "DUE;TZID=W. Europe Standard Time:20261025T023000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\n" + officeZone +
        "BEGIN:VTODO\nUID:todo-6\nSUMMARY:Office\nDUE;TZID=Office:20260324T170000\n"
        "X-LONG:folded\n over\nEND:VTODO\nEND:VCALENDAR\n",
    // Nearly plain: a day that does not exist, an escape, a second summary,
    // a date due without its type, a status in lower case, no line end.
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nDUE;VALUE=DATE:20260230\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:a\\, b\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nSUMMARY:b\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDUE:20260325\r\nSTATUS:completed\r\nEND:VTODO\r\nEND:VCALENDAR",
    // ...a due in a zone the file does not define, or in UTC as well, a
    // second block, a block after the to-do, a TZID folded or repeated.
    "BEGIN:VCALENDAR\r\n" + berlinZone +
        "BEGIN:VTODO\r\nUID:x\r\nDUE;TZID=Europe/Paris:20260324T170000\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\n" + berlinZone +
        "BEGIN:VTODO\r\nUID:x\r\nDUE;TZID=Europe/Berlin:20260324T170000Z\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\n" + berlinZone + officeZone +
        "BEGIN:VTODO\r\nUID:x\r\nDUE;TZID=Office:20260324T170000\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nDUE;TZID=Office:20260324T170000\r\nEND:VTODO\r\n" + officeZone +
        "END:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Off\r\n ice\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VTODO\r\nUID:x\r\n"
    "DUE;TZID=Office:20260324T170000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nTZID:Other\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VTODO\r\nUID:x\r\n"
    "DUE;TZID=Office:20260324T170000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
    // Neither: the file's own modification date; floating due; lower-case names.
    "begin:vcalendar\nversion:2.0\nbegin:vtodo\nuid:lower\nsummary:Floating due\ndue:20260324T170000\n"
    "url:https://example.org/\nx-thing:1\nend:vtodo\nend:vcalendar\n",
};

// A file made another way: names in lower case, lines folded at random
// places (names and keywords too), line feeds alone, X- lines put anywhere.
std::string variantOf(const std::string& file, std::mt19937& random) {
    const std::vector<std::string> lines = test::icalPhysicalLines(file);
    const int kind = static_cast<int>(random() % 4);
    std::string made;
    for (std::string line : lines) {
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (kind == 0 && !continuation && random() % 2) {
            for (std::size_t i = 0; i < line.size() && line[i] != ':' && line[i] != ';'; ++i)
                if (line[i] >= 'A' && line[i] <= 'Z') line[i] = static_cast<char>(line[i] - 'A' + 'a');
        } else if (kind == 1 && line.size() > 4 && random() % 2) {
            const std::size_t fold = 1 + random() % (line.size() - 3);
            line = line.substr(0, fold) + "\r\n" + (random() % 2 ? " " : "\t") + line.substr(fold);
        } else if (kind == 2) {
            if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
        } else if (kind == 3 && !continuation && random() % 3 == 0) {
            made += "X-ADDED-" + std::to_string(random() % 100) + ";X-P=\"q:r\":v\r\n";
        }
        made += line;
    }
    return made;
}

struct EventSweep {
    DateInterval interval;
    std::string zone;
};

std::vector<EventSweep> eventSweeps() {
    const DayCalendar utc = DayCalendar::utc();
    return {{{utc.startOfDay(CivilDay{2026, 3, 22}), utc.startOfDay(CivilDay{2026, 3, 30})}, "Europe/Berlin"},
            {{utc.startOfDay(CivilDay{2025, 12, 1}), utc.startOfDay(CivilDay{2026, 6, 1})}, "America/New_York"}};
}

void expectSameBothWays(const std::string& file) {
    IcalShortcutsRestored restored;
    for (const EventSweep& sweep : eventSweeps()) {
        const EventReading reading{"cal", sweep.interval, sweep.zone, {"me@example.org"}, "fallback"};
        setIcalShortcuts(false);
        const auto asWritten = readEventOccurrences(file, reading);
        setIcalShortcuts(true);
        EXPECT_EQ(readEventOccurrences(file, reading), asWritten) << file;
    }
    setIcalShortcuts(false);
    const auto todoAsWritten = parseTodo(file, "id", "list", "Europe/Berlin", Date::fromUnix(1.77e9));
    setIcalShortcuts(true);
    EXPECT_EQ(parseTodo(file, "id", "list", "Europe/Berlin", Date::fromUnix(1.77e9)), todoAsWritten) << file;
}

}  // namespace

TEST(IcalUnreadLines, CutsOnlyWhatNoReaderReadsDirectlyInTheCalendarOrItsComponent) {
    struct Case {
        std::string text;
        IcalReader reader;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20260101T000000Z\r\n"
         "SUMMARY:S\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         IcalReader::events,
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:S\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        // The to-do reader reads the stamp, and the event reader reads its description.
        {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDTSTAMP:20260101T000000Z\r\nDESCRIPTION:d\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         IcalReader::todos,
         "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDTSTAMP:20260101T000000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTAMP:1\r\nDESCRIPTION:d\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         IcalReader::events, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDESCRIPTION:d\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        // A folded line goes whole; names in any case; an X- name with parameters.
        {"BEGIN:VEVENT\nx-a;x-b=\"c:d\":e\n f\nDtStamp:1\nSUMMARY:s\n\tt\nEND:VEVENT\n", IcalReader::events,
         "BEGIN:VEVENT\nSUMMARY:s\n\tt\nEND:VEVENT\n"},
        // Zone blocks, alarms and the other kind's component keep every line.
        {"BEGIN:VCALENDAR\r\n" + officeZone +
             "BEGIN:VEVENT\r\nBEGIN:VALARM\r\nX-A:1\r\nEND:VALARM\r\nEND:VEVENT\r\n"
             "BEGIN:VTODO\r\nDTSTAMP:1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         IcalReader::events, std::nullopt},
        // A name folded before its end, and names that only begin like one cut, stay.
        {"BEGIN:VEVENT\r\nDTST\r\n AMP:1\r\nDTSTAMPS:1\r\nX:1\r\nVERSION\r\nEND:VEVENT\r\n", IcalReader::events,
         std::nullopt},
        // In doubt, nothing after the doubt is cut, or nothing at all.
        {"BEGIN:VEVENT\r\nDTSTAMP:1\r\nEND:VTODO\r\nDTSTAMP:2\r\nEND:VEVENT\r\n", IcalReader::events,
         "BEGIN:VEVENT\r\nEND:VTODO\r\nDTSTAMP:2\r\nEND:VEVENT\r\n"},
        {"BEGIN:VEVENT\r\nDTSTAMP:1\r\nBEGIN:VAL\r\n ARM\r\nDTSTAMP:2\r\n", IcalReader::events,
         "BEGIN:VEVENT\r\nBEGIN:VAL\r\n ARM\r\nDTSTAMP:2\r\n"},
        {"BEGIN:VEVENT\r\nDTSTAMP:1\r\nBEGIN: VALARM\r\nDTSTAMP:2\r\n", IcalReader::events,
         "BEGIN:VEVENT\r\nBEGIN: VALARM\r\nDTSTAMP:2\r\n"},
        {std::string("BEGIN:VEVENT\r\nDTSTAMP:1\r\nSUMMARY:a\0b\r\nEND:VEVENT\r\n", 40), IcalReader::events,
         std::nullopt},
        {"BEGIN:VEVENT\r\nDTSTAMP:1\rSUMMARY:a\r\nEND:VEVENT\r\n", IcalReader::events, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(icalWithoutUnreadLines(c.text, c.reader), c.expected) << c.text;
}

TEST(IcalUnreadLines, EventsAndToDosReadTheSameWithAndWithoutTheUnreadLines) {
    for (const std::string& file : eventFiles) {
        EXPECT_TRUE(icalWithoutUnreadLines(file, IcalReader::events)) << file;  // every one has lines to spare
        expectSameBothWays(file);
    }
    for (const std::string& file : todoFiles) expectSameBothWays(file);

    // The same files written other ways, many times over.
    std::mt19937 random(54);
    for (int round = 0; round < 40; ++round) {
        for (const std::string& file : eventFiles) expectSameBothWays(variantOf(file, random));
        for (const std::string& file : todoFiles) expectSameBothWays(variantOf(file, random));
    }
}

TEST(IcalPlainTodo, ReadsOnlyWhatIsCertainlyPlainAndReadsItAsLibicalDoes) {
    std::size_t plain = 0;
    for (const std::string& file : todoFiles) {
        const auto read = readPlainTodo(file, "id", "list", "Europe/Berlin", Date::fromUnix(1.77e9));
        if (!read) continue;
        ++plain;
        IcalShortcutsRestored restored;
        setIcalShortcuts(false);
        EXPECT_EQ(read, parseTodo(file, "id", "list", "Europe/Berlin", Date::fromUnix(1.77e9))) << file;
    }
    EXPECT_EQ(plain, 9u);  // todoman's, the stamp-only one, the four plain ones and the three zoned ones

    // Every plain line in turn made a little less plain, or plainer.
    // The plain files, each edited at random places.
    std::mt19937 random(7);
    const std::string alphabet = "AZaz09:;,\\\"= \t\r\n-TVX";
    for (int round = 0; round < 3000; ++round) {
        const std::string file = test::icalRandomlyEdited(todoFiles[4 + round % 7], random, alphabet);
        expectSameBothWays(file);
    }
}

TEST(IcalUnreadLines, AFolderReadsTheSameWithAndWithoutTheUnreadLines) {
    IcalShortcutsRestored restored;
    const fs::path root = fs::temp_directory_path() / ("perchlight-unread-lines-" + std::to_string(::getpid()));
    fs::create_directories(root / "account" / "work");
    fs::create_directories(root / "account" / "tasks");
    for (std::size_t i = 0; i < eventFiles.size(); ++i)
        std::ofstream(root / "account" / "work" / ("e" + std::to_string(i) + ".ics"), std::ios::binary)
            << eventFiles[i];
    for (std::size_t i = 0; i < todoFiles.size(); ++i)
        std::ofstream(root / "account" / "tasks" / ("t" + std::to_string(i) + ".ics"), std::ios::binary)
            << todoFiles[i];
    const VdirFolder folder(root.string());
    const EventSweep sweep = eventSweeps()[1];
    const auto read = [&] {
        auto events =
            readCalendarSnapshot(folder, sweep.interval, {"account/work"}, sweep.zone, {"me@example.org"}, {});
        auto reminders = readReminderSnapshot(folder, "Europe/Berlin", {});
        return std::make_pair(std::move(events), std::move(reminders));
    };
    setIcalShortcuts(false);
    const auto asWritten = read();
    setIcalShortcuts(true);
    const auto cut = read();
    fs::remove_all(root);
    ASSERT_TRUE(std::holds_alternative<CalendarSnapshot>(asWritten.first));
    ASSERT_TRUE(asWritten.second.ok());
    EXPECT_GT(std::get<CalendarSnapshot>(asWritten.first).events.size(), 10u);
    EXPECT_GE(asWritten.second.value().items.size(), 10u);
    EXPECT_EQ(cut.first, asWritten.first);
    EXPECT_EQ(cut.second.value(), asWritten.second.value());
}
