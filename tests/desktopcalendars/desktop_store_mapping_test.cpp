/*
 * Checks how the desktop store's data is turned into the app's own: sources into reminder lists
 * and calendars, VTODO text into to-dos, and libical event instances into calendar events. No
 * service runs here, as the iCalendar text is parsed in process. The to-do cases hand over whole
 * VCALENDAR text with a list id and a zone. The event cases build an Instance with instanceOf,
 * take the reading's settings from readingOf and give both to desktopEvent. They hold the libical
 * lock for their whole body, since parsing and reading both ask for it as an argument.
 */
#include "desktopcalendars/desktop_store_mapping.h"

#include <mutex>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_component.h"
#include "calendardata/libical_lock.h"

using namespace perchlight;

namespace {

TEST(DesktopStoreMapping, ReminderIDsSplitAtTheSourcesSlash) {
    EXPECT_EQ(desktopReminderID("system-task-list", "abc"), "system-task-list/abc");
    const auto split = splitDesktopReminderID(desktopReminderID("tasks-1", "a/b@example.com"));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, "tasks-1");
    EXPECT_EQ(split->second, "a/b@example.com");
    // An id without a slash, or with nothing on one side of it, names no reminder and gives no
    // value.
    for (const char* id : {"", "/abc", "abc/", "abc"}) EXPECT_FALSE(splitDesktopReminderID(id)) << id;
}

TEST(DesktopStoreMapping, SourcesBecomeListsAndCalendars) {
    const DesktopSource tasks{"system-task-list", "Personal", "#becedd", "", false};
    const ReminderList list = desktopReminderList(tasks);
    EXPECT_EQ(list.id, "system-task-list");
    EXPECT_EQ(list.title, "Personal");
    // The colour's hex pairs become fractions of 255: be is 190, about 0.745, and dd is 221, about
    // 0.867.
    EXPECT_DOUBLE_EQ(list.color.red, 0xbe / 255.0);
    EXPECT_DOUBLE_EQ(list.color.blue, 0xdd / 255.0);
    EXPECT_FALSE(list.isWritable);
    // No colour, no name: the lists' own stand-ins.
    const ReminderList plain = desktopReminderList({"x", "", "", "", true});
    EXPECT_EQ(plain.color, ReminderColor::fallback());
    EXPECT_EQ(plain.title, "Reminders");

    const CalendarSource local = desktopCalendarSource({"system-calendar", "Personal", "", "", true});
    EXPECT_EQ(local.account, "On This Computer");
    EXPECT_DOUBLE_EQ(local.red, 0.65);
    EXPECT_DOUBLE_EQ(local.green, 0.3);
    EXPECT_DOUBLE_EQ(local.blue, 0.6);
    EXPECT_EQ(desktopCalendarSource({"g", "Work", "#ff0000", "ann@gmail.com", false}).account, "ann@gmail.com");
}

TEST(DesktopStoreMapping, CalendarsSortByAccountTitleAndID) {
    // The rows are mixed up on purpose: equal titles stand with the higher id first, so a sort
    // that merely kept their order would fail.
    std::vector<CalendarSource> sources = {
        {"3", "zeta", "B", 0, 0, 0},      {"2", "Alpha", "B", 0, 0, 0},
        {"1", "Alpha", "B", 0, 0, 0},     {"4", "Zeta", "B", 0, 0, 0},
        {"5", "Any", "A", 0, 0, 0},       {"6", "E\xCC\x81t\xC3\xA9", "A", 0, 0, 0},  // "É" typed as E and an accent
        {"7", "\xC3\x89t", "A", 0, 0, 0},
    };
    sortCalendarSources(sources);
    std::vector<std::string> order;
    for (const CalendarSource& s : sources) order.push_back(s.id);
    // Account A comes before B. "Ét" comes before "Été" although one accent is a single character
    // and the other is typed apart, so both spellings must compare alike. The two "Alpha" fall
    // back to their ids, 1 then 2, while "Zeta" precedes "zeta" against the order of their ids.
    EXPECT_EQ(order, (std::vector<std::string>{"5", "7", "6", "1", "2", "4", "3"}));
}

// The body is inserted as it is, so each of its lines must bring its own CRLF.
std::string calendarWith(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

TEST(DesktopStoreMapping, TodosTakeTheirListAndUidAsID) {
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:/freeassociation.sourceforge.net/Europe/Berlin\r\nBEGIN:STANDARD\r\n"
        "DTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
        "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
        "END:VTIMEZONE\r\n";
    // The reader's zone is New York, but the to-do names Berlin, an hour ahead of UTC in December:
    // 09:00 there is 08:00 UTC. Read on New York's clock it would be 14:00 UTC.
    const auto todo = desktopTodo(
        calendarWith(zone + "BEGIN:VTODO\r\nUID:milk@example.com\r\nSUMMARY:Buy milk\r\n"
                            "DUE;TZID=/freeassociation.sourceforge.net/Europe/Berlin:20261220T090000\r\nEND:VTODO\r\n"),
        "system-task-list", "America/New_York");
    ASSERT_TRUE(todo);
    EXPECT_EQ(todo->item.id, "system-task-list/milk@example.com");
    EXPECT_EQ(todo->item.listID, "system-task-list");
    EXPECT_EQ(todo->item.title, "Buy milk");
    ASSERT_TRUE(todo->item.due);
    EXPECT_EQ(todo->item.due->date, Date::fromUnix(1797753600));  // 08:00 UTC
    EXPECT_FALSE(todo->item.isCompleted);

    // A cancelled to-do is still returned, with a mark, whereas one without a UID gives nothing
    // because no id can be built for it.
    const auto cancelled =
        desktopTodo(calendarWith("BEGIN:VTODO\r\nUID:x\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n"), "l", "UTC");
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->isCancelled);
    EXPECT_FALSE(desktopTodo(calendarWith("BEGIN:VTODO\r\nSUMMARY:No uid\r\nEND:VTODO\r\n"), "l", "UTC"));
}

// An instance as the store hands it over: the event's text and its times.
struct Instance {
    // Owns the parsed tree that instance.event points into, so the two must travel together.
    IcalComponent root;
    DesktopInstance instance;
};

// The times come as arguments and are not taken from the text, so a case can pair any text with
// any occurrence. The caller must hold the libical lock.
Instance instanceOf(const LibicalLocked& held, const std::string& event, icaltimetype start, icaltimetype end) {
    Instance made{parseIcal(event, held), {}};
    made.instance.event = firstIcalOf(made.root.get(), ICAL_VEVENT_COMPONENT);
    made.instance.start = start;
    made.instance.end = end;
    return made;
}

// Text without a Z parses as a floating time; setting the zone labels that clock time and does not
// shift it.
icaltimetype zoned(const char* text, const char* zone) {
    icaltimetype time = icaltime_from_string(text);
    time.zone = icaltimezone_get_builtin_timezone(zone);
    return time;
}

// The window has no practical bounds, so no case loses its event to the range. The addresses are
// those counted as the user's own.
EventReading readingOf(std::vector<std::string> addresses = {}) {
    return EventReading{"system-calendar",
                        {Date::distantPast(), Date::distantFuture()},
                        "Europe/Berlin",
                        std::move(addresses),
                        "fallback"};
}

// Moving an occurrence changes its start but not its id, which ends in the RECURRENCE-ID's
// instant: 09:00 in New York, 14:00 UTC.
TEST(DesktopStoreMapping, AMovedOccurrenceKeepsTheIDOfItsOriginalTime) {
    const LibicalLock guard;
    const Instance moved =
        instanceOf(guard,
                   "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
                   "RECURRENCE-ID;TZID=America/New_York:20261223T090000\r\n"
                   "DTSTART;TZID=America/New_York:20261223T110000\r\nDTEND;TZID=America/New_York:20261223T113000\r\n"
                   "END:VEVENT\r\n",
                   zoned("20261223T110000", "America/New_York"), zoned("20261223T113000", "America/New_York"));
    // Resolves the TZID written in the text; the cases whose text names no zone pass null instead.
    const auto zones = [](const char* tzid) { return icaltimezone_get_builtin_timezone(tzid); };
    const auto event = desktopEvent(guard, moved.instance, readingOf(), zones);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->start, Date::fromUnix(1797984000 + 16 * 3600));  // 11:00 in New York is 16:00 UTC
    EXPECT_EQ(event->end, event->start.adding(1800));
    EXPECT_EQ(event->occurrenceStart, Date::fromUnix(1797984000 + 14 * 3600));
    EXPECT_EQ(event->id, "system-calendar|standup|" + secondsText(event->occurrenceStart.sinceReference));
    EXPECT_EQ(event->externalID, "standup");
    EXPECT_EQ(event->timeZoneID, "America/New_York");
    EXPECT_FALSE(event->isAllDay);
}

TEST(DesktopStoreMapping, DatesAndFloatingTimesAreTheUsersOwn) {
    const LibicalLock guard;
    const DayCalendar berlin = DayCalendar::inZone("Europe/Berlin");
    const Instance allDay = instanceOf(guard,
                                       "BEGIN:VEVENT\r\nUID:trip\r\nSUMMARY:\r\nDTSTART;VALUE=DATE:20261224\r\n"
                                       "DTEND;VALUE=DATE:20261226\r\nEND:VEVENT\r\n",
                                       icaltime_from_string("20261224"), icaltime_from_string("20261226"));
    // DTEND is the first day after the event, so this trip covers the 24th and 25th, and both ends
    // are midnights in Berlin.
    const auto trip = desktopEvent(guard, allDay.instance, readingOf(), nullptr);
    ASSERT_TRUE(trip);
    EXPECT_TRUE(trip->isAllDay);
    EXPECT_EQ(trip->start, berlin.startOfDay(CivilDay{2026, 12, 24}));
    EXPECT_EQ(trip->end, berlin.startOfDay(CivilDay{2026, 12, 26}));
    EXPECT_EQ(trip->title, "Untitled event");
    EXPECT_FALSE(trip->timeZoneID);

    const Instance floating = instanceOf(guard, "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n",
                                         icaltime_from_string("20261224T090000"), icaltime_null_time());
    // A null end makes an event of no length, and a time without a zone is read on the user's
    // clock.
    const auto atNine = desktopEvent(guard, floating.instance, readingOf(), nullptr);
    ASSERT_TRUE(atNine);
    EXPECT_EQ(atNine->start, berlin.instantOf(CivilDay{2026, 12, 24}, 9 * 3600.0));
    EXPECT_EQ(atNine->end, atNine->start);

    // An end before the start gives no event at all.
    const Instance backwards = instanceOf(guard, "BEGIN:VEVENT\r\nUID:b\r\nEND:VEVENT\r\n",
                                          zoned("20261224T100000", "UTC"), zoned("20261224T090000", "UTC"));
    EXPECT_FALSE(desktopEvent(guard, backwards.instance, readingOf(), nullptr));
}

TEST(DesktopStoreMapping, AnInvitationTheUserDeclinedIsMarked) {
    const LibicalLock guard;
    const std::string text =
        "BEGIN:VEVENT\r\nUID:review\r\nSUMMARY:Review\r\nORGANIZER;CN=Bob:mailto:bob@example.com\r\n"
        "ATTENDEE;CN=Ann;PARTSTAT=DECLINED:mailto:Ann@Example.com\r\nATTENDEE;CN=Cy;PARTSTAT=ACCEPTED:mailto:cy@x.org\r\n"
        "END:VEVENT\r\n";
    const Instance review = instanceOf(guard, text, zoned("20261224T100000", "UTC"), zoned("20261224T110000", "UTC"));
    // The address matches although the text writes it with capitals.
    const auto declined = desktopEvent(guard, review.instance, readingOf({"ann@example.com"}), nullptr);
    ASSERT_TRUE(declined);
    EXPECT_TRUE(declined->isDeclined);
    EXPECT_EQ(declined->organizer, "Bob");
    EXPECT_EQ(declined->attendees, (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_EQ(declined->timeZoneID, "UTC");
    // The same event read as Cy, who accepted, is not declined: another person's refusal does not
    // count.
    EXPECT_FALSE(desktopEvent(guard, review.instance, readingOf({"cy@x.org"}), nullptr)->isDeclined);
}

}  // namespace
