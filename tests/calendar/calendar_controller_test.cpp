/*
 * Drives the calendar controller through its public calls, with fakes in place of the store, the
 * link chooser, the scheduler and the clock. Reads, access requests and link questions stay open
 * until a test resolves or answers them, which lets it change settings, selection, access or event
 * data in between and see how a late result is treated. Time moves by assigning the fixture's now
 * and calling tick() or refresh(), while the chooser's time limit runs on the scheduler. Most
 * tests begin with load(), which enables the controller and completes its first read.
 */
#include <gtest/gtest.h>

#include "calendar/calendar_controller.h"
#include "calendar_fixtures.h"
#include "clock_scheduler.h"
#include "fake_calendar.h"
#include "log_capture.h"

using namespace perchlight;
using perchlight::testing::ClockScheduler;
using perchlight::testing::FakeCalendarStore;
using perchlight::testing::FakeLinkChooser;
using perchlight::testing::localDate;
using perchlight::testing::LogCapture;
using perchlight::testing::timedEvent;
using perchlight::testing::today;

namespace {

// Hours count from the start of the test day and may be fractional, negative or beyond 24: -1 lies
// in the previous evening, 50 is 02:00 two days on. The notes are where these tests put meeting
// links, and "work" is one of the two calendars the fixture selects.
CalendarEvent meeting(std::string id, double from, double to, std::string notes = {}, std::string calendar = "work") {
    CalendarEvent event = timedEvent(std::move(id), today(from), today(to), std::move(calendar));
    event.notes = std::move(notes);
    return event;
}

// Two links of the same provider, so neither stands out and the chooser has to be asked. Answers
// are indexes in this order: 1 means the link ending in 2.
const std::string twoZooms = "https://zoom.us/j/1 or https://zoom.us/j/2";

struct ControllerFixture : ::testing::Test {
    // Both pointers are borrowed: build() moves the fakes into the controller, so they live as
    // long as it does. After another build() a copy taken earlier is dangling.
    FakeCalendarStore* store = nullptr;
    FakeLinkChooser* chooser = nullptr;
    ClockScheduler scheduler;
    Date now = today(8);
    // Declared after scheduler and now, which its environment refers to. Members are destroyed in
    // reverse order, so the controller goes first and never outlives them.
    std::unique_ptr<CalendarController> controller;
    int interactions = 0;

    void SetUp() override { build(); }

    // Tests also call this midway to start over with a new controller and new fakes, whose
    // counters begin again. The scheduler, now and interactions are not reset and carry over. The
    // new controller is not enabled yet.
    void build(CalendarAuthorization access = CalendarAuthorization::authorized) {
        auto fakeStore = std::make_unique<FakeCalendarStore>();
        auto fakeChooser = std::make_unique<FakeLinkChooser>();
        store = fakeStore.get();
        chooser = fakeChooser.get();
        // Set before the store is handed over, because the controller reports the access state
        // even while it has not been enabled.
        store->access = access;
        store->contents.calendars = {{"work", "Work", "Google", 0, 0, 1},
                                     {"home", "Home", "On This Computer", 1, 0, 0}};
        CalendarSettings settings;
        // Both calendars are chosen, so events of either one pass the filter unless a test narrows
        // it.
        settings.calendarIDs = {"work", "home"};
        // The clock closure reads the fixture's now at each call, so assigning it is enough to
        // move time. The time zone is fixed to keep day boundaries independent of the machine. The
        // 12 is the wait for a chooser's answer in scheduler seconds: at 11.9 the question is
        // still open, at 12.1 it has been given up.
        controller = std::make_unique<CalendarController>(
            std::move(fakeStore), settings, std::move(fakeChooser),
            CalendarController::Environment{[this] { return now; }, [] { return UserCalendar("Europe/Berlin"); },
                                            &scheduler, 12});
        controller->onInteraction = [this] { ++interactions; };
    }

    // Enabled and read once with these events.
    void load(std::vector<CalendarEvent> events) {
        // Filled in before enabling, since enabling is what starts the read that delivers them.
        store->contents.events = std::move(events);
        controller->setEnabled(true);
        // A fatal assertion leaves just this helper; the calling test goes on after it.
        ASSERT_TRUE(store->resolveFetch());
    }

    std::optional<std::string> selected() const { return controller->agenda().selectedID; }
    std::optional<std::string> preferred() const {
        const auto& link = controller->preferredLink();
        // For the links used here the id equals the full URL, so tests compare it with the address
        // text.
        return link ? std::optional(link->id()) : std::nullopt;
    }
};

}  // namespace

TEST_F(ControllerFixture, StartsQuietAndReadsOnceEnabled) {
    build(CalendarAuthorization::notDetermined);
    EXPECT_EQ(controller->authorization(), CalendarAuthorization::notDetermined);
    EXPECT_TRUE(controller->intelligence().available);
    EXPECT_EQ(store->fetchCount, 0);

    build(CalendarAuthorization::denied);
    // Enabling without access starts no read and raises no error; the access state alone tells the
    // card what to say.
    controller->setEnabled(true);
    EXPECT_EQ(controller->authorization(), CalendarAuthorization::denied);
    EXPECT_EQ(store->fetchCount, 0);
    EXPECT_FALSE(controller->errorMessage());

    build();
    load({meeting("standup", 9, 9.25), meeting("review", 14, 15)});
    EXPECT_EQ(store->fetches.size(), 0u);
    EXPECT_EQ(controller->snapshot().events.size(), 2u);
    // It is 8:00, so the 9:00 event is the next to start and gets selected without any browsing.
    EXPECT_EQ(selected(), "standup");
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(ControllerFixture, RefreshesDuringAReadFoldIntoOne) {
    controller->setEnabled(true);
    EXPECT_TRUE(controller->isLoading());
    // Enabling has already started a read. The two calls during it leave one follow-up read
    // behind, not two: the count goes from 1 to 2 when the first read ends and stays there after
    // the second.
    controller->refresh();
    controller->refresh();
    EXPECT_EQ(store->fetchCount, 1);
    store->resolveFetch();
    EXPECT_EQ(store->fetchCount, 2);
    store->resolveFetch();
    EXPECT_EQ(store->fetchCount, 2);
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(ControllerFixture, StaleAndFailedReads) {
    load({meeting("a", 9, 10)});
    store->contents.events.push_back(meeting("b", 11, 12));
    controller->refresh();
    // Suspending with a read under way gives that read up: the store now holds two events, yet the
    // snapshot keeps its one and loading is over.
    controller->setSuspended(true);
    store->resolveFetch();
    EXPECT_EQ(controller->snapshot().events.size(), 1u);
    EXPECT_FALSE(controller->isLoading());

    // Resuming starts a read of its own, the one that is failed next.
    controller->setSuspended(false);
    store->resolveFetch(CalendarReadError::accessDenied);
    // Losing access empties the snapshot and the selection instead of leaving old events on show,
    // though the text is the general one about refreshing.
    EXPECT_TRUE(controller->snapshot().events.empty());
    EXPECT_FALSE(selected());
    EXPECT_EQ(controller->errorMessage(), "Calendar couldn\u2019t be refreshed. Please try again.");
    controller->refresh();
    store->resolveFetch();
    EXPECT_FALSE(controller->errorMessage());
    EXPECT_EQ(controller->snapshot().events.size(), 2u);

    // Access withdrawn while a read runs: its result is not shown.
    controller->refresh();
    store->access = CalendarAuthorization::denied;
    // The read itself succeeds here. The controller looks at the access state again when the
    // result arrives, and that decides.
    store->resolveFetch();
    EXPECT_EQ(controller->authorization(), CalendarAuthorization::denied);
    EXPECT_TRUE(controller->snapshot().events.empty());
}

// What the card shows is logged with its cause; a read failing minute after
// minute is warned about when it starts failing, not at every retry.
TEST_F(ControllerFixture, FailuresAreLoggedWithTheirCause) {
    // Created before the first read so that it sees every warning of the test.
    LogCapture log;
    load({meeting("a", 9, 10, "https://zoom.us/j/1")});
    for (int minute = 0; minute < 3; ++minute) {
        controller->refresh();
        store->resolveFetch(CalendarReadError::unavailable);
    }
    // A good read ends the failing run, so the failure after it counts as a new start and gets its
    // own line. The three failures before it gave one line together.
    controller->refresh();
    store->resolveFetch();
    controller->refresh();
    store->resolveFetch(CalendarReadError::accessDenied);

    // The denied read removed the events, so a good one is needed before preferredLink() holds a
    // value to dereference.
    controller->refresh();
    store->resolveFetch();
    controller->prepareToOpen(*controller->preferredLink(), "a", [](std::optional<QUrl>) {});
    // A failed check also starts a refresh. It is left unresolved here, so it adds no line of its
    // own to the expected list.
    store->resolveFetch(CalendarReadError::unavailable);
    controller->reportOpenFailure("the desktop did not open it");
    EXPECT_EQ(log.texts("perchlight.calendar", QtWarningMsg),
              (std::vector<std::string>{
                  "calendar refresh failed: the calendars could not be read",
                  "calendar refresh failed: no access to the calendars",
                  "meeting link not opened: its event could not be read again: the calendars could not be read",
                  "meeting link not opened: the desktop did not open it",
              }));
}

TEST_F(ControllerFixture, ConnectAsksOnlyWhereAskingHelps) {
    const std::pair<CalendarAuthorization, bool> rows[] = {
        {CalendarAuthorization::denied, false},
        {CalendarAuthorization::restricted, false},
        {CalendarAuthorization::notDetermined, true},
        {CalendarAuthorization::writeOnly, true},
    };
    for (const auto& [access, asks] : rows) {
        // A new store for each row starts the request count at zero.
        build(access);
        controller->setEnabled(true);
        controller->connect();
        EXPECT_EQ(store->accessRequestCount, asks ? 1 : 0) << static_cast<int>(access);
        EXPECT_EQ(controller->isConnecting(), asks);
    }

    build(CalendarAuthorization::notDetermined);
    controller->setEnabled(true);
    controller->connect();
    controller->refresh();  // ignored while connecting
    // A refusal and a failed request read differently: this one points to the settings, while the
    // empty answer further down suggests trying again.
    store->resolveAccess(CalendarAuthorization::denied);
    EXPECT_FALSE(controller->isConnecting());
    EXPECT_EQ(controller->errorMessage(),
              "Calendar access is unavailable. Check the calendar folder in Calendar settings.");
    // The refresh clears the connect error at once; no read is completed between the call and the
    // check.
    controller->refresh();
    EXPECT_FALSE(controller->errorMessage());

    build(CalendarAuthorization::notDetermined);
    controller->setEnabled(true);
    controller->connect();
    store->resolveAccess(std::nullopt);
    EXPECT_EQ(controller->errorMessage(), "Calendar couldn\u2019t be connected. Please try again.");
    EXPECT_EQ(store->fetchCount, 0);

    build(CalendarAuthorization::notDetermined);
    controller->setEnabled(true);
    controller->connect();
    // Granted access leads straight to the first read, with no refresh() from outside.
    store->resolveAccess(CalendarAuthorization::authorized);
    EXPECT_EQ(controller->authorization(), CalendarAuthorization::authorized);
    EXPECT_EQ(store->fetchCount, 1);
    EXPECT_FALSE(controller->errorMessage());

    // An answer after the card was turned off changes nothing.
    build(CalendarAuthorization::notDetermined);
    controller->setEnabled(true);
    controller->connect();
    controller->setEnabled(false);
    store->resolveAccess(CalendarAuthorization::authorized);
    EXPECT_EQ(controller->authorization(), CalendarAuthorization::notDetermined);
}

TEST_F(ControllerFixture, SettingsApplyAtOnceThenReadAgain) {
    load({meeting("a", 9, 10, {}, "work"), meeting("b", 11, 12, {}, "home")});
    const int reads = store->fetchCount;
    // Settings equal to the current ones cost no read.
    controller->configure(controller->settings());
    EXPECT_EQ(store->fetchCount, reads);

    CalendarSettings workOnly = controller->settings();
    workOnly.calendarIDs = {"work"};
    controller->configure(workOnly);
    // The new read is still open at this point, so the single event comes from filtering the
    // snapshot already held. The list of calendars is not filtered and keeps both entries.
    ASSERT_EQ(controller->snapshot().events.size(), 1u);
    EXPECT_EQ(controller->snapshot().calendars.size(), 2u);
    EXPECT_EQ(controller->agenda().browsableEvents.size(), 1u);
    EXPECT_EQ(store->fetchCount, reads + 1);
    // The read asks the store for the chosen calendar alone, so the filter applies at the source
    // as well.
    EXPECT_EQ(store->fetches.back().calendarIDs, (std::set<std::string>{"work"}));
}

TEST_F(ControllerFixture, SelectionOperations) {
    load({meeting("1", 9, 10), meeting("2", 10, 11), meeting("3", 11, 12)});
    // The size of the step does not count: 5 moves one event on, from "1" to "2", not to the end.
    controller->browse(5);
    EXPECT_EQ(selected(), "2");
    EXPECT_EQ(interactions, 1);
    controller->setEnabled(false);
    controller->browse(1);
    // Browsing counts as an interaction even while disabled, when there is nothing to select.
    EXPECT_EQ(interactions, 2);
    EXPECT_FALSE(selected());

    controller->setEnabled(true);
    store->resolveFetch();
    controller->reportOpenFailure("the desktop did not open it");
    controller->tick();  // same selection: the error stays
    EXPECT_TRUE(controller->linkError());
    // At 9:30 event "1" has begun, so the selection moves on to "2". A link error belongs to the
    // event it was reported for and goes with it. The clock's move is no interaction, so the count
    // stays at 2.
    now = today(9.5);
    controller->tick();
    EXPECT_EQ(selected(), "2");
    EXPECT_FALSE(controller->linkError());
    EXPECT_EQ(interactions, 2);

    // The second argument says whether the user did it. With false nothing is counted; the three
    // calls after it, showNow(), select() with true and pinSelection(), bring the count from 2 to
    // 5.
    controller->select("3", false);
    EXPECT_EQ(interactions, 2);
    controller->showNow();
    EXPECT_EQ(selected(), "2");
    EXPECT_FALSE(controller->agenda().isBrowsing);
    controller->select("3", true);
    controller->pinSelection();
    EXPECT_EQ(interactions, 5);
    EXPECT_TRUE(controller->agenda().isBrowsing);
}

TEST_F(ControllerFixture, FocusPreviewRestoresOrAdopts) {
    load({meeting("1", 9, 10), meeting("2", 10, 11), meeting("3", 11, 12)});
    controller->endFocusPreview(false);  // no preview: nothing
    // An unknown id starts no preview and leaves the selection alone.
    controller->beginFocusPreview("missing");
    EXPECT_EQ(selected(), "1");

    // A browsed selection is what the preview has to bring back: "2" is restored, although the
    // event of the moment would be "1".
    controller->select("2", true);
    controller->beginFocusPreview("3");
    EXPECT_EQ(selected(), "3");
    controller->endFocusPreview(false);
    EXPECT_EQ(selected(), "2");

    controller->beginFocusPreview("3");
    // Index 1 is event "2", the one the preview would return to. Once a read has dropped it,
    // ending the preview falls back to the next event, "1", and browsing ends too.
    store->contents.events.erase(store->contents.events.begin() + 1);
    controller->refresh();
    store->resolveFetch();
    controller->endFocusPreview(false);  // the browsed event is gone: now's event
    EXPECT_EQ(selected(), "1");
    EXPECT_FALSE(controller->agenda().isBrowsing);

    controller->beginFocusPreview("3");
    // With true the previewed event is kept as the selection instead of going back.
    controller->endFocusPreview(true);
    EXPECT_EQ(selected(), "3");
}

TEST_F(ControllerFixture, ATickAnnouncesOnlyAnAgendaThatChanged) {
    // The card ticks every 15 seconds; each announcement redraws it and
    // re-places the corner.
    load({meeting("a", 9, 10), meeting("b", 11, 12)});
    int announced = 0;
    QObject::connect(controller.get(), &CalendarController::changed, [&] { ++announced; });
    now = now.adding(15);
    controller->tick();
    EXPECT_EQ(announced, 0);
    now = today(9.25);  // "a" has begun: the next to start is "b"
    controller->tick();
    // At least one, because a single tick may announce more than one change; what matters is that
    // the 15-second tick before gave none.
    EXPECT_GE(announced, 1);
    EXPECT_EQ(selected(), "b");
}

TEST_F(ControllerFixture, AnUnchangedReadBuildsNothingAgain) {
    // The minute's refresh of a large folder mostly reads what is shown:
    // building the agenda again then costs the whole window's events.
    load({meeting("a", 9, 10), meeting("b", 11, 12)});
    // Taken as a starting point, since loading has already built the agenda; the checks below
    // count from here.
    const auto builds = controller->agendaBuilds();
    const CalendarDayTimeline* strip = &controller->dayTimeline(std::nullopt);
    // The address of the marker storage stands for its identity: if it is the same after the next
    // read, the strip was kept and not built again.
    const auto stripMarkers = strip->markers.data();
    int snapshots = 0;
    int announced = 0;
    QObject::connect(controller.get(), &CalendarController::snapshotChanged, [&] { ++snapshots; });
    QObject::connect(controller.get(), &CalendarController::agendaChanged, [&] { ++announced; });

    controller->refresh();
    ASSERT_TRUE(store->resolveFetch());
    EXPECT_EQ(controller->agendaBuilds(), builds);
    EXPECT_EQ(snapshots, 0);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(controller->dayTimeline(std::nullopt).markers.data(), stripMarkers);

    // The clock still moves the selection over the same lists.
    now = today(9.25);
    // The lists are the same but the time is not: at 9:15 "a" has begun and "b" becomes the
    // selection, announced once and without a build.
    controller->refresh();
    ASSERT_TRUE(store->resolveFetch());
    EXPECT_EQ(controller->agendaBuilds(), builds);
    EXPECT_EQ(selected(), "b");
    EXPECT_EQ(announced, 1);

    // One changed event: built once, and the strip shows it.
    store->contents.events[1].title = "Moved";
    // Both ends move, from 11:00 to 13:00 and from 12:00 to 14:00, so the event stays the next one
    // to start and keeps its place behind "a".
    store->contents.events[1].start = today(13);
    store->contents.events[1].end = today(14);
    controller->refresh();
    ASSERT_TRUE(store->resolveFetch());
    EXPECT_EQ(controller->agendaBuilds(), builds + 1);
    EXPECT_EQ(snapshots, 1);
    ASSERT_TRUE(controller->agenda().selected());
    EXPECT_EQ(controller->agenda().selected()->title, "Moved");
    const auto& markers = controller->dayTimeline(std::nullopt).markers;
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1].event.title, "Moved");
    EXPECT_EQ(markers[1].event.start, today(13));

    // A change of text alone, at the same time and id, is not taken for the
    // event kept from before.
    store->contents.events[1].notes = "https://zoom.us/j/9";
    controller->refresh();
    ASSERT_TRUE(store->resolveFetch());
    EXPECT_EQ(controller->agenda().selected()->notes, "https://zoom.us/j/9");
    EXPECT_EQ(controller->agenda().events.at(1).notes, "https://zoom.us/j/9");
    EXPECT_EQ(controller->dayTimeline(std::nullopt).markers.at(1).event.notes, "https://zoom.us/j/9");
    EXPECT_EQ(controller->links().size(), 1u);

    // A new day builds the lists again even from the same read.
    now = today(24 + 9);
    controller->tick();
    // Three builds since the start: the moved event, the changed notes and the new day. The
    // selection is empty because both events ended the day before.
    EXPECT_EQ(controller->agendaBuilds(), builds + 3);
    EXPECT_FALSE(selected());
}

TEST_F(ControllerFixture, DayStripFollowsTheSelectionButNeverBeforeToday) {
    load({meeting("overnight", -1, 1), meeting("later", 50, 51)});
    // The first event ended at 1:00 and it is 8:00, so the one two days ahead is next, and the
    // strip opens on its day, 48 hours from the start of today.
    EXPECT_EQ(selected(), "later");
    EXPECT_EQ(controller->dayTimeline(std::nullopt).interval.start, today(48));
    controller->select("overnight", true);  // began yesterday
    EXPECT_EQ(controller->dayTimeline(std::nullopt).interval.start, today(0));
    // A given date takes precedence over the selection and is brought back to the start of its
    // day: hour 30 becomes 24.
    EXPECT_EQ(controller->dayTimeline(today(30)).interval.start, today(24));
    // Noon two days on: "later" is over, nothing is selected, and the strip falls back to the day
    // of the clock, which starts at hour 48.
    now = today(60);
    controller->tick();
    EXPECT_FALSE(selected());
    EXPECT_EQ(controller->dayTimeline(std::nullopt).interval.start, today(48));
}

TEST_F(ControllerFixture, SingleProviderLinkIsPreferredWithoutAsking) {
    // The second address has no known provider. It is still listed among the links, but does not
    // compete for being preferred.
    load({meeting("a", 9, 10, "https://zoom.us/j/1 and https://example.com/agenda")});
    EXPECT_EQ(preferred(), "https://zoom.us/j/1");
    EXPECT_EQ(controller->links().size(), 2u);
    EXPECT_EQ(chooser->asked, 0);
    EXPECT_FALSE(controller->isResolvingLink());
}

TEST_F(ControllerFixture, AmbiguousLinksAskOnceAndRememberTheAnswer) {
    load({meeting("a", 9, 10, twoZooms), meeting("b", 11, 12)});
    EXPECT_TRUE(controller->isResolvingLink());
    EXPECT_FALSE(preferred());
    chooser->answer(1);
    EXPECT_EQ(preferred(), "https://zoom.us/j/2");
    EXPECT_FALSE(controller->isResolvingLink());
    // Going to another event and back uses the remembered answer, so the count of questions stays
    // at one.
    controller->select("b", true);
    controller->select("a", true);
    EXPECT_EQ(preferred(), "https://zoom.us/j/2");
    EXPECT_EQ(chooser->asked, 1);
    // The other event's links come from the detector, unaffected.
    EXPECT_EQ(controller->meetingLinks(*controller->event("b")).size(), 0u);

    // A changed title asks again; beyond 256 characters nothing counts.
    store->contents.events[0].title = std::string(256, 'x');
    controller->refresh();
    store->resolveFetch();
    EXPECT_EQ(chooser->asked, 2);
    chooser->answer(0);
    store->contents.events[0].title += "more";
    controller->refresh();
    store->resolveFetch();
    EXPECT_EQ(chooser->asked, 2);
    EXPECT_EQ(preferred(), "https://zoom.us/j/1");

    // An answer outside the links is no choice.
    store->contents.events[0].notes += " https://zoom.us/j/3";
    controller->refresh();
    store->resolveFetch();
    // Three links have indexes 0 to 2. Index 7 names none of them, which leaves the event without
    // a preferred link.
    chooser->answer(7);
    EXPECT_FALSE(preferred());
}

TEST_F(ControllerFixture, NoQuestionWhenNotAllowedOrDuringAPreview) {
    CalendarSettings off = controller->settings();
    // Configured before the controller is enabled, so that no question can come up under the old
    // setting.
    off.smartMeetingLinks = false;
    controller->configure(off);
    load({meeting("a", 9, 10, twoZooms), meeting("b", 11, 12, twoZooms + " https://zoom.us/j/9")});
    EXPECT_EQ(chooser->asked, 0);
    EXPECT_FALSE(preferred());

    build();
    // Changed after the controller was built, so it has to be looked up later than that to have an
    // effect.
    chooser->available = MeetingIntelligenceAvailability::unavailable("no model");
    load({meeting("a", 9, 10, twoZooms)});
    EXPECT_EQ(chooser->asked, 0);

    build();
    load({meeting("a", 9, 10), meeting("b", 11, 12, twoZooms)});
    // The preview shows both links of "b" but asks nothing about them.
    controller->beginFocusPreview("b");
    EXPECT_EQ(chooser->asked, 0);
    EXPECT_EQ(controller->links().size(), 2u);
}

TEST_F(ControllerFixture, SilentChooserTimesOutAndIsNotAskedAgain) {
    load({meeting("a", 9, 10, twoZooms), meeting("b", 11, 12)});
    scheduler.advance(11.9);
    EXPECT_TRUE(controller->isResolvingLink());
    scheduler.advance(0.2);
    EXPECT_FALSE(controller->isResolvingLink());
    EXPECT_FALSE(preferred());
    // Giving up also cancels the question, so the chooser can stop working on it.
    EXPECT_TRUE(chooser->questions.front().cancellation.isCancelled());
    chooser->answer(1);  // too late
    EXPECT_FALSE(preferred());
    // The silence is remembered like an answer: coming back to "a" neither asks again nor shows it
    // as resolving.
    controller->select("b", true);
    controller->select("a", true);
    EXPECT_EQ(chooser->asked, 1);
    EXPECT_FALSE(controller->isResolvingLink());
}

TEST_F(ControllerFixture, BrowsingAwayAbandonsTheQuestionAndTheNextOneWaits) {
    load({meeting("a", 9, 10, twoZooms),
          meeting("b", 11, 12, "https://meet.google.com/abc-defg-hij https://zoom.us/j/4")});
    EXPECT_EQ(chooser->asked, 1);
    // Event "b" has links of two providers, which is as ambiguous as two of one. Its question is
    // due at once, but a cancelled question still holds the chooser until it returns, so one is
    // open at a time.
    controller->browse(1);
    EXPECT_TRUE(controller->isResolvingLink());
    EXPECT_EQ(chooser->asked, 1);  // waits for the abandoned question
    EXPECT_TRUE(chooser->questions.front().cancellation.isCancelled());
    // Index 1 would be a valid choice for "b" too. It must not be applied there; the return just
    // makes room for the second question.
    chooser->answer(1);  // the abandoned answer is ignored
    EXPECT_FALSE(preferred());
    EXPECT_EQ(chooser->asked, 2);
    chooser->answer(0);
    EXPECT_EQ(preferred(), "https://meet.google.com/abc-defg-hij");
}

TEST_F(ControllerFixture, TheSixtyFifthChoiceEmptiesTheMemory) {
    std::vector<CalendarEvent> events;
    for (int i = 0; i < 65; ++i)
        events.push_back(meeting("e" + std::to_string(100 + i), 9 + i * 0.1, 9.05 + i * 0.1, twoZooms));
    load(events);
    for (int i = 0; i < 65; ++i) {
        // The first event is already selected and its question open after load(), so selecting it
        // here asks nothing more; hence 65 questions for 65 events. Answering before moving on
        // keeps any from being abandoned.
        controller->select("e" + std::to_string(100 + i), true);
        chooser->answer(0);
    }
    const int asked = chooser->asked;
    EXPECT_EQ(asked, 65);
    // The memory holds 64 choices. The 65th clears it and is then stored itself, so e164 is still
    // known while e100 has to be asked again.
    controller->select("e164", true);
    EXPECT_EQ(chooser->asked, asked);
    controller->select("e100", true);
    EXPECT_EQ(chooser->asked, asked + 1);
}

TEST_F(ControllerFixture, JoinCheckHandsOutTheURLOnlyWhenNothingChanged) {
    load({meeting("a", 9, 10, "https://zoom.us/j/1"), meeting("b", 11, 12)});
    int acknowledged = 0;
    controller->onMeetingOpenRequested = [&](const std::string&) { ++acknowledged; };
    // A copy, because the controller's own link may change while the check reads the event again.
    const MeetingLink link = *controller->preferredLink();
    std::vector<std::optional<QUrl>> results;
    const auto record = [&](std::optional<QUrl> url) { results.push_back(std::move(url)); };

    controller->prepareToOpen(link, "a", record);
    EXPECT_TRUE(controller->isOpeningLink());
    // The refusal calls back at once with no URL, and the first check goes on undisturbed: its
    // result arrives second, after the read.
    controller->prepareToOpen(link, "a", record);  // a second check is refused at once
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]);
    store->resolveFetch();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], QUrl("https://zoom.us/j/1"));
    EXPECT_FALSE(controller->isOpeningLink());
    EXPECT_EQ(acknowledged, 0);  // only the opener acknowledges, once the browser took it
    controller->meetingOpened("a");
    EXPECT_EQ(acknowledged, 1);

    // A link that is not the event's, or an event not listed: refused, nothing published.
    int changes = 0;
    QObject::connect(controller.get(), &CalendarController::changed, [&] { ++changes; });
    MeetingLink foreign = link;
    foreign.url = QUrl("https://zoom.us/j/999");
    // Each of the three is turned away before any read starts, but still calls back, so the
    // results grow from 2 to 5. A caller can rely on getting its answer.
    controller->prepareToOpen(foreign, "a", record);
    controller->prepareToOpen(link, "b", record);
    controller->prepareToOpen(link, "missing", record);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(results.size(), 5u);
    EXPECT_EQ(store->fetches.size(), 0u);
}

TEST_F(ControllerFixture, JoinCheckFailures) {
    struct Row {
        const char* name;
        // Runs between the request and the end of its read, so it changes what the check finds, or
        // what is selected when it ends.
        std::function<void(FakeCalendarStore&, CalendarController&)> during;
        std::optional<CalendarReadError> error;
        std::optional<std::string> text;
        // Whether the failed check starts a new read, so that the card catches up with what
        // changed.
        bool refreshes;
    };
    const auto moveStart = [](FakeCalendarStore& store, CalendarController&) {
        store.contents.events[0].start = store.contents.events[0].start.adding(60);
    };
    const auto cancel = [](FakeCalendarStore& store, CalendarController&) {
        store.contents.events[0].isCancelled = true;
    };
    const auto dropLink = [](FakeCalendarStore& store, CalendarController&) { store.contents.events[0].notes.clear(); };
    // Having moved on to another event is no error: the URL is held back, but no text appears and
    // no read follows.
    const auto browse = [](FakeCalendarStore&, CalendarController& controller) { controller.browse(1); };
    const auto nothing = [](FakeCalendarStore&, CalendarController&) {};
    const std::string changed = "This event or meeting link changed. Refresh and try again.";
    const Row rows[] = {
        {"start moved", moveStart, std::nullopt, changed, true},
        {"cancelled", cancel, std::nullopt, changed, true},
        {"link gone", dropLink, std::nullopt, changed, true},
        {"browsed meanwhile", browse, std::nullopt, std::nullopt, false},
        {"access denied", nothing, CalendarReadError::accessDenied,
         "Calendar access is unavailable. Check the calendar folder in Calendar settings.", true},
        {"unavailable", nothing, CalendarReadError::unavailable,
         "Calendar couldn\u2019t be refreshed. Please try again.", true},
    };
    for (const Row& row : rows) {
        build();
        load({meeting("a", 9, 10, "https://zoom.us/j/1"), meeting("b", 11, 12)});
        int acknowledged = 0;
        controller->onMeetingOpenRequested = [&](const std::string&) { ++acknowledged; };
        // Two layers: the outer one tells whether the callback ran, the inner one whether it
        // brought a URL. Assigning an empty URL still fills the outer layer, which keeps a refusal
        // apart from a missing call.
        std::optional<std::optional<QUrl>> result;
        controller->prepareToOpen(*controller->preferredLink(), "a", [&](std::optional<QUrl> url) { result = url; });
        row.during(*store, *controller);
        // Counted after the check's own read has started, so a higher number afterwards can come
        // just from a follow-up refresh.
        const int reads = store->fetchCount;
        store->resolveFetch(row.error);
        ASSERT_TRUE(result) << row.name;
        EXPECT_FALSE(*result) << row.name;
        EXPECT_EQ(controller->linkError(), row.text) << row.name;
        EXPECT_EQ(store->fetchCount > reads, row.refreshes) << row.name;
        EXPECT_FALSE(controller->isOpeningLink()) << row.name;
        EXPECT_EQ(acknowledged, 0) << row.name;
    }
    // The cause passed in goes to the log; the card shows a fixed sentence instead.
    controller->reportOpenFailure("the desktop did not open it");
    EXPECT_EQ(controller->linkError(), "The meeting link couldn\u2019t be opened in your browser.");
}
