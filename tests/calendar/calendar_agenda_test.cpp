#include <gtest/gtest.h>

#include "calendar/calendar_agenda.h"
#include "calendar_fixtures.h"

using namespace perchlight;
using perchlight::testing::allDayEvent;
using perchlight::testing::localDate;
using perchlight::testing::timedEvent;
using perchlight::testing::berlin;
using perchlight::testing::today;

namespace {

CalendarSettings workSettings(bool showAllDay = true) {
    CalendarSettings settings;
    settings.calendarIDs = {"work"};
    settings.lookAhead = CalendarLookAhead::threeDays;
    settings.showAllDay = showAllDay;
    return settings;
}

std::vector<std::string> ids(const CalendarEventList& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.id);
    return result;
}

CalendarAgenda built(std::vector<CalendarEvent> events, Date now, CalendarSettings settings = workSettings()) {
    CalendarAgenda agenda;
    agenda.update(CalendarSnapshot{{}, std::move(events)}, settings, now, berlin);
    return agenda;
}

using Ids = std::vector<std::string>;

}  // namespace

TEST(CalendarAgendaTest, FiltersToSelectedCalendarsRangeAndFirstOfEachID) {
    CalendarEvent cancelled = timedEvent("cancelled", today(9), today(10));
    cancelled.isCancelled = true;
    CalendarEvent declined = timedEvent("declined", today(9), today(10));
    declined.isDeclined = true;
    CalendarEvent free = timedEvent("free", today(11), today(12));
    free.isFree = true;
    CalendarEvent dropped = timedEvent("dup", today(13), today(14));
    dropped.isCancelled = true;  // dropped before it can reserve its id
    const CalendarAgenda agenda = built(
        {
            cancelled, declined, free, dropped,
            timedEvent("dup", today(15), today(16)),
            timedEvent("dup", today(17), today(18)),
            timedEvent("home", today(9), today(10), "home"),
            timedEvent("overnight", today(-1), today(1)),
            timedEvent("ended at midnight", today(-2), today(0)),
            timedEvent("zero at midnight", today(0), today(0)),
            timedEvent("backwards", today(10), today(9)),
            timedEvent("after range", today(72), today(73)),
            timedEvent("last evening", today(71), today(72)),
        },
        today(8));
    EXPECT_EQ(ids(agenda.events), (Ids{"overnight", "zero at midnight", "free", "dup", "last evening"}));
    EXPECT_EQ(agenda.events[3].start, today(15));
    // A free event is listed but overlaps nothing.
    CalendarAgenda copy = agenda;
    copy.select("free");
    EXPECT_TRUE(copy.overlaps().empty());
}

TEST(CalendarAgendaTest, EmptySelectionListsNothing) {
    CalendarSettings none = workSettings();
    none.calendarIDs.clear();
    const CalendarAgenda agenda = built({timedEvent("a", today(9), today(10))}, today(8), none);
    EXPECT_TRUE(agenda.events.empty() && agenda.allDay.empty() && agenda.browsableEvents.empty());
    EXPECT_FALSE(agenda.selectedID);
    EXPECT_FALSE(agenda.isBrowsing);
}

TEST(CalendarAgendaTest, TimeOrderAndBrowseOrder) {
    const std::vector<CalendarEvent> events = {
        timedEvent("b-long", today(9), today(11)),
        timedEvent("a-short-later-id", today(9), today(9.5)),
        timedEvent("c", today(9), today(9.5)),
        allDayEvent("holiday", today(0), today(24)),
        allDayEvent("another", today(0), today(24)),
        timedEvent("tomorrow", today(33), today(34)),
        allDayEvent("tomorrow-all", today(24), today(48)),
        timedEvent("overnight", today(-1), today(1)),
    };
    const CalendarAgenda agenda = built(events, today(8));
    // Equal starts order by end, then id.
    EXPECT_EQ(ids(agenda.events), (Ids{"overnight", "a-short-later-id", "c", "b-long", "tomorrow"}));
    EXPECT_EQ(ids(agenda.allDay), (Ids{"another", "holiday", "tomorrow-all"}));
    // Per day: all-day first, then by start and id (the end plays no part);
    // the overnight event counts on the range's first day.
    EXPECT_EQ(ids(agenda.browsableEvents),
              (Ids{"another", "holiday", "overnight", "a-short-later-id", "b-long", "c", "tomorrow-all", "tomorrow"}));

    const CalendarAgenda hidden = built(events, today(8), workSettings(false));
    EXPECT_TRUE(hidden.allDay.empty());
    CalendarAgenda selecting = hidden;
    selecting.select("holiday");
    EXPECT_EQ(selecting, hidden);
}

TEST(CalendarAgendaTest, ShowNowPicksTheNextEventToStart) {
    const std::vector<CalendarEvent> events = {
        timedEvent("morning", today(10), today(11)),
        timedEvent("afternoon", today(14), today(15)),
        allDayEvent("holiday", today(0), today(24)),
    };
    const std::pair<double, std::optional<std::string>> rows[] = {
        {10.5, "afternoon"}, {14.5, "afternoon"}, {15.5, "holiday"}, {24.5, std::nullopt}, {9, "morning"},
    };
    for (const auto& [hour, expected] : rows) {
        CalendarAgenda agenda = built(events, today(8));
        agenda.select("morning");
        agenda.showNow(today(hour));
        EXPECT_EQ(agenda.selectedID, expected) << hour;
        EXPECT_FALSE(agenda.isBrowsing);
    }
}

TEST(CalendarAgendaTest, BrowsingStepsOneEventAndStopsAtTheEnds) {
    const std::vector<CalendarEvent> events = {
        timedEvent("1", today(9), today(10)), timedEvent("2", today(10), today(11)),
        timedEvent("3", today(11), today(12)), timedEvent("4", today(12), today(13)),
    };
    CalendarAgenda agenda = built(events, today(8));
    EXPECT_EQ(agenda.selectedID, "1");
    agenda.select("4");
    agenda.browse(1);
    EXPECT_EQ(agenda.selectedID, "4");
    EXPECT_TRUE(agenda.isBrowsing);
    agenda.select("3");
    agenda.browse(-5);
    EXPECT_EQ(agenda.selectedID, "2");
    agenda.browse(0);
    EXPECT_EQ(agenda.selectedID, "2");

    CalendarAgenda unselected = built(events, today(20));
    EXPECT_FALSE(unselected.selectedID);
    unselected.browse(-1);
    EXPECT_EQ(unselected.selectedID, "4");
    unselected.showNow(today(20));
    unselected.browse(3);
    EXPECT_EQ(unselected.selectedID, "1");

    CalendarAgenda following = built(events, today(8));
    following.select("missing");
    EXPECT_FALSE(following.isBrowsing);
    EXPECT_EQ(following.selectedID, "1");
    following.pinSelection();
    EXPECT_TRUE(following.isBrowsing);
}

TEST(CalendarAgendaTest, BrowsedSelectionSurvivesRebuildsWhileItsEventExists) {
    std::vector<CalendarEvent> events = {timedEvent("1", today(9), today(10)), timedEvent("2", today(12), today(13))};
    CalendarAgenda agenda = built(events, today(8));
    agenda.select("2");
    events[1].start = today(12.5);  // moved, still listed
    agenda.update(CalendarSnapshot{{}, events}, workSettings(), today(8), berlin);
    EXPECT_EQ(agenda.selectedID, "2");
    EXPECT_TRUE(agenda.isBrowsing);

    events.pop_back();
    agenda.update(CalendarSnapshot{{}, events}, workSettings(), today(8), berlin);
    EXPECT_EQ(agenda.selectedID, "1");
    EXPECT_FALSE(agenda.isBrowsing);
    agenda.selectedID = "gone";
    agenda.pinSelection();
    EXPECT_FALSE(agenda.isBrowsing);
    EXPECT_FALSE(agenda.selected());
    EXPECT_FALSE(agenda.selectedIndex());
}

TEST(CalendarAgendaTest, OverlapsOfTheSelectedEvent) {
    CalendarAgenda agenda = built({timedEvent("a", today(10), today(11)), timedEvent("b", today(10.5), today(12)),
                                   timedEvent("c", today(11), today(12)), allDayEvent("d", today(0), today(24))},
                                  today(8));
    agenda.select("b");
    const auto overlaps = agenda.overlaps();
    ASSERT_EQ(overlaps.size(), 2u);
    EXPECT_EQ(overlaps[0].id(), "a");
    EXPECT_EQ(overlaps[0].interval, (DateInterval{today(10.5), today(11)}));
    EXPECT_EQ(overlaps[1].id(), "c");
    agenda.select("d");
    EXPECT_TRUE(agenda.overlaps().empty());
}
