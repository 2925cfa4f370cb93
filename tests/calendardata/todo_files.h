#pragma once

// To-do files as other programs write them, each with something a
// re-serialising writer would lose, for the completion tests.
#include <algorithm>
#include <string>
#include <vector>

namespace todo_files {

struct TodoFile {
    std::string name;  // "<name>.ics"
    std::string summary;  // its first to-do's summary
    std::string text;
};

inline std::string crlf(const std::string& body) {
    std::string out;
    for (char c : body) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string calendar(const std::string& inside) {
    return crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//example//EN\n" + inside + "END:VCALENDAR\n");
}

inline std::vector<TodoFile> realWorldTodos() {
    return {
        {"unknown.ics", "Unknown properties",
         calendar("BEGIN:VTODO\nUID:unknown\nDTSTAMP:20251201T080000Z\nSUMMARY:Unknown properties\n"
                  "STYLED-DESCRIPTION;VALUE=TEXT;FMTTYPE=text/html:<p>hi</p>\nFOO-BAR;FOO=1:baz\n"
                  "LOCATION:Desk \nATTENDEE;RSVP=TRUE;CN=Ann:mailto:ann@example.org\nGEO:52.52;13.4\n"
                  "CATEGORIES:work,home\n"
                  "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Near\nTRIGGER:-PT5M\nPROXIMITY:ARRIVE\nEND:VALARM\n"
                  "END:VTODO\n")},
        {"garbage.ics", "Unreadable values",
         calendar("BEGIN:VTODO\nUID:garbage\nDTSTAMP:20251201T080000Z\nSUMMARY:Unreadable values\n"
                  "DTSTART:garbage\nX-EMPTY:\nDESCRIPTION:\nPRIORITY:high\nEND:VTODO\n")},
        {"xrule.ics", "Rule with an X- part",
         calendar("BEGIN:VTODO\nUID:xrule\nDTSTAMP:20251201T080000Z\nSUMMARY:Rule with an X- part\n"
                  "DUE:20251215T090000Z\nRRULE:FREQ=DAILY;X-NAME=foo;INTERVAL=2\nSEQUENCE:3\nEND:VTODO\n")},
        {"folded.ics", "Grüße aus Köln",
         calendar("BEGIN:VTODO\nUID:folded\nDTSTAMP:20251201T080000Z\nSUMMARY:Grüße aus Köln\n"
                  "DESCRIPTION:Eine sehr lange Beschreibung mit Umlauten wie äöü und ß\\, die ge\n"
                  " faltet ist\\, weil sie länger ist als fünfundsiebzig Oktette in einer Zei\n"
                  "\tle.\nSTATUS:NEEDS-ACTION\nPERCENT-COMPLETE:30\nEND:VTODO\n")},
        {"lf.ics", "Line feeds only",
         "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//example//EN\nBEGIN:VTODO\nUID:lf\nSUMMARY:Line feeds only\n"
         "X-APPLE-SORT-ORDER:12\nEND:VTODO\nEND:VCALENDAR\n"},
        {"two.ics", "First of two",
         calendar("BEGIN:VTODO\nUID:first\nDTSTAMP:20251201T080000Z\nSUMMARY:First of two\nEND:VTODO\n"
                  "BEGIN:VTODO\nUID:second\nDTSTAMP:20251201T080000Z\nSUMMARY:Second of two\nEND:VTODO\n")},
        {"moved.ics", "Weekly with a moved one",
         calendar("BEGIN:VTODO\nUID:moved\nDTSTAMP:20251201T080000Z\nSUMMARY:Weekly with a moved one\n"
                  "DUE;VALUE=DATE:20251215\nRRULE:FREQ=WEEKLY\nEND:VTODO\n"
                  "BEGIN:VTODO\nUID:moved\nDTSTAMP:20251201T080000Z\nSUMMARY:Weekly with a moved one\n"
                  "RECURRENCE-ID;VALUE=DATE:20251222\nDUE;VALUE=DATE:20251223\nEND:VTODO\n")},
        {"khal.ics", "Written like khal",
         // python-icalendar's layout, as khal writes its files: parameters
         // first, a zone block of its own making.
         calendar("BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART;VALUE=DATE-TIME:20251026T020000\n"
                  "TZNAME:CET\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nBEGIN:DAYLIGHT\n"
                  "DTSTART;VALUE=DATE-TIME:20260329T030000\nTZNAME:CEST\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                  "END:DAYLIGHT\nEND:VTIMEZONE\nBEGIN:VTODO\nSUMMARY:Written like khal\n"
                  "DTSTART;TZID=Europe/Berlin;VALUE=DATE-TIME:20251215T090000\n"
                  "DUE;TZID=Europe/Berlin;VALUE=DATE-TIME:20251215T100000\n"
                  "DTSTAMP;VALUE=DATE-TIME:20251201T080000Z\nUID:khal@example\nRRULE:FREQ=WEEKLY;BYDAY=MO\n"
                  "END:VTODO\n")},
    };
}

// Holds a to-do but is no calendar: listed, never written.
inline const std::string wrappedTodo =
    crlf("BEGIN:X-WRAPPER\nBEGIN:VTODO\nUID:wrapped\nSUMMARY:Wrapped\nEND:VTODO\nEND:X-WRAPPER\n");

// The properties a completion sets or, for a recurring to-do, hands on.
inline bool isCompletionLine(const std::string& line) {
    for (const char* name :
         {"STATUS", "COMPLETED", "PERCENT-COMPLETE", "LAST-MODIFIED", "DTSTAMP", "SEQUENCE", "RRULE"}) {
        const std::string n(name);
        if (line.compare(0, n.size(), n) == 0 && line.size() > n.size() &&
            (line[n.size()] == ':' || line[n.size()] == ';'))
            return true;
    }
    return false;
}

// The physical lines of a text with their endings, completion lines left out.
inline std::vector<std::string> linesBesideCompletion(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        if (!isCompletionLine(line)) lines.push_back(std::move(line));
        start = end;
    }
    return lines;
}

// A to-do "Task" (UID t) with the given lines, in a calendar.
inline std::string seriesTodo(const std::string& lines) {
    return calendar("BEGIN:VTODO\nUID:t\nSUMMARY:Task\n" + lines + "END:VTODO\n");
}

struct SeriesCase {
    std::string what;
    std::string series;  // the master's lines after its summary, then any overrides
    std::vector<std::string> inNext;  // lines of the copy; none when the series has ended
    std::vector<std::string> notInNext;
    std::vector<std::string> inCompleted;
    std::vector<std::string> notInCompleted;
};

// Repeating to-dos whose next copy must be the rest of their series, and
// what the copy and the completed file hold (the lines: a file's own,
// between its summary and its END).
inline std::vector<SeriesCase> seriesCases() {
    const std::string london = "DTSTART;TZID=Europe/London:20261217T080000\nDUE;TZID=Europe/London:20261217T090000\n";
    const std::string weekly =
        "DUE;VALUE=DATE:20251215\nRRULE:FREQ=WEEKLY\nEND:VTODO\nBEGIN:VTODO\nUID:t\n"
        "SUMMARY:Weekly report (moved)\n";
    return {
        {"a count with an excluded date skips it and counts it used",
         london + "RRULE:FREQ=DAILY;COUNT=3\nEXDATE;TZID=Europe/London:20261218T080000\n",
         {"DTSTART;TZID=Europe/London:20261219T080000", "DUE;TZID=Europe/London:20261219T090000",
          "RRULE:FREQ=DAILY;COUNT=1", "EXDATE;TZID=Europe/London:20261218T080000"},
         {},
         {},
         {}},
        {"a count that the exclusion ends",
         london + "RRULE:FREQ=DAILY;COUNT=2\nEXDATE;TZID=Europe/London:20261218T080000\n",
         {},
         {},
         {"RRULE:FREQ=DAILY;COUNT=2"},
         {}},
        {"an until still ahead",
         "DUE;VALUE=DATE:20261217\nRRULE:FREQ=WEEKLY;UNTIL=20261231\n",
         {"DUE;VALUE=DATE:20261224", "RRULE:FREQ=WEEKLY;UNTIL=20261231"},
         {},
         {},
         {"RRULE"}},
        {"an until passed", "DUE;VALUE=DATE:20261217\nRRULE:FREQ=WEEKLY;UNTIL=20261223\n", {}, {}, {}, {}},
        {"no dates", "RRULE:FREQ=WEEKLY\n", {"RRULE:FREQ=WEEKLY"}, {"DUE", "DTSTART"}, {}, {"RRULE"}},
        {"no dates, one of two left", "RRULE:FREQ=WEEKLY;COUNT=2\n", {"RRULE:FREQ=WEEKLY;COUNT=1"}, {"DUE"}, {}, {}},
        {"no dates, the last one", "RRULE:FREQ=WEEKLY;COUNT=1\n", {}, {}, {}, {}},
        {"an override of a later occurrence goes with the series",
         weekly + "RECURRENCE-ID;VALUE=DATE:20251222\nDUE;VALUE=DATE:20251223\n",
         {"DUE;VALUE=DATE:20251222", "RECURRENCE-ID;VALUE=DATE:20251222", "SUMMARY:Weekly report (moved)",
          "DUE;VALUE=DATE:20251223"},
         {"UID:t\r"},
         {},
         {"RECURRENCE-ID", "(moved)"}},
        {"the override of the completed occurrence is completed",
         weekly + "RECURRENCE-ID;VALUE=DATE:20251215\nDUE;VALUE=DATE:20251216\n",
         {"DUE;VALUE=DATE:20251222"},
         {"RECURRENCE-ID", "(moved)"},
         {"RECURRENCE-ID;VALUE=DATE:20251215\nDUE;VALUE=DATE:20251216\nSTATUS:COMPLETED"},
         {}},
        {"an RDATE before the rule's next",
         "DTSTART;VALUE=DATE:20261214\nDUE;VALUE=DATE:20261214\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3\n"
         "RDATE;VALUE=DATE:20261201,20261216\n",
         // The copy starts on a date only an RDATE gives: it keeps it, and
         // the rule's two dates left become the UNTIL of the last.
         {"DTSTART;VALUE=DATE:20261216", "DUE;VALUE=DATE:20261216", "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20261228",
          "RDATE;VALUE=DATE:20261216"},
         {"20261201", "COUNT"},
         // The RDATE before DTSTART is done with it.
         {"RDATE;VALUE=DATE:20261201\n"},
         {"20261216"}},
        {"RDATEs alone",
         "DUE:20261210T100000Z\nRDATE:20261212T100000Z,20261230T100000Z\n",
         {"DUE:20261212T100000Z", "RDATE:20261230T100000Z"},
         {"RRULE", "20261210"},
         {"DUE:20261210T100000Z"},
         {"RDATE"}},
        {"an RDATE between the rule's dates, on DUE alone",
         "DUE:20261210T100000Z\nRRULE:FREQ=WEEKLY;COUNT=5\nRDATE:20261212T100000Z\n",
         {"DUE:20261212T100000Z", "RRULE:FREQ=WEEKLY;UNTIL=20270107T100000Z;BYHOUR=10;BYMINUTE=0;BYSECOND=0;BYDAY=TH",
          "RDATE:20261212T100000Z"},
         {"COUNT"},
         {"DUE:20261210T100000Z"},
         {"RDATE", "RRULE"}},
        {"across the change to summer time, on the zone's clock",
         "DTSTART;TZID=Europe/Berlin:20260328T090000\nDUE:20260328T090000Z\nRRULE:FREQ=DAILY\n",
         {"DTSTART;TZID=Europe/Berlin:20260329T090000", "DUE:20260329T080000Z"},
         {},
         {},
         {}},
    };
}

// What completing a file leaves of its lines: all but the completion's
// own, less the overrides of later occurrences, which go on with the series.
inline std::vector<std::string> linesLeftByCompletion(const TodoFile& file) {
    std::vector<std::string> lines = linesBesideCompletion(file.text);
    if (file.name == "moved.ics") {
        const auto second = std::find(lines.begin() + 4, lines.end(), "BEGIN:VTODO\r\n");
        lines.erase(second, second + 6);
    }
    return lines;
}

}  // namespace todo_files
