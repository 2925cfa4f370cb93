/*
 * Checks how a day's events become positions on a strip from 0 at the start of the day to 1 at its
 * end. Timed and all-day events go in as separate lists, with a moment that picks the day and the
 * current time; markers, all-day entries and the position of now come out. The cases cover events
 * that cross or touch midnight, entries that must be left out, and days shortened by a clock
 * change.
 */
#include <gtest/gtest.h>

#include "calendar/calendar_day_timeline.h"
#include "calendar_fixtures.h"

using namespace perchlight;
using perchlight::testing::allDayEvent;
using perchlight::testing::berlin;
using perchlight::testing::localDate;
using perchlight::testing::timedEvent;

namespace {
// Hours are added as elapsed time. No clock change falls in December in Berlin, so they match the
// wall clock there.
Date day(int d, double hour = 0) { return localDate("Europe/Berlin", 2025, 12, d).adding(hour * 3600); }
}  // namespace

TEST(CalendarDayTimelineTest, MarkersAsFractionsOfTheDay) {
    CalendarEvent free = timedEvent("free", day(16, 6), day(16, 7));
    // Being free does not remove an event, unlike being declined or cancelled: of these three at
    // the same hour just this one gets a marker.
    free.isFree = true;
    CalendarEvent declined = timedEvent("declined", day(16, 6), day(16, 7));
    declined.isDeclined = true;
    CalendarEvent cancelled = timedEvent("cancelled", day(16, 6), day(16, 7));
    cancelled.isCancelled = true;
    const std::vector<CalendarEvent> timed = {
        timedEvent("meeting", day(16, 9), day(16, 10.5)),
        timedEvent("late", day(16, 23), day(17, 1)),
        timedEvent("noon", day(16, 12), day(16, 12)),
        timedEvent("next midnight", day(17), day(17)),
        free,
        declined,
        cancelled,
        allDayEvent("all day among timed", day(16), day(17)),
    };
    // Each list also holds an event of the other kind, to show that the flag on the event decides
    // and misplaced ones are dropped.
    const std::vector<CalendarEvent> allDay = {allDayEvent("holiday", day(16), day(17)),
                                               timedEvent("timed among all day", day(16, 9), day(16, 10))};
    const auto first = CalendarDayTimeline::make(day(16, 15), timed, allDay, day(16, 12), berlin);
    struct Expected {
        const char* id;
        double start, end;
    };
    const Expected expected[] = {
        {"free", 0.25, 7.0 / 24},
        {"meeting", 0.375, 0.4375},
        {"noon", 0.5, 0.5},
        {"late", 23.0 / 24, 1},
    };
    // Fatal on a mismatch, because the loop indexes the markers. They come sorted by start though
    // the input is not: the meeting from 9:00 to 10:30 is 9/24 to 10.5/24, and "late" is cut at 1.
    ASSERT_EQ(first.markers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(first.markers[i].event.id, expected[i].id);
        EXPECT_DOUBLE_EQ(first.markers[i].startFraction, expected[i].start) << expected[i].id;
        EXPECT_DOUBLE_EQ(first.markers[i].endFraction, expected[i].end) << expected[i].id;
    }
    ASSERT_EQ(first.allDay.size(), 1u);
    EXPECT_EQ(first.nowFraction, 0.5);
    const auto events = first.events();
    EXPECT_EQ(events.front().id, "holiday");  // all-day first
    EXPECT_EQ(events.back().id, "late");

    // The same input seen from the next day: "late" shows its remaining hour from 0 to 1/24, and
    // the event of no length at midnight belongs here, not to the day that ends there. The holiday
    // ends at this midnight and is gone.
    const auto second = CalendarDayTimeline::make(day(17, 8), timed, allDay, day(17), berlin);
    ASSERT_EQ(second.markers.size(), 2u);
    EXPECT_EQ(second.markers[0].event.id, "late");
    EXPECT_DOUBLE_EQ(second.markers[0].startFraction, 0);
    EXPECT_DOUBLE_EQ(second.markers[0].endFraction, 1.0 / 24);
    EXPECT_EQ(second.markers[1].event.id, "next midnight");
    EXPECT_EQ(second.nowFraction, 0.0);
    EXPECT_TRUE(second.allDay.empty());
    // Now at the day's end belongs to the next day.
    EXPECT_FALSE(CalendarDayTimeline::make(day(16, 8), timed, allDay, day(17), berlin).nowFraction);
}

TEST(CalendarDayTimelineTest, ShortDayMeasuresAgainstItsOwnLength) {
    const Date noon = localDate("Europe/Berlin", 2025, 3, 30, 12);
    const auto timeline =
        CalendarDayTimeline::make(noon, {timedEvent("noon", noon, noon.adding(3600))}, {}, noon, berlin);
    // Clocks in Berlin go from 2:00 to 3:00 on this date, so noon is 11 hours into a day of 23.
    // Dividing by 24 would misplace both the marker and now.
    EXPECT_DOUBLE_EQ(timeline.interval.duration(), 23 * 3600.0);
    EXPECT_DOUBLE_EQ(timeline.markers.at(0).startFraction, 11.0 / 23);
    EXPECT_DOUBLE_EQ(*timeline.nowFraction, 11.0 / 23);

    const UserCalendar santiago("America/Santiago");
    const Date jump = localDate("America/Santiago", 2024, 9, 8, 12);
    const auto skipped = CalendarDayTimeline::make(jump, {}, {}, jump, santiago);
    // Here the change falls on midnight itself: the hour from 0:00 to 1:00 does not exist, so the
    // day begins at 1:00.
    EXPECT_EQ(skipped.interval.start, localDate("America/Santiago", 2024, 9, 8, 1));
    EXPECT_EQ(skipped.interval.end, localDate("America/Santiago", 2024, 9, 9));
}
