/*
 * Tests how an agenda turns a snapshot of events, the settings and the current time into sorted
 * lists, and which event it selects. A selection either follows the clock or is held by browsing,
 * and isBrowsing tells the two apart. Some tests build an agenda with a single update; others
 * update the same agenda again, because what it holds from before may steer the result. The last
 * test covers the event list itself, whose copies share their events instead of duplicating them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "calendar/calendar_agenda.h"
#include "calendar_fixtures.h"

using namespace perchlight;
using perchlight::testing::allDayEvent;
using perchlight::testing::berlin;
using perchlight::testing::localDate;
using perchlight::testing::timedEvent;
using perchlight::testing::today;

namespace {

// The look-ahead counts from local midnight, so in hours after today's midnight the range runs
// from 0 to 72. Only "work" is selected, so an event has to belong to that calendar to be listed.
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

// Each call starts from an empty agenda, so no earlier list or selection can affect the result. A
// test that needs such a history calls update itself.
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
    // The hours probe the edges of the range from 0 to 72. An event from -1 to 1 reaches into it
    // and stays; one from -2 to 0 only touches its start and goes, yet an event of zero length at
    // 0 stays. At the far end a start at 71 is in and a start at 72 is out. An event that ends
    // before it starts is dropped.
    const CalendarAgenda agenda = built(
        {
            cancelled,
            declined,
            free,
            dropped,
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
    // The start tells which of the three events with this id was kept: the one at 13 is cancelled,
    // so the one at 15 takes the id and the one at 17 is the duplicate.
    EXPECT_EQ(agenda.events[3].start, today(15));
    // A free event is listed but overlaps nothing.
    CalendarAgenda copy = agenda;
    copy.select("free");
    EXPECT_TRUE(copy.overlaps().empty());
}

TEST(CalendarAgendaTest, EmptySelectionListsNothing) {
    // No calendar chosen means no events, not the events of all calendars.
    CalendarSettings none = workSettings();
    none.calendarIDs.clear();
    const CalendarAgenda agenda = built({timedEvent("a", today(9), today(10))}, today(8), none);
    EXPECT_TRUE(agenda.events.empty() && agenda.allDay.empty() && agenda.browsableEvents.empty());
    EXPECT_FALSE(agenda.selectedID);
    EXPECT_FALSE(agenda.isBrowsing);
}

TEST(CalendarAgendaTest, TimeOrderAndBrowseOrder) {
    // Three events start at 9 to force ties, and the two all-day events of today are given against
    // their id order, so keeping the input order would fail.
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

    // Hidden all-day events cannot be selected either: asking for one by id leaves the agenda
    // equal to the untouched one.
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
    // At 10.5 the morning event is still running, but the next one to start wins. At 14.5 nothing
    // timed is left to start, so the running event is taken, and at 15.5 only the all-day event
    // has not ended. At 24.5 that is over too, and no selection remains.
    const std::pair<double, std::optional<std::string>> rows[] = {
        {10.5, "afternoon"}, {14.5, "afternoon"}, {15.5, "holiday"}, {24.5, std::nullopt}, {9, "morning"},
    };
    for (const auto& [hour, expected] : rows) {
        CalendarAgenda agenda = built(events, today(8));
        // Browsing first gives showNow something to undo: it has to drop the held selection and
        // choose by the time it is given.
        agenda.select("morning");
        agenda.showNow(today(hour));
        EXPECT_EQ(agenda.selectedID, expected) << hour;
        EXPECT_FALSE(agenda.isBrowsing);
    }
}

TEST(CalendarAgendaTest, BrowsingStepsOneEventAndStopsAtTheEnds) {
    const std::vector<CalendarEvent> events = {
        timedEvent("1", today(9), today(10)),
        timedEvent("2", today(10), today(11)),
        timedEvent("3", today(11), today(12)),
        timedEvent("4", today(12), today(13)),
    };
    CalendarAgenda agenda = built(events, today(8));
    EXPECT_EQ(agenda.selectedID, "1");
    agenda.select("4");
    agenda.browse(1);
    EXPECT_EQ(agenda.selectedID, "4");
    EXPECT_TRUE(agenda.isBrowsing);
    agenda.select("3");
    // Only the sign of the step counts: -5 from "3" goes to "2", not to the first event, and 0
    // moves nowhere.
    agenda.browse(-5);
    EXPECT_EQ(agenda.selectedID, "2");
    agenda.browse(0);
    EXPECT_EQ(agenda.selectedID, "2");

    // At 20 every event is over, so nothing is selected. A step back then enters the list at its
    // last event and a step forward at its first, again whatever the size of the step.
    CalendarAgenda unselected = built(events, today(20));
    EXPECT_FALSE(unselected.selectedID);
    unselected.browse(-1);
    EXPECT_EQ(unselected.selectedID, "4");
    unselected.showNow(today(20));
    unselected.browse(3);
    EXPECT_EQ(unselected.selectedID, "1");

    CalendarAgenda following = built(events, today(8));
    // An unknown id is ignored, and the agenda goes on following the clock. pinSelection then
    // turns the current selection into a browsed one.
    following.select("missing");
    EXPECT_FALSE(following.isBrowsing);
    EXPECT_EQ(following.selectedID, "1");
    following.pinSelection();
    EXPECT_TRUE(following.isBrowsing);
}

TEST(CalendarAgendaTest, BrowsedSelectionSurvivesRebuildsWhileItsEventExists) {
    std::vector<CalendarEvent> events = {timedEvent("1", today(9), today(10)), timedEvent("2", today(12), today(13))};
    CalendarAgenda agenda = built(events, today(8));
    // Holds "2", where following the clock at 8 would give "1", so the id alone shows which of the
    // two happened.
    agenda.select("2");
    events[1].start = today(12.5);  // moved, still listed
    agenda.update(CalendarSnapshot{{}, events}, workSettings(), today(8), berlin);
    EXPECT_EQ(agenda.selectedID, "2");
    EXPECT_TRUE(agenda.isBrowsing);

    // Once the held event is gone, the agenda goes back to following the clock and takes the next
    // event to start.
    events.pop_back();
    agenda.update(CalendarSnapshot{{}, events}, workSettings(), today(8), berlin);
    EXPECT_EQ(agenda.selectedID, "1");
    EXPECT_FALSE(agenda.isBrowsing);
    // Writes an id that no listed event has, going around select, which would ignore it. Pinning
    // needs an event to hold, and both lookups come back empty.
    agenda.selectedID = "gone";
    agenda.pinSelection();
    EXPECT_FALSE(agenda.isBrowsing);
    EXPECT_FALSE(agenda.selected());
    EXPECT_FALSE(agenda.selectedIndex());
}

TEST(CalendarAgendaTest, OverlapsOfTheSelectedEvent) {
    // "b" runs from 10.5 to 12. It shares 10.5 to 11 with "a", and "c" lies wholly inside it. "d"
    // covers the whole day, but all-day events take no part in overlaps.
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

namespace {

// A snapshot sharing every event of `base` but those replaced.
CalendarSnapshot withReplaced(const CalendarSnapshot& base, const std::map<std::size_t, CalendarEvent>& replaced) {
    CalendarSnapshot next{base.calendars, {}};
    for (std::size_t i = 0; i < base.events.size(); ++i) {
        const auto found = replaced.find(i);
        // Hands on the same event object, so only the replaced positions hold new ones. Pushing
        // the value instead would make every event a new object.
        if (found == replaced.end()) next.events.push_back(base.events.shared(i));
        else next.events.push_back(found->second);
    }
    return next;
}

CalendarEvent edited(const CalendarEvent& event, const std::function<void(CalendarEvent&)>& edit) {
    CalendarEvent copy = event;
    edit(copy);
    return copy;
}

}  // namespace

// A read that replaced a few events in place (a file read again) moves only
// those; whatever path the agenda takes, the lists are those of a fresh build,
// and every event kept is the snapshot's own, not a copy.
TEST(CalendarAgendaTest, ReplacedEventsGiveTheListsOfAFreshBuild) {
    CalendarEvent holiday = allDayEvent("holiday", today(0), today(24));
    CalendarEvent duplicate = timedEvent("b", today(15), today(16));  // hidden by the first "b"
    // The cases name events by their index here, so the order must not change. "b" and "c" have
    // the same times, which leaves their ids to decide which comes first.
    const CalendarSnapshot base{{},
                                {timedEvent("a", today(9), today(10)), timedEvent("b", today(10), today(11)),
                                 timedEvent("c", today(10), today(11)), holiday, duplicate,
                                 timedEvent("d", today(20), today(21)), timedEvent("e", today(33), today(34))}};
    const auto retitled = [](CalendarEvent& e) { e.title = "Renamed"; };
    // Four hours take "a" from 9 to 13, past "b" and "c" at 10, so its place in the lists changes.
    const auto moved = [](CalendarEvent& e) {
        e.start = e.start.adding(4 * 3600);
        e.end = e.end.adding(4 * 3600);
    };
    const auto toNextDay = [](CalendarEvent& e) {
        e.start = e.start.adding(24 * 3600);
        e.end = e.end.adding(24 * 3600);
    };
    // Turns the all-day event into one from 0 to 1, which moves it from one list to the other.
    // With all-day events hidden it was in no list and now has to appear.
    const auto timed = [](CalendarEvent& e) {
        e.isAllDay = false;
        e.end = e.start.adding(3600);
    };
    // Cancelling the first "b" frees its id, so the second one at 15, unlisted until then, has to
    // be listed.
    const auto cancelled = [](CalendarEvent& e) { e.isCancelled = true; };
    const auto renamedID = [](CalendarEvent& e) { e.id = "z"; };
    const struct {
        const char* name;
        std::map<std::size_t, std::function<void(CalendarEvent&)>> edits;
        bool showAllDay;
    } cases[] = {
        {"a title", {{1, retitled}}, true},
        {"a time, to another place", {{0, moved}}, true},
        {"to another day", {{5, toNextDay}}, true},
        {"several", {{0, moved}, {2, retitled}, {6, moved}}, true},
        {"an all-day event made timed", {{3, timed}}, true},
        {"an all-day event made timed, all-day hidden", {{3, timed}}, false},
        {"the hidden duplicate", {{4, moved}}, true},
        {"the listed one of a shared id, cancelled", {{1, cancelled}}, true},
        {"an id", {{2, renamedID}}, true},
    };
    for (const auto& c : cases) {
        CalendarSettings settings = workSettings(c.showAllDay);
        CalendarAgenda agenda;
        // Gives the agenda lists to start from, so that the next update meets them with only some
        // events replaced. The fresh agenda below sees the new snapshot alone and serves as the
        // reference.
        agenda.update(base, settings, today(8), berlin);
        std::map<std::size_t, CalendarEvent> replaced;
        for (const auto& [index, edit] : c.edits) replaced[index] = edited(base.events[index], edit);
        const CalendarSnapshot next = withReplaced(base, replaced);
        agenda.update(next, settings, today(8), berlin);
        CalendarAgenda fresh;
        fresh.update(next, settings, today(8), berlin);
        EXPECT_EQ(ids(agenda.events), ids(fresh.events)) << c.name;
        EXPECT_EQ(ids(agenda.allDay), ids(fresh.allDay)) << c.name;
        EXPECT_EQ(ids(agenda.browsableEvents), ids(fresh.browsableEvents)) << c.name;
        EXPECT_TRUE(agenda == fresh) << c.name;
        for (const CalendarEventList* list : {&agenda.events, &agenda.allDay, &agenda.browsableEvents}) {
            for (auto at = list->begin(); at != list->end(); ++at) {
                // Looks for the event by address, because a copy would pass every comparison by
                // value.
                const auto own = std::find_if(next.events.begin(), next.events.end(),
                                              [&](const CalendarEvent& e) { return &e == &*at; });
                EXPECT_NE(own, next.events.end()) << c.name << ": " << at->id << " is a copy";
            }
        }
    }
}

TEST(CalendarAgendaTest, EventsGoneOrAddedAndOtherSettingsBuildTheListsAnew) {
    const CalendarSnapshot base{{},
                                {timedEvent("a", today(9), today(10)), timedEvent("b", today(10), today(11)),
                                 timedEvent("c", today(12), today(13))}};
    CalendarAgenda agenda;
    agenda.update(base, workSettings(), today(8), berlin);
    // The two events that stay are the same objects as before, so only the missing one can tell
    // the agenda that something changed.
    CalendarSnapshot fewer{{}, {}};
    fewer.events.push_back(base.events.shared(0));
    fewer.events.push_back(base.events.shared(2));
    agenda.update(fewer, workSettings(), today(8), berlin);
    EXPECT_EQ(ids(agenda.events), (Ids{"a", "c"}));
    EXPECT_EQ(ids(agenda.browsableEvents), (Ids{"a", "c"}));
    CalendarSnapshot more = fewer;
    more.events.push_back(timedEvent("early", today(8.5), today(9)));
    agenda.update(more, workSettings(), today(8), berlin);
    EXPECT_EQ(ids(agenda.events), (Ids{"early", "a", "c"}));
    // Same events, another day: a new range.
    agenda.update(more, workSettings(), today(8).adding(86400), berlin);
    // All three events end before the next day begins, so lists left as they were would still hold
    // them.
    CalendarAgenda fresh;
    fresh.update(more, workSettings(), today(8).adding(86400), berlin);
    EXPECT_EQ(ids(agenda.events), ids(fresh.events));
    EXPECT_EQ(ids(agenda.browsableEvents), ids(fresh.browsableEvents));
}

TEST(CalendarEventListTest, CopiesShareEventsAndCompareByValue) {
    const CalendarEventList list{timedEvent("a", today(9), today(10)), timedEvent("b", today(10), today(11))};
    const CalendarEventList copy = list;
    EXPECT_EQ(&copy[0], &list[0]);  // shared, not copied
    EXPECT_TRUE(copy == list);
    // Equal values in other events are equal lists; a changed field is not.
    const CalendarEventList values = list.copies();
    EXPECT_NE(&values[0], &list[0]);
    EXPECT_TRUE(values == list);
    std::vector<CalendarEvent> changed = list.copies();
    changed[1].notes = "moved";
    EXPECT_FALSE(CalendarEventList(changed) == list);
    EXPECT_FALSE(CalendarEventList{list[0]} == list);

    CalendarEventList kept = list;
    // The result is the number of events removed. Copies share the events but not the list around
    // them, so only kept gets shorter.
    EXPECT_EQ(kept.removeIf([](const CalendarEvent& e) { return e.id == "a"; }), 1u);
    EXPECT_EQ(ids(kept), (Ids{"b"}));
    EXPECT_EQ(ids(list), (Ids{"a", "b"}));  // the copy's removal leaves the list
    kept.push_back(CalendarEventList::Shared());  // no event: not added
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_THROW(kept.at(1), std::out_of_range);
}
