/*
 * Runs IcalLineReader over mangled texts, then gives mangled calendar files to the functions that
 * read or split iCalendar text. The first test compares the unfolded lines with a table, checks
 * that their byte ranges cover the text, and holds icalContentLines to the same split. The second
 * changes an event file and a to-do file in the same way and takes the reading with shortcuts off
 * as its standard. It then turns the shortcuts on and checks which short ways answer and that
 * their answers agree with that standard. The shortcut setting outlasts a call, so the order of
 * switching and reading matters.
 */
#include "calendardata/ical_line_reader.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendardata/ical_lines.h"
#include "calendardata/ical_plain_event.h"
#include "calendardata/ical_plain_todo.h"
#include "calendardata/ical_todos.h"
#include "calendardata/ical_unread_lines.h"
#include "calendardata/ical_zones.h"
#include "ical_test_texts.h"

using namespace perchlight;

namespace {

// The ending is that of the line's last physical piece, and is empty where the text just stops. A
// carriage return as the text's very last byte counts as an ending and not as stray.
struct LineReaderExpected {
    std::string text;  // unfolded
    std::string ending;
    std::size_t folds = 0;
    bool stray = false;  // a carriage return outside a line ending
};

struct LineReaderCase {
    std::string what;
    std::string text;
    std::vector<LineReaderExpected> lines;
};

// Here size counts the x's alone, not the name, the folds or the final line ending.
std::string lineReadersLongFolded(std::size_t size) {
    std::string folded = "DESCRIPTION:";
    // Each pass after the first adds one fold. For 100000 the passes start at 0, 74 and so on up
    // to 99974, which adds the last 26 characters: 1352 pieces, so the 1351 folds the table
    // expects.
    for (std::size_t i = 0; i < size; i += 74)
        folded += (i ? "\r\n " : "") + std::string(std::min<std::size_t>(74, size - i), 'x');
    return folded + "\r\n";
}

// Texts with a NUL byte are built with an explicit length, since a string made from a plain
// literal would stop at the first NUL. Of two carriage returns before a line feed, just the second
// belongs to the ending; the first stays in the text and is stray.
const std::vector<LineReaderCase> lineReaderCases = {
    {"an empty text", "", {}},
    {"carriage returns and line feeds", "A:1\r\nB:2\r\n", {{"A:1", "\r\n"}, {"B:2", "\r\n"}}},
    {"line feeds alone", "A:1\nB:2\n", {{"A:1", "\n"}, {"B:2", "\n"}}},
    {"folds with a space and a tab, then a cut-off last line",
     "A:1\r\n 2\n\t3\r\nB:4",
     {{"A:123", "\r\n", 2}, {"B:4", ""}}},
    {"a carriage return alone inside a line", "A:1\rB:2\r\nC:3\r\n", {{"A:1\rB:2", "\r\n", 0, true}, {"C:3", "\r\n"}}},
    {"a carriage return alone inside a fold", "A:1\r\n 2\r3\r\n", {{"A:12\r3", "\r\n", 1, true}}},
    {"two carriage returns before a line feed", "A:1\r\r\n", {{"A:1\r", "\r\n", 0, true}}},
    {"a carriage return ending the text", "A:1\r\nB:2\r", {{"A:1", "\r\n"}, {"B:2", "\r"}}},
    {"a fold at the end of the text", "A:1\r\n ", {{"A:1", "", 1}}},
    {"an empty fold", "A:1\r\n \r\nB:2\r\n", {{"A:1", "\r\n", 1}, {"B:2", "\r\n"}}},
    {"a blank first line continues nothing", " A:1\r\n B\r\nC", {{" A:1B", "\r\n", 1}, {"C", ""}}},
    {"empty lines, one of them folded", "\r\n\n\r\n BEGIN:X\r\n", {{"", "\r\n"}, {"", "\n"}, {"BEGIN:X", "\r\n", 1}}},
    {"NUL bytes", std::string("A:\0x\r\n \0\r\n", 10), {{std::string("A:\0x\0", 5), "\r\n", 1}}},
    {"bytes that are not UTF-8", "S:\xff\xfe\r\n\xc3\r\n", {{"S:\xff\xfe", "\r\n"}, {"\xc3", "\r\n"}}},
    {"a fold inside a multi-byte character", "S:Caf\xc3\r\n \xa9!\r\n", {{"S:Caf\xc3\xa9!", "\r\n", 1}}},
    {"a very long folded line",
     lineReadersLongFolded(100000),
     {{"DESCRIPTION:" + std::string(100000, 'x'), "\r\n", 1351}}},
    {"a very long line",
     "X:" + std::string(1000000, 'y') + "\nZ:1",
     {{"X:" + std::string(1000000, 'y'), "\n"}, {"Z:1", ""}}},
};

TEST(IcalLineReader, SplitsAndUnfoldsMangledTexts) {
    for (const LineReaderCase& c : lineReaderCases) {
        SCOPED_TRACE(c.what);
        std::vector<LineReaderExpected> read;
        std::string tiled;
        bool anyStray = false;
        for (IcalLineReader lines(c.text); lines.next();) {
            // The reader lives no longer than this loop, so text and ending are copied into
            // strings for the comparisons below.
            read.push_back({std::string(lines.text()), std::string(lines.last().ending), lines.folds(),
                            lines.hasStrayCarriageReturn()});
            anyStray = anyStray || lines.hasStrayCarriageReturn();
            // The lines cover the text, every byte once, in order.
            EXPECT_EQ(lines.begin(), tiled.size());
            // The range from begin() to end() takes in the folds and the ending, which text()
            // leaves out, so the appended pieces can add up to the original.
            tiled.append(c.text, lines.begin(), lines.end() - lines.begin());
            // A line with more text after it must have been ended; the last one is ended just when
            // the text closes with a line feed. "B:2\r" at the end therefore has an ending but is
            // not ended.
            EXPECT_EQ(lines.isEnded(), lines.end() < c.text.size() || c.text.back() == '\n');
            EXPECT_EQ(lines.last().isEnded(), lines.isEnded());
        }
        // The checks inside the loop cannot notice a reader that stops too early; this one does.
        EXPECT_EQ(tiled, c.text);
        EXPECT_EQ(icalHasStrayCarriageReturn(c.text), anyStray);
        // Fatal on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(read.size(), c.lines.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].text, c.lines[i].text) << "line " << i;
            EXPECT_EQ(read[i].ending, c.lines[i].ending) << "line " << i;
            EXPECT_EQ(read[i].folds, c.lines[i].folds) << "line " << i;
            EXPECT_EQ(read[i].stray, c.lines[i].stray) << "line " << i;
        }
        // The writer's lines are these lines.
        const std::vector<IcalContentLine> content = icalContentLines(c.text);
        ASSERT_EQ(content.size(), read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(content[i].text, read[i].text);
            EXPECT_EQ(content[i].ending, read[i].ending);
        }
    }
}

// Every reader of the files given the same mangled files. A plain event and
// a plain to-do, each with a zone block, share the lines that are mangled.
const std::string lineReadersHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + test::googleBerlinZone;
// Built from lineReadersHead, so it has to stay below it: such objects in one file are initialised
// in the order they are defined.
const std::string lineReadersEvent =
    lineReadersHead +
    "BEGIN:VEVENT\r\nUID:lines-1\r\nDTSTAMP:20260301T120000Z\r\nDTSTART;TZID=Europe/Berlin:20260325T093000\r\n"
    "DTEND;TZID=Europe/Berlin:20260325T100000\r\nSUMMARY:Stand-up\r\nDESCRIPTION:Notes\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
// Shares its SUMMARY, DESCRIPTION and DTSTAMP text with the event file, so that one replacement
// changes both.
const std::string lineReadersTodo =
    lineReadersHead +
    "BEGIN:VTODO\r\nUID:lines-2\r\nDTSTAMP:20260301T120000Z\r\nDUE;TZID=Europe/Berlin:20260325T093000\r\n"
    "SUMMARY:Stand-up\r\nDESCRIPTION:Notes\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

// The search goes on after the inserted text, so a replacement that contains what it replaces, as
// in the blank line row, is not found again. An empty `from` would match without end. A `from`
// that does not occur leaves the file as it was, and the row would then test nothing new.
std::string lineReadersReplaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Whether each reader answers (the others leave the file to libical).
struct LineReadersAnswer {
    // For the event file: readPlainEvent gives a value, icalendarContents gives eventBounds, and
    // icalWithoutUnreadLines gives a shortened text. The rows fill these fields by position, so a
    // new field must keep to their order.
    bool plainEvent, eventBounds, eventCut;
    // For the to-do file: readPlainTodo, icalWithoutUnreadLines and icalBlocks give a value.
    bool plainTodo, todoCut, writable;
};

struct LineReadersMangling {
    std::string what;
    std::function<std::string(const std::string&)> mangle;
    LineReadersAnswer answers;
};

// Rows that cut the end count bytes back from the final "END:VCALENDAR\r\n". Taking 1 leaves a
// lone carriage return, 2 leaves the line without an ending, and 6 leaves "END:VCALE", so the
// calendar is never closed and icalBlocks refuses it.
const std::vector<LineReadersMangling> lineReadersManglings = {
    {"as written", [](const std::string& f) { return f; }, {true, true, true, true, true, true}},
    {"line feeds alone",
     [](const std::string& f) { return lineReadersReplaced(f, "\r\n", "\n"); },
     {true, true, true, true, true, true}},
    {"a carriage return alone in a line",
     [](const std::string& f) { return lineReadersReplaced(f, "Stand-up", "Stand\rup"); },
     {false, false, false, false, false, true}},
    {"a carriage return ending the text",
     [](const std::string& f) { return f.substr(0, f.size() - 1); },
     {true, true, true, false, true, true}},
    {"a fold in a line read",
     [](const std::string& f) { return lineReadersReplaced(f, "SUMMARY:Stand-up", "SUMMARY:Stan\r\n d-up"); },
     {true, true, true, false, true, true}},
    {"a fold in the stamp, which only to-dos read",
     [](const std::string& f) { return lineReadersReplaced(f, "DTSTAMP:20260301T", "DTSTAMP:2026\r\n\t0301T"); },
     {true, true, true, false, true, true}},
    {"a fold inside a multi-byte character",
     [](const std::string& f) { return lineReadersReplaced(f, "SUMMARY:Stand-up", "SUMMARY:Caf\xc3\r\n \xa9"); },
     {true, true, true, false, true, true}},
    {"a fold at the end of the text",
     [](const std::string& f) { return f + " "; },
     {false, false, true, false, true, true}},
    {"a folded END line",
     [](const std::string& f) { return lineReadersReplaced(f, "END:VCALENDAR", "END:VCAL\r\n ENDAR"); },
     {false, false, true, false, true, true}},
    {"a cut-off last line",
     [](const std::string& f) { return f.substr(0, f.size() - 2); },
     {true, true, true, false, true, true}},
    {"cut off inside the last line",
     [](const std::string& f) { return f.substr(0, f.size() - 6); },
     {false, false, true, false, true, false}},
    {"a NUL byte",
     [](const std::string& f) { return lineReadersReplaced(f, "Stand-up", std::string("Stand\0up", 8)); },
     {false, false, false, false, false, true}},
    {"bytes that are not UTF-8",
     [](const std::string& f) {
         // Neither byte can occur in UTF-8. The plain event reader leaves such a file to libical,
         // while the plain to-do reader still answers.
         return lineReadersReplaced(f, "Stand-up",
                                    "Stand\xff\xfe"
                                    "up");
     },
     {false, true, true, true, true, true}},
    {"a very long folded line",
     [](const std::string& f) {
         // The pattern includes the line ending because the long line brings its own. Otherwise a
         // blank line would follow, which both plain readers refuse.
         return lineReadersReplaced(f, "DESCRIPTION:Notes\r\n", lineReadersLongFolded(100000));
     },
     {true, true, true, true, true, true}},
    {"a very long line",
     [](const std::string& f) { return lineReadersReplaced(f, "Notes", std::string(1000000, 'y')); },
     {true, true, true, true, true, true}},
    {"a blank line",
     [](const std::string& f) { return lineReadersReplaced(f, "VERSION:2.0\r\n", "VERSION:2.0\r\n\r\n"); },
     {false, true, true, false, true, true}},
    {"an empty text", [](const std::string&) { return std::string(); }, {false, false, false, false, false, false}},
};

// The calendar's components but its zones, as libical writes them.
std::string lineReadersBesideZones(icalcomponent* root) {
    std::string written;
    if (!root) return written;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) {
            // The marker keeps the number and place of the zones in the comparison while ignoring
            // what is in them, which is expected to differ.
            written += "(zone)";
            continue;
        }
        // The _r form hands over a buffer that the caller must free, so each pass frees its own.
        char* text = icalcomponent_as_ical_string_r(c);
        written += text ? text : "";
        std::free(text);
    }
    return written;
}

TEST(IcalLineReader, EveryReaderKeepsItsOwnRuleOnTheSameMangledFiles) {
    test::IcalShortcutsRestored restored;
    const DayCalendar utc = DayCalendar::utc();
    // The event starts on 25 March at 09:30 in Berlin, which is 08:30 UTC as summer time begins on
    // the 29th, so it falls inside this week.
    const DateInterval week{utc.startOfDay(CivilDay{2026, 3, 23}), utc.startOfDay(CivilDay{2026, 3, 30})};
    const EventReading reading{"cal", week, "Europe/Berlin", {"me@example.org"}, "file"};
    // A fixed time, given to each to-do call alike, so that the results can be compared whole.
    const Date modified = Date::fromUnix(1.77e9);
    for (const LineReadersMangling& m : lineReadersManglings) {
        SCOPED_TRACE(m.what);
        const std::string event = m.mangle(lineReadersEvent);
        const std::string todo = m.mangle(lineReadersTodo);

        // The standard has to be read while the shortcuts are off. With them on, the comparisons
        // below could hold a short way against itself.
        setIcalShortcuts(false);
        const auto eventsAsWritten = readEventOccurrences(event, reading);
        const auto todoAsWritten = parseTodo(todo, "id", "list", "Europe/Berlin", modified);
        setIcalShortcuts(true);

        // Whatever a reader answers is what libical reads from the file as written.
        const auto plainEvent = readPlainEvent(event, reading);
        EXPECT_EQ(plainEvent.has_value(), m.answers.plainEvent);
        if (plainEvent) {
            // This compares the optionals themselves, so it also fails if a short way answers
            // where the full reading gave nothing.
            EXPECT_EQ(plainEvent, eventsAsWritten);
        }
        const ICalendarContents contents = icalendarContents(event);
        EXPECT_EQ(contents.eventBounds.has_value(), m.answers.eventBounds);
        if (contents.eventBounds && eventsAsWritten && !eventsAsWritten->empty()) {
            // Checked in one direction: bounds may be wider than the event, but must never rule
            // out a week in which an occurrence was found.
            EXPECT_FALSE(icalEventsCertainlyOutside(*contents.eventBounds, week.start, week.end));
        }
        EXPECT_EQ(icalWithoutUnreadLines(event, IcalReader::events).has_value(), m.answers.eventCut);
        // The same call as for the standard, now with shortcuts on: whichever way it takes, the
        // result must not change.
        EXPECT_EQ(readEventOccurrences(event, reading), eventsAsWritten);

        const auto plainTodo = readPlainTodo(todo, "id", "list", "Europe/Berlin", modified);
        EXPECT_EQ(plainTodo.has_value(), m.answers.plainTodo);
        if (plainTodo) {
            EXPECT_EQ(plainTodo, todoAsWritten);
        }
        EXPECT_EQ(icalWithoutUnreadLines(todo, IcalReader::todos).has_value(), m.answers.todoCut);
        EXPECT_EQ(parseTodo(todo, "id", "list", "Europe/Berlin", modified), todoAsWritten);
        EXPECT_EQ(icalBlocks(icalContentLines(todo)).has_value(), m.answers.writable);
        // Even the files cut short keep their BEGIN:VTODO line, so the empty text is the one row
        // without a to-do.
        EXPECT_EQ(icalendarContents(todo).todo, !m.what.starts_with("an empty"));

        // The zone blocks cut to their TZID change nothing else of the parse.
        for (const std::string* file : {&event, &todo}) {
            // Both components stay in named variables because the comparison borrows their raw
            // pointers. A null root is written as an empty string, so two failed parses compare
            // equal.
            const IcalComponent whole = parseIcal(*file);
            const IcalComponent cut = parseIcalSharingZones(*file);
            EXPECT_EQ(lineReadersBesideZones(cut.get()), lineReadersBesideZones(whole.get()));
        }
    }
}

}  // namespace
