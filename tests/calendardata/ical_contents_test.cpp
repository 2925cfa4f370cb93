/*
 * Checks icalendarContents, which tells whether a calendar text holds a to-do or an event, against
 * a slower reference and against answers written in a table. The reference splits the same text
 * with icalContentLines and looks at its BEGIN lines. Both get each text, so a change to either
 * way of reading lines shows as a disagreement.
 */
#include <string>

#include <gtest/gtest.h>

#include "calendardata/ical_lines.h"
#include "calendardata/ical_todos.h"

using namespace perchlight;

namespace {

// What the content lines say, read the long way: every line unfolded.
ICalendarContents kindsByContentLines(std::string_view text) {
    ICalendarContents contents;
    for (const IcalContentLine& line : icalContentLines(text)) {
        if (line.name() != "BEGIN") continue;
        const auto value = line.value();
        // A BEGIN without a value becomes an empty kind, which matches neither name. Trimming and
        // upper-casing make " vevent " count as VEVENT.
        const std::string kind = value ? icalUpper(icalTrimmed(*value)) : std::string();
        contents.todo = contents.todo || kind == "VTODO";
        contents.event = contents.event || kind == "VEVENT";
    }
    return contents;
}

TEST(ICalendarContents, TheQuickScanReadsTheLinesAsTheirUnfoldedText) {
    const struct {
        const char* name;
        std::string text;
        bool todo, event;
    } cases[] = {
        {"plain", "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", true, false},
        {"both, lower case, blanks", "begin:vcalendar\nbegin: vevent \nend:vevent\nBegin:VTodo\n", true, true},
        {"folded name", "BEGIN:VCALENDAR\r\nBEG\r\n IN:VEVENT\r\nEND:VEVENT\r\n", false, true},
        {"folded value", "BEGIN:VCALENDAR\r\nBEGIN:VT\r\n\tODO\r\n", true, false},
        {"first character after a fold", "X:1\r\n\r\n BEGIN:VEVENT\r\n", false, true},
        {"a parameter", "BEGIN;X=\"a:b\":VTODO\r\n", true, false},
        {"another property", "DESCRIPTION:BEGIN:VEVENT\r\nBEGINNER:VTODO\r\n", false, false},
        {"a continuation first", " BEGIN:VEVENT\r\n", false, false},
        {"no line ending", "BEGIN:VTODO", true, false},
        {"a bare carriage return", "BEGIN:VEVENT\rBEGIN:VTODO\n", false, false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        const ICalendarContents quick = icalendarContents(c.text);
        const ICalendarContents reference = kindsByContentLines(c.text);
        EXPECT_EQ(quick.todo, reference.todo) << c.name;
        EXPECT_EQ(quick.event, reference.event) << c.name;
        // Agreement with the reference would not reveal a mistake that both share, so the quick
        // scan must also match the table.
        EXPECT_EQ(quick.todo, c.todo) << c.name;
        EXPECT_EQ(quick.event, c.event) << c.name;
    }
}

}  // namespace
