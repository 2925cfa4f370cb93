/*
 * Pins down the rules of the calendar's plain value types without a controller or a widget. It
 * covers the defaults an event gets on construction, when two events clash, how far an event has
 * progressed, the sentences for read errors and the ids of popovers. Event times are offsets in
 * hours from one fixed instant, so only the differences between them matter and the computer's
 * time zone plays no part in them.
 */
#include <gtest/gtest.h>

#include "calendar/calendar_popover.h"
#include "calendar_fixtures.h"
#include "calendardata/calendar_records.h"

using namespace perchlight;
using perchlight::testing::timedEvent;

namespace {
const Date base = Date{800000000};
Date at(double hours) { return base.adding(hours * 3600); }
}  // namespace

TEST(CalendarEventTest, ConstructionStandsInForTitleAndOccurrence) {
    CalendarEventFields fields;
    fields.id = "a";
    fields.start = at(10);
    fields.end = at(9);  // kept: nothing but the title is checked
    const CalendarEvent untitled = makeCalendarEvent(fields);
    EXPECT_EQ(untitled.title, "Untitled event");
    EXPECT_EQ(untitled.occurrenceStart, untitled.start);
    EXPECT_EQ(untitled.end, at(9));

    fields.title = "   ";
    fields.occurrenceStart = at(8);
    const CalendarEvent spaced = makeCalendarEvent(fields);
    EXPECT_EQ(spaced.title, "   ");
    EXPECT_EQ(spaced.occurrenceStart, at(8));
}

// An overlap runs from the later start to the earlier end, and only if that leaves some time: 10
// to 11 against 10:30 to 12 gives 10:30 to 11. Events that merely touch share nothing.
TEST(CalendarEventTest, OverlapRules) {
    const CalendarEvent ten = timedEvent("ten", at(10), at(11));
    // Builds one event and lets the caller alter it, so that a table row can hold a flag that
    // timedEvent() has no parameter for.
    const auto variant = [&](std::string id, double from, double to, auto&& change) {
        CalendarEvent event = timedEvent(std::move(id), at(from), at(to));
        change(event);
        return event;
    };
    const auto same = [](CalendarEvent&) {};
    struct Row {
        const char* name;
        CalendarEvent other;
        std::optional<DateInterval> expected;
    };
    // The rows for flags and for the same id use the full hour from 10 to 11. Their times alone
    // would clash, so a missing overlap can only be due to the property named.
    const Row rows[] = {
        {"touching", variant("eleven", 11, 12, same), std::nullopt},
        {"half past", variant("half", 10.5, 12, same), DateInterval{at(10.5), at(11)}},
        {"inside", variant("inside", 10.25, 10.5, same), DateInterval{at(10.25), at(10.5)}},
        {"same id", variant("ten", 10, 11, same), std::nullopt},
        {"free", variant("free", 10, 11, [](CalendarEvent& e) { e.isFree = true; }), std::nullopt},
        {"declined", variant("declined", 10, 11, [](CalendarEvent& e) { e.isDeclined = true; }), std::nullopt},
        {"cancelled", variant("cancelled", 10, 11, [](CalendarEvent& e) { e.isCancelled = true; }), std::nullopt},
        {"all day", variant("allday", 10, 11, [](CalendarEvent& e) { e.isAllDay = true; }), std::nullopt},
        {"zero length", variant("zero", 10.5, 10.5, same), std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ten.overlap(row.other), row.expected) << row.name;
        // The rule must be symmetric, or the answer would depend on which of the two events was
        // asked.
        EXPECT_EQ(row.other.overlap(ten), row.expected) << row.name << " (asked the other way)";
    }
    EXPECT_FALSE(ten.overlap(ten));
}

// Copies count as one meeting only when they share a non-empty external id and their times agree
// as well. Each step below breaks one of these conditions.
TEST(CalendarEventTest, OneMeetingInTwoCalendarsDoesNotClash) {
    CalendarEvent first = timedEvent("first", at(10), at(11), "work");
    CalendarEvent second = timedEvent("second", at(10), at(11), "home");
    first.externalID = second.externalID = "meeting-1";
    EXPECT_FALSE(first.overlap(second));

    second.end = at(11.5);  // the copies disagree: a real clash
    EXPECT_EQ(first.overlap(second), (DateInterval{at(10), at(11)}));

    second.end = at(11);
    first.externalID = second.externalID = "";  // empty ids prove nothing
    EXPECT_TRUE(first.overlap(second));
}

// The start belongs to the event and the end doesn't: from 10 to 12, ten o'clock gives 0, eleven
// gives 0.5 and twelve gives nothing. An event without length has no progress at all, which also
// avoids dividing by zero.
TEST(CalendarEventTest, Progress) {
    CalendarEvent event = timedEvent("a", at(10), at(12));
    EXPECT_EQ(event.progress(at(10)), 0.0);
    EXPECT_EQ(event.progress(at(11)), 0.5);
    EXPECT_FALSE(event.progress(at(12)));
    EXPECT_FALSE(event.progress(at(9)));
    event.isAllDay = true;
    EXPECT_FALSE(event.progress(at(11)));
    EXPECT_FALSE(timedEvent("zero", at(10), at(10)).progress(at(10)));
}

// Only the sentence that mentions the folder is reworded for desktop calendars; the other one
// tried here passes through unchanged.
TEST(CalendarReadErrorTest, ADesktopReaderIsSentToItsDesktopCalendarsNotAFolder) {
    EXPECT_EQ(calendarTextForDesktop(std::string(calendarReadErrorText(CalendarReadError::accessDenied))),
              "Calendar access is unavailable. Check your desktop calendars in Calendar settings.");
    const std::string other(calendarReadErrorText(CalendarReadError::unavailable));
    EXPECT_EQ(calendarTextForDesktop(other), other);
}

// The test above feeds the first of these sentences to calendarTextForDesktop(), so a change to
// its wording concerns both tests.
TEST(CalendarReadErrorTest, Sentences) {
    EXPECT_EQ(calendarReadErrorText(CalendarReadError::accessDenied),
              "Calendar access is unavailable. Check the calendar folder in Calendar settings.");
    EXPECT_EQ(calendarReadErrorText(CalendarReadError::unavailable),
              "Calendar couldn\u2019t be refreshed. Please try again.");
    EXPECT_EQ(calendarReadErrorText(CalendarReadError::changed),
              "This event or meeting link changed. Refresh and try again.");
}

TEST(CalendarPopoverTest, IdentifiersNameThePopover) {
    const Date berlinMidnight = perchlight::testing::localDate("Europe/Berlin", 2025, 12, 16);
    // The number is the date's own count of seconds. Berlin's midnight is Unix time 1765839600,
    // and the id shows 978307200 less, so the count starts at the beginning of 2001 in UTC.
    EXPECT_EQ(CalendarPopover::allDay(berlinMidnight).id(), "all-day-787532400.0");
    EXPECT_EQ(CalendarPopover::allDay(Date{0.5}).id(), "all-day-0.5");
    EXPECT_EQ(CalendarPopover::details("e1").id(), "details-e1");
    EXPECT_EQ(CalendarPopover::overlaps("e1").id(), "overlaps-e1");
    EXPECT_EQ(CalendarPopover::links("e1").id(), "links-e1");
    EXPECT_EQ(CalendarPopover::links("e1"), CalendarPopover::links("e1"));
    // Equality covers the kind as well as the event, so two kinds of popover for one event stay
    // distinct.
    EXPECT_NE(CalendarPopover::links("e1"), CalendarPopover::details("e1"));
}
