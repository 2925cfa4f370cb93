/*
 * Checks the text that identifies one occurrence of a repeating to-do, and the UID a series copy
 * derives from it. Each calendar in the table goes to seriesOccurrenceText, whose usual answer has
 * three lines: property name, zone and value. Hand-written answers of that form then go to
 * seriesNextUID, and the UID it gives is tried as a file name with mayNameSeriesCopy. No state
 * carries over between cases.
 */
#include "calendardata/series_next_uid.h"

#include <gtest/gtest.h>

using namespace perchlight;

namespace {

// The lines passed in need their own CRLF endings, since END:VTODO follows them directly.
std::string occurrenceTodo(const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:s\r\n" + lines + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

}  // namespace

// The occurrence a copy's UID is worked out from is the file's own text:
// the same in every zone, another for every step of the series.
TEST(SeriesNextUID, TheOccurrenceIsTheOneTheFileWrites) {
    struct Case {
        std::string what;
        std::string text;
        std::string occurrence;
    };
    // RECURRENCE-ID is taken before DUE, and DUE before DTSTART. A value without a TZID leaves the
    // middle line empty, a repeat without dates gives "none", and a to-do without a repeat gives
    // an empty text.
    for (const Case& c : std::vector<Case>{
             {"a zoned due", occurrenceTodo("DUE;TZID=Europe/Berlin:20270328T003000\r\nRRULE:FREQ=HOURLY\r\n"),
              "DUE\nEurope/Berlin\n20270328T003000"},
             {"a quoted zone, folded, in lower case",
              occurrenceTodo("due;tzid=\"America/New_York\":20271105\r\n T013000\r\nrrule:FREQ=DAILY\r\n"),
              "DUE\nAmerica/New_York\n20271105T013000"},
             {"an all-day due", occurrenceTodo("DUE;VALUE=DATE:20260310\r\nRRULE:FREQ=DAILY\r\n"), "DUE\n\n20260310"},
             {"a start before the due",
              occurrenceTodo("DTSTART:20260310T080000\r\nDUE:20260310T090000\r\nRDATE:20260312T090000\r\n"),
              "DUE\n\n20260310T090000"},
             {"a start alone", occurrenceTodo("DTSTART:20260310T080000Z\r\nRRULE:FREQ=DAILY\r\n"),
              "DTSTART\n\n20260310T080000Z"},
             {"an occurrence of its own",
              occurrenceTodo("RECURRENCE-ID:20260311T090000Z\r\nDUE:20260310T090000Z\r\nRRULE:FREQ=DAILY\r\n"),
              "RECURRENCE-ID\n\n20260311T090000Z"},
             {"no dates", occurrenceTodo("RRULE:FREQ=DAILY;COUNT=3\r\n"), "none"},
             {"an alarm's trigger is not the to-do's",
              occurrenceTodo("RRULE:FREQ=DAILY\r\nBEGIN:VALARM\r\nDUE:20990101T000000Z\r\nEND:VALARM\r\n"
                             "DUE:20260310T090000Z\r\n"),
              "DUE\n\n20260310T090000Z"},
             {"no repeat", occurrenceTodo("DUE:20260310T090000Z\r\n"), ""},
             {"a repeat of another to-do",
              occurrenceTodo("DUE:20260310T090000Z\r\n") + "BEGIN:VTODO\r\nRRULE:FREQ=DAILY\r\nEND:VTODO\r\n", ""},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(seriesOccurrenceText(c.text), c.occurrence);
    }
    // The same UID and occurrence must give the same answer twice, and a change to either must
    // change it.
    const std::string first = seriesNextUID("s", "DUE\n\n20260310");
    EXPECT_EQ(first, seriesNextUID("s", "DUE\n\n20260310"));
    EXPECT_NE(first, seriesNextUID("s", "DUE\n\n20260311"));
    EXPECT_NE(first, seriesNextUID("t", "DUE\n\n20260310"));
    EXPECT_TRUE(mayNameSeriesCopy(first + ".ics"));
    EXPECT_FALSE(mayNameSeriesCopy("0F8E2A64-5B5C-4B36-9C4B-7A1D8C3E2F10.ics")) << "a random UUID's";
    // The ".ics" ending counts: the bare UID does not pass.
    EXPECT_FALSE(mayNameSeriesCopy(first));
}
