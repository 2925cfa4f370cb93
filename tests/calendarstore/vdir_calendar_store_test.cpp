/*
 * Checks two layers: turning iCalendar text into event occurrences, and a store that serves such
 * files from a folder tree. The text tests build small calendars from string helpers and read them
 * for March 2026 with Berlin as the local zone, while their expected values are given in UTC. The
 * store tests share a fixture that fills a temporary folder and gives the store an executor run by
 * hand, so a read makes progress only when the test runs the queued work. Its answer then arrives
 * through the Qt event loop, which is why those tests run the executor first and process events
 * afterwards. The last groups cover the parsing of the user's addresses and where the folder
 * chooser starts.
 */
#include "calendarstore/vdir_calendar_store.h"

#include <filesystem>
#include <set>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "calendardata/day_calendar.h"
#include "calendardata/ical_events.h"
#include "calendarstore/calendar_folder_settings.h"
#include "event_loop.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// The tests write into folders they have not created, so they count on writeText making the
// missing parents.
void write(const fs::path& path, const std::string& text) { writeText(path.string(), text); }

// The body is put directly before END:VCALENDAR, so it has to end with its own CRLF. Several
// components can be joined into one body, as the weekly series below does.
std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Every property passed in needs its closing CRLF, the last one too, or END:VEVENT would run on
// from its value. The stamp is fixed, so the same lines give the same text each time.
std::string vevent(const std::string& lines) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20260101T100000Z\r\n" + lines + "END:VEVENT\r\n";
}

// Hours count from UTC midnight and may be left out. A Berlin time is written one hour less in
// winter and two hours less in summer: 09:00 on 2 March is utc(2026, 3, 2, 8), on 30 March
// utc(2026, 3, 30, 7).
Date utc(int year, int month, int day, double hours = 0) {
    return DayCalendar::utc().instantOf(CivilDay{year, month, day}, hours * 3600);
}

// The default window for reading. It is bounded in UTC, not at Berlin's midnights, so a test event
// close to either end of the month needs its offset worked out first.
const DateInterval march{utc(2026, 3, 1), utc(2026, 4, 1)};

// A weekly standup in Berlin: the 9th left out, the 16th moved to the 17th
// in the afternoon, and the 30th after the clocks went forward.
const std::string weekly =
    calendar(vevent("UID:standup\r\nSUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                    "DTEND;TZID=Europe/Berlin:20260302T093000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
                    "EXDATE;TZID=Europe/Berlin:20260309T090000\r\n") +
             vevent("UID:standup\r\nSUMMARY:Standup (moved)\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
                    "DTSTART;TZID=Europe/Berlin:20260317T140000\r\nDTEND;TZID=Europe/Berlin:20260317T143000\r\n"));

// Reads with fixed surroundings: "cal" becomes the first part of each event's id and "file" stands
// in where an event has no UID. The final value() throws when the text cannot be read at all, so a
// test that expects such a failure has to call readEventOccurrences itself.
std::vector<CalendarEvent> occurrences(const std::string& text, std::vector<std::string> addresses = {},
                                       DateInterval interval = march) {
    EventReading reading{"cal", interval, "Europe/Berlin", std::move(addresses), "file"};
    return readEventOccurrences(text, reading).value();
}

}  // namespace

TEST(IcalEvents, ExpandsAWeeklyRuleWithAnExceptionAndAMovedOccurrence) {
    auto events = occurrences(weekly);
    // Sorting by start keeps the test from depending on the order in which the reader returns the
    // rule's occurrences and the override.
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.start.sinceReference < b.start.sinceReference; });
    struct Expected {
        Date start;
        Date occurrence;
        std::string title;
    };
    // COUNT=5 gives the 2nd, 9th, 16th, 23rd and 30th. The excluded 9th still uses up one of the
    // five, so four events are left, and the series does not stretch into April to make up for it.
    const std::vector<Expected> expected{
        {utc(2026, 3, 2, 8), utc(2026, 3, 2, 8), "Standup"},
        {utc(2026, 3, 17, 13), utc(2026, 3, 16, 8), "Standup (moved)"},
        {utc(2026, 3, 23, 8), utc(2026, 3, 23, 8), "Standup"},
        {utc(2026, 3, 30, 7), utc(2026, 3, 30, 7), "Standup"},  // summer time: 09:00 is 07:00 UTC
    };
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].start, expected[i].start);
        EXPECT_EQ(events[i].end, expected[i].start.adding(1800));
        EXPECT_EQ(events[i].occurrenceStart, expected[i].occurrence);
        EXPECT_EQ(events[i].title, expected[i].title);
        // The id is built from the time the rule gave, not from where the occurrence was moved.
        // The standup shown on the 17th at 13:00 UTC is therefore keyed by the 16th at 08:00 UTC,
        // and moving it again would leave its id unchanged.
        EXPECT_EQ(events[i].id, "cal|standup|" + secondsText(expected[i].occurrence.sinceReference));
        EXPECT_EQ(events[i].externalID, "standup");
        EXPECT_EQ(events[i].timeZoneID, "Europe/Berlin");
        EXPECT_FALSE(events[i].isAllDay);
    }
    // Only the occurrences inside the interval.
    EXPECT_EQ(occurrences(weekly, {}, {utc(2026, 3, 20), utc(2026, 3, 25)}).size(), 1u);
}

TEST(IcalEvents, ExtraDatesExcludedDaysAndLoneOverrides) {
    // A daily all-day rule with one day excluded and one extra period; an
    // override whose master is elsewhere still shows, under its own UID.
    const auto events =
        occurrences(calendar(vevent("UID:gym\r\nDTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                                    "EXDATE;VALUE=DATE:20260303\r\nRDATE;VALUE=DATE:20260320\r\n") +
                             vevent("UID:lone\r\nRECURRENCE-ID:20260310T090000Z\r\nDTSTART:20260310T100000Z\r\n"
                                    "DTEND:20260310T110000Z\r\n")));
    std::map<std::string, std::vector<Date>> starts;
    // Grouping by UID separates the gym series from the lone override, so each can be checked
    // whatever order they come in.
    for (const auto& e : events) starts[e.externalID.value()].push_back(e.start);
    for (auto& [uid, list] : starts)
        std::sort(list.begin(), list.end(), [](Date a, Date b) { return a.sinceReference < b.sinceReference; });
    // The rule gives the 2nd, 3rd and 4th; the 3rd is excluded and the 20th added. All-day starts
    // are Berlin midnights, which in winter fall at 23:00 UTC on the day before, hence the 1st,
    // 3rd and 19th.
    EXPECT_EQ(starts["gym"], (std::vector<Date>{utc(2026, 3, 1, 23), utc(2026, 3, 3, 23), utc(2026, 3, 19, 23)}));
    ASSERT_EQ(starts["lone"].size(), 1u);
    EXPECT_EQ(starts["lone"][0], utc(2026, 3, 10, 10));
}

TEST(IcalEvents, AllDayAndFloatingTimesAreLocal) {
    // Three days across the change to summer time: local midnights, the end exclusive.
    const auto allDay = occurrences(
        calendar(vevent("UID:trip\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20260328\r\nDTEND;VALUE=DATE:20260331\r\n")));
    ASSERT_EQ(allDay.size(), 1u);
    EXPECT_TRUE(allDay[0].isAllDay);
    EXPECT_EQ(allDay[0].start, utc(2026, 3, 27, 23));
    // Midnight on the 31st is already summer time, so it falls at 22:00 UTC while the start fell
    // at 23:00. The trip lasts 71 hours, and an end computed as three times 24 hours would be an
    // hour late.
    EXPECT_EQ(allDay[0].end, utc(2026, 3, 30, 22));
    EXPECT_EQ(allDay[0].timeZoneID, std::nullopt);

    // A date alone lasts its day; a floating time and an unknown zone read as local time.
    const auto day = occurrences(calendar(vevent("UID:d\r\nDTSTART;VALUE=DATE:20260310\r\n")));
    ASSERT_EQ(day.size(), 1u);
    // With no DTEND the event runs to the next local midnight, the start of the 11th in Berlin,
    // which is 23:00 UTC on the 10th.
    EXPECT_EQ(day[0].end, utc(2026, 3, 10, 23));
    EXPECT_EQ(day[0].title, CalendarEvent::untitledTitle);
    // Noon in Berlin is 11:00 UTC on this day. The zone name in the second case does not exist,
    // and the event must still be shown rather than dropped.
    for (const std::string start : {"DTSTART:20260310T120000", "DTSTART;TZID=Mars/Olympus:20260310T120000"}) {
        SCOPED_TRACE(start);
        const auto local = occurrences(calendar(vevent("UID:f\r\n" + start + "\r\nDURATION:PT1H\r\n")));
        ASSERT_EQ(local.size(), 1u);
        EXPECT_EQ(local[0].start, utc(2026, 3, 10, 11));
        EXPECT_EQ(local[0].end, utc(2026, 3, 10, 12));
    }
    // A zone described by the file itself wins over the built-in one of the same name.
    const auto own = occurrences(
        calendar("BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\n"
                 "TZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                 vevent("UID:o\r\nDTSTART;TZID=Office:20260310T120000\r\n")));
    ASSERT_EQ(own.size(), 1u);
    // Noon at the file's own offset of +03:00 is 09:00 UTC. Falling back to Berlin would have
    // given 11:00, so this value shows that the VTIMEZONE was used.
    EXPECT_EQ(own[0].start, utc(2026, 3, 10, 9));
}

TEST(IcalEvents, FlagsPeopleAndTexts) {
    std::string attendees;
    // Guest 5 has no CN, which puts a nameless attendee inside the part of the list that is kept.
    // With 149 guests written first, the user comes last, far beyond the number of names shown.
    for (int i = 0; i < 149; ++i)
        attendees += "ATTENDEE" + (i == 5 ? std::string() : ";CN=Guest " + std::to_string(i)) + ":mailto:g" +
                     std::to_string(i) + "@x.org\r\n";
    attendees += "ATTENDEE;PARTSTAT=DECLINED:MAILTO:Me@Example.org\r\n";
    const std::string text =
        calendar(vevent("UID:inv\r\nSUMMARY:Review\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n"
                        "TRANSP:TRANSPARENT\r\nSTATUS:CANCELLED\r\nURL:https://meet.example.org/abc\r\n"
                        "LOCATION:" +
                        std::string(5000, 'L') + "\r\nDESCRIPTION:" + std::string(70000, 'n') +
                        "\r\n"
                        "ORGANIZER:mailto:boss@example.org\r\n" +
                        attendees));
    // The address differs in case from the one in the file, and the scheme there is in capitals,
    // so the match has to ignore both.
    const auto declined = occurrences(text, {"me@example.org"});
    ASSERT_EQ(declined.size(), 1u);
    const CalendarEvent& e = declined[0];
    EXPECT_TRUE(e.isDeclined) << "the user as the 150th attendee";
    EXPECT_TRUE(e.isFree);
    EXPECT_TRUE(e.isCancelled);
    EXPECT_EQ(e.url, QUrl("https://meet.example.org/abc"));
    // The file holds 5000 characters of location and 70000 of notes. Both are cut to their limits,
    // and the event itself is kept.
    EXPECT_EQ(e.location.size(), 4096u);
    EXPECT_EQ(e.notes.size(), 65536u);
    EXPECT_EQ(e.organizer, "") << "no name given: none shown";
    // Guests 0 to 99 are counted before the nameless one is dropped, so 99 remain and no later
    // guest moves up to fill the gap. That is also why index 5 holds Guest 6.
    ASSERT_EQ(e.attendees.size(), 99u) << "the first 100, less the one without a name";
    EXPECT_EQ(e.attendees[0], "Guest 0");
    EXPECT_EQ(e.attendees[5], "Guest 6");
    EXPECT_EQ(e.timeZoneID, "UTC");
    EXPECT_FALSE(occurrences(text)[0].isDeclined) << "no addresses: nothing declined";
    EXPECT_FALSE(occurrences(text, {"other@example.org"})[0].isDeclined);
}

// Exports that repeat a UID without RECURRENCE-ID hold separate events:
// each is shown, under an id of its own that the next read gives it again.
TEST(IcalEvents, EventsSharingAUidWithoutARecurrenceIdAreAllRead) {
    // The first two share both UID and start, so an id made from those two alone would be the same
    // for both. The third differs by a day.
    const std::string twice =
        calendar(vevent("UID:dup\r\nSUMMARY:First\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n") +
                 vevent("UID:dup\r\nSUMMARY:Second\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n") +
                 vevent("UID:dup\r\nSUMMARY:Third\r\nDTSTART:20260311T090000Z\r\nDTEND:20260311T100000Z\r\n"));
    const auto first = occurrences(twice);
    ASSERT_EQ(first.size(), 3u);
    std::set<std::string> ids;
    std::set<std::string> titles;
    for (const CalendarEvent& event : first) {
        ids.insert(event.id);
        titles.insert(event.title);
        EXPECT_EQ(event.externalID, "dup");
    }
    EXPECT_EQ(ids.size(), 3u) << "keyed apart";
    EXPECT_EQ(titles, (std::set<std::string>{"First", "Second", "Third"}));
    const auto again = occurrences(twice);
    // Comparing position by position also requires the second read to return the events in the
    // same order.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].id, first[i].id) << "stable across reads";
}

TEST(IcalEvents, SkipsWhatCannotBeReadAndBoundsRecurrence) {
    EventReading reading{"cal", march, "Europe/Berlin", {}, "file"};
    // Text that is no calendar gives no value, which differs from a readable calendar without
    // occurrences: that gives an empty list, as the checks further down show.
    EXPECT_EQ(readEventOccurrences("BEGIN:VCALENDAR\r\nthis is not", reading), std::nullopt);
    EXPECT_EQ(readEventOccurrences("", reading), std::nullopt);
    // A bare event, outside any calendar, with an extra date in a named zone.
    const auto bare = readEventOccurrences(
        "BEGIN:VEVENT\r\nUID:bare\r\nDTSTART:20260302T090000Z\r\nRDATE;TZID=Europe/Berlin:20260310T120000\r\n"
        "END:VEVENT\r\n",
        reading);
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->size(), 2u);
    // The extra date is noon in Berlin, 11:00 UTC, although the event's own start is given in UTC.
    // Each date is read in the zone it names.
    EXPECT_TRUE(std::any_of(bare->begin(), bare->end(), [](const auto& e) { return e.start == utc(2026, 3, 10, 11); }));
    // An end before the start, and no start at all: no occurrence; an end equal to the start: one.
    EXPECT_TRUE(
        occurrences(calendar(vevent("UID:b\r\nDTSTART:20260310T100000Z\r\nDTEND:20260310T090000Z\r\n"))).empty());
    EXPECT_TRUE(occurrences(calendar(vevent("UID:n\r\nSUMMARY:x\r\n"))).empty());
    EXPECT_EQ(occurrences(calendar(vevent("UID:z\r\nDTSTART:20260310T100000Z\r\nDTEND:20260310T100000Z\r\n"))).size(),
              1u);
    // A rule firing every minute yields at most the cap.
    const auto many = occurrences(calendar(vevent("UID:m\r\nDTSTART:20260310T100000Z\r\nRRULE:FREQ=MINUTELY\r\n")));
    // The rule has neither COUNT nor UNTIL, and about 31,000 minutes lie between its start and the
    // end of March. Without the cap a single small file could fill the whole answer.
    EXPECT_EQ(many.size(), maxOccurrencesPerEvent);
    // Without a UID, the file's name stands in; bytes that are not UTF-8 become replacement characters.
    const auto odd = occurrences(calendar(vevent("DTSTART:20260310T100000Z\r\nSUMMARY:caf\xe9\r\n")));
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].id.substr(0, 9), "cal|file|");
    EXPECT_EQ(odd[0].title, "caf\xef\xbf\xbd");
}

namespace {

// A folder with a calendar under an account, a coloured local one, a list of
// to-dos, an empty collection and a hidden one.
struct CalendarFixture {
    TemporaryFolder temporary;
    fs::path root = fs::path(temporary.path()) / "calendars";
    std::string chosen = root.string();
    // Not owned here: the executor is handed to the store in build(), and the pointer is good only
    // as long as that store lives.
    ManualExecutor* executor = nullptr;
    std::unique_ptr<VdirCalendarStore> store;

    CalendarFixture() {
        ensureCoreApplication();
        write(root / "fastmail" / "work" / "displayname", "Work\n");
        write(root / "fastmail" / "work" / "standup.ics", weekly);
        // Sits beside a good file to show that an unreadable item costs only itself: the calendar
        // still yields the standup's four events.
        write(root / "fastmail" / "work" / "broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:garbage");
        write(root / "home" / "color", "#336699\n");
        write(root / "home" / "trip.ics", calendar(vevent("UID:trip\r\nDTSTART;VALUE=DATE:20260328\r\n")));
        write(root / "tasks" / "milk.ics", calendar("BEGIN:VTODO\r\nUID:milk\r\nSUMMARY:Milk\r\nEND:VTODO\r\n"));
        fs::create_directories(root / "empty");
        write(root / ".hidden" / "x.ics", weekly);
        build();
    }

    // Replaces the store and points executor at the new one. A test may call it again for another
    // timeout, after which pointers taken from the earlier store or executor no longer hold.
    void build(double timeout = 15) {
        auto owned = std::make_unique<ManualExecutor>();
        // The pointer is taken before the ownership moves into the options, as owned is empty
        // after that.
        executor = owned.get();
        VdirCalendarStore::Options options;
        // The path is looked up through the fixture at each call, so a test can switch folders by
        // assigning chosen, without building a new store.
        options.folder = [this] { return chosen; };
        options.localZone = [] { return std::string("Europe/Berlin"); };
        options.fetchTimeout = timeout;
        options.executor = std::move(owned);
        store = std::make_unique<VdirCalendarStore>(std::move(options));
    }

    // Asks for March and drives the read to its end. The callback writes to a local variable, so
    // the answer has to come before this returns. If it does not, value() throws and the test
    // fails there.
    CalendarReading::FetchResult fetch(std::set<std::string> ids) {
        std::optional<CalendarReading::FetchResult> answer;
        store->fetch(march, std::move(ids), [&answer](CalendarReading::FetchResult r) { answer = std::move(r); });
        EXPECT_FALSE(answer) << "answers come later, never inside the call";
        // Runs the queued read. Its answer is delivered by the event loop, so processing events
        // before this would find nothing to deliver.
        executor->runAll();
        QCoreApplication::processEvents();
        return answer.value();
    }
};

}  // namespace

TEST(VdirCalendarStore, ListsCalendarsSortedAndReadsTheChosenOnes) {
    CalendarFixture f;
    // The to-do list is asked for by name as well, to show that naming a folder does not make it a
    // calendar: it appears neither in the list nor in the event counts.
    const auto result = f.fetch({"fastmail/work", "home", "tasks"});
    const auto& snapshot = std::get<CalendarSnapshot>(result);
    std::vector<std::tuple<std::string, std::string, std::string>> calendars;
    for (const auto& c : snapshot.calendars) calendars.emplace_back(c.account, c.title, c.id);
    // Sorted by account and then by title. Folders directly under the root share one local account
    // and use their own name as title when they have no displayname. The id is the path relative
    // to the root.
    EXPECT_EQ(calendars, (decltype(calendars){{"On This Computer", "empty", "empty"},
                                              {"On This Computer", "home", "home"},
                                              {"fastmail", "Work", "fastmail/work"}}))
        << "a list of to-dos and a hidden folder are no calendars";
    // The colour #336699 splits into 0x33, 0x66 and 0x99, so red is 51/255 = 0.2 and blue 153/255
    // = 0.6.
    EXPECT_DOUBLE_EQ(snapshot.calendars[1].red, 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(snapshot.calendars[1].blue, 0x99 / 255.0);
    // A calendar without a color file gets this fixed default.
    EXPECT_EQ(std::tie(snapshot.calendars[0].red, snapshot.calendars[0].green, snapshot.calendars[0].blue),
              std::make_tuple(0.65, 0.3, 0.6));
    std::map<std::string, int> perCalendar;
    for (const auto& e : snapshot.events) ++perCalendar[e.calendarID];
    // The weekly series gives four events in March and the trip one. The empty calendar was not
    // asked for and has no entry.
    EXPECT_EQ(perCalendar, (std::map<std::string, int>{{"fastmail/work", 4}, {"home", 1}}));

    // An empty choice means no events, not all of them, while the list of calendars stays complete
    // so that there is something to choose from.
    const auto none = std::get<CalendarSnapshot>(f.fetch({}));
    EXPECT_EQ(none.calendars, snapshot.calendars);
    EXPECT_TRUE(none.events.empty());
}

TEST(VdirCalendarStore, SortsTitlesByTheirComposedForm) {
    // The folder names are picked so that sorting by id would give a, b, c, and sorting by raw
    // bytes would put b before a, because its title starts with a plain "e" (0x65) and the other
    // with 0xC3. Composed, both titles start with the same letter, and "a" comes before "b".
    CalendarFixture f;
    write(f.root / "acct" / "b" / "displayname",
          "e\xcc\x81"
          "b\n");  // "éb", the accent apart
    write(f.root / "acct" / "a" / "displayname",
          "\xc3\xa9"
          "a\n");  // "éa", one character
    write(f.root / "acct" / "c" / "displayname", "Zed\n");  // upper case before lower
    const auto snapshot = std::get<CalendarSnapshot>(f.fetch({}));
    std::vector<std::string> ids;
    // The fixture's own calendars are in the snapshot too, so only the account made here is
    // compared.
    for (const auto& c : snapshot.calendars)
        if (c.account == "acct") ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"acct/c", "acct/a", "acct/b"}));
}

TEST(VdirCalendarStore, AccessFollowsTheFolder) {
    CalendarFixture f;
    EXPECT_EQ(f.store->authorization(), CalendarAuthorization::authorized);
    f.chosen = (f.root / "missing").string();
    EXPECT_EQ(std::get<CalendarReadError>(f.fetch({"home"})), CalendarReadError::unavailable)
        << "a folder that is not there (yet) is no refusal";
    EXPECT_EQ(f.store->authorization(), CalendarAuthorization::authorized);
    // A folder that comes back is seen by the look the next question starts.
    int changes = 0;
    QObject::connect(f.store.get(), &VdirCalendarStore::filesChanged, [&changes] { ++changes; });
    // The folder has to exist before the executor runs, so that the look still waiting there finds
    // it.
    fs::create_directories(f.root / "missing");
    f.executor->runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.store->authorization(), CalendarAuthorization::authorized);
    EXPECT_EQ(changes, 1) << "so the card reads it again";
    f.chosen = "";
    // An empty path means that no folder has been chosen yet, which is kept apart from a chosen
    // folder that is missing.
    EXPECT_EQ(f.store->authorization(), CalendarAuthorization::notDetermined);
    // The outer optional tells whether the callback ran, the inner one holds what it was given.
    std::optional<std::optional<CalendarAuthorization>> asked;
    f.store->requestAccess([&asked](std::optional<CalendarAuthorization> a) { asked = a; });
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, std::optional<CalendarAuthorization>(CalendarAuthorization::notDetermined));
}

TEST(VdirCalendarStore, SkipsLinksFifosAndOversizedFiles) {
    CalendarFixture f;
    const fs::path home = f.root / "home";
    // The link leads to a readable calendar with four events in March, so following it would show
    // in the count.
    fs::create_symlink(f.root / "fastmail" / "work" / "standup.ics", home / "link.ics");
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // a plain open would hang the read.
    ASSERT_EQ(::mkfifo((home / "pipe.ics").c_str(), 0600), 0);
    // The description alone is as long as the limit, so the whole file exceeds it. Its event lies
    // in March and would be counted if the file were read.
    write(home / "huge.ics", calendar(vevent("UID:huge\r\nDTSTART:20260310T100000Z\r\nDESCRIPTION:" +
                                             std::string(VdirFolder::itemSizeLimit, 'x') + "\r\n")));
    const auto snapshot = std::get<CalendarSnapshot>(f.fetch({"home"}));
    // Only the fixture's trip remains, which also shows that the skipped entries do not make the
    // whole calendar fail.
    ASSERT_EQ(snapshot.events.size(), 1u);
    EXPECT_EQ(snapshot.events[0].externalID, "trip");
}

TEST(VdirCalendarStore, AReadThatTakesTooLongAnswersUnavailable) {
    CalendarFixture f;
    f.build(0.01);
    std::optional<CalendarReading::FetchResult> answer;
    // The executor is deliberately not run, so the read never gets going and only the timeout can
    // answer. This is why the fixture's fetch(), which runs it at once, is not used here.
    f.store->fetch(march, {"home"}, [&answer](CalendarReading::FetchResult r) { answer = std::move(r); });
    ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }, 2000));
    EXPECT_EQ(std::get<CalendarReadError>(*answer), CalendarReadError::unavailable);
    f.executor->runAll();  // the stopped read answers nothing more
    QCoreApplication::processEvents();
}

TEST(CalendarFolderSettings, ReadsTheUsersAddresses) {
    // Commas, semicolons and white space all separate addresses, and empty pieces between them are
    // dropped. The scheme is removed in either case, and one with nothing behind it gives no
    // address.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"me@example.org", {"me@example.org"}},
        {"MAILTO:me@example.org, work@example.org;;  x@y.z\n", {"me@example.org", "work@example.org", "x@y.z"}},
        {"mailto:", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseUserAddresses(text), expected) << text;
}

TEST(CalendarFolderSettings, TheChooserOpensAtTheUsualFolderElseAtHome) {
    TemporaryFolder home;
    // Has to be checked before the usual folder is created below, as the answer depends on what
    // exists at the moment of the call.
    EXPECT_EQ(calendarFolderChooserStart(home.path()), home.path()) << "not the working folder";
    std::filesystem::create_directories(home.path() + "/.local/share/calendars");
    EXPECT_EQ(calendarFolderChooserStart(home.path()), home.path() + "/.local/share/calendars");
}

TEST(VdirCalendarStore, AnnouncesChangesInTheCalendarsItRead) {
    CalendarFixture f;
    int changes = 0;
    QObject::connect(f.store.get(), &VdirCalendarStore::filesChanged, [&changes] { ++changes; });
    // No calendar is chosen, yet a change inside one must still be announced. The read comes
    // before the write because it is what makes the store know these folders.
    f.fetch({});
    write(f.root / "fastmail" / "work" / "new.ics", weekly);
    // One write may be announced more than once, so the test asks for at least one signal and not
    // for an exact number.
    EXPECT_TRUE(spinUntil([&changes] { return changes > 0; }, 2000));
}
