/*
 * Tests the app model together with the real calendar controller, on a calendar store that answers
 * reads when the test tells it to. SetUp installs a factory hook, writes the settings and builds
 * the model, in that order. Each time a read may be waiting, a loop resolves it and delivers
 * queued calls until none is left. Joining a meeting depends on such a read, so a test can change
 * the event, the corner or the card between the request and its answer.
 */
#include <gtest/gtest.h>

#include "calendar/calendar_controller.h"
#include "clock_scheduler.h"
#include "fake_calendar.h"
#include "model_fakes.h"
#include "shell/calendar_controller_feature.h"
#include "shell/minimized_corner_status.h"
#include "shell/player_scroll_handler.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// The app model over the real calendar controller on a store the test
// answers, with the Calendar card enabled and shown.
struct CalendarModel : ::testing::Test {
    ModelFixture fixture;
    // Owned by the controller; this pointer lets the test change the events and answer the reads.
    FakeCalendarStore* store = nullptr;
    // A clock for the controller alone. The model has its own one, reachable as fixture.scheduler.
    ClockScheduler choiceClock;
    // The controller reads this through a function, and the events are placed relative to it, so
    // their distance from the present is fixed.
    Date now = Date{787600000};
    int acknowledged = 0;

    // Needs the built model, and a calendar feature that has a controller, which the hook in SetUp
    // provides.
    CalendarController& calendar() { return *fixture.model->calendar()->controller(); }

    void SetUp() override {
        fixture.factory.realCalendar = [this](Preferences& preferences) {
            auto fakeStore = std::make_unique<FakeCalendarStore>();
            // Taken before ownership of the store moves into the controller.
            store = fakeStore.get();
            store->contents.calendars = {{"work", "Work", "Google", 0, 0, 1}};
            // Starts in 270 seconds and lasts 900, or 15 minutes.
            CalendarEvent standup =
                makeCalendarEvent({"standup", "work", "Standup", now.adding(270), now.adding(1170)});
            // The link stands in the notes alone. The smartMeetingLinks setting is on in the
            // stored record, and preferredLink() finds it there.
            standup.notes = "Join: https://meet.google.com/abc-defg-hij";
            store->contents.events = {standup};
            auto controller = std::make_unique<CalendarController>(
                std::move(fakeStore), preferences.calendar(), std::make_unique<NoMeetingIntelligence>(),
                CalendarController::Environment{[this] { return now; }, [] { return UserCalendar("Europe/Berlin"); },
                                                &choiceClock, 12});
            return std::make_unique<CalendarControllerFeature>(std::move(controller));
        };
        // Has to be stored before build(), since the controller is created from the preferences
        // during the build.
        fixture.store.setRecord(
            "calendar",
            nlohmann::json{
                {"calendarIDs", {"work"}}, {"lookAhead", 7}, {"showAllDay", true}, {"smartMeetingLinks", true}});
        fixture.storeApps({CornerApp::media, CornerApp::calendar}, CornerApp::calendar);
        fixture.build();
        // Counts the joins that got as far as being acknowledged.
        calendar().onMeetingOpenRequested = [this](const std::string&) { ++acknowledged; };
        while (store->resolveFetch()) deliverQueued();
    }

    // openMeetingLink just starts a check. The link opens after the loop has answered the read
    // behind it, so a test that wants something to happen in between makes these two steps itself.
    void join() {
        fixture.model->openMeetingLink(*calendar().preferredLink(), "standup");
        while (store->resolveFetch()) deliverQueued();
    }
};

}  // namespace

TEST_F(CalendarModel, MinimisedMarkReadsTheNextEvent) {
    ASSERT_TRUE(calendar().isEnabled());
    EXPECT_EQ(calendar().agenda().selectedID, "standup");
    const MinimizedCornerStatus status = calendarMarkStatus(calendar());
    // 270 seconds are 4.5 minutes, shown as 5.
    EXPECT_EQ(status.text, "Standup. In 5 min.");
    EXPECT_EQ(status.tint, MarkTint::purple);
    EXPECT_FALSE(status.progressHidden);
}

TEST_F(CalendarModel, JoinOpensOneURLAndAcknowledgesOnce) {
    join();
    EXPECT_EQ(fixture.opened, (std::vector<QUrl>{QUrl("https://meet.google.com/abc-defg-hij")}));
    EXPECT_EQ(acknowledged, 1);
    EXPECT_FALSE(calendar().linkError());
}

TEST_F(CalendarModel, RefusedFailedOrUnopenedJoinsAcknowledgeNothing) {
    // The fixture records the URL before it reports the refusal, so one opened entry is expected
    // together with an error and no acknowledgement.
    fixture.browserAccepts = false;
    join();
    EXPECT_EQ(fixture.opened.size(), 1u);
    EXPECT_EQ(calendar().linkError(), "The meeting link couldn\u2019t be opened in your browser.");

    // The event moved meanwhile: nothing is opened.
    fixture.browserAccepts = true;
    // Copied while the event still has its old time, as a user would have seen it.
    const MeetingLink link = *calendar().preferredLink();
    fixture.model->openMeetingLink(link, "standup");
    // The move falls after the request and before the answer, so the check finds a different start
    // from the one asked for. The count stays at the 1 of the refused attempt.
    store->contents.events[0].start = store->contents.events[0].start.adding(60);
    while (store->resolveFetch()) deliverQueued();
    EXPECT_EQ(fixture.opened.size(), 1u);

    // The corner was hidden before the check came back.
    store->contents.events[0].start = store->contents.events[0].start.adding(-60);
    calendar().refresh();
    while (store->resolveFetch()) deliverQueued();
    fixture.model->openMeetingLink(*calendar().preferredLink(), "standup");
    // The join was valid when it was asked for. Hiding the corner before the answer must still
    // stop it, so the visibility has to be looked at again afterwards.
    fixture.model->preferences().setShowPlayer(false);
    while (store->resolveFetch()) deliverQueued();
    EXPECT_EQ(fixture.opened.size(), 1u);

    // Another card shows: the join does not even start.
    fixture.model->preferences().setShowPlayer(true);
    // The other card is chosen before the request this time, so the refusal comes before the store
    // is read; the unchanged fetch count shows it.
    fixture.model->selectApp(CornerApp::media, false);
    const int reads = store->fetchCount;
    fixture.model->openMeetingLink(*calendar().preferredLink(), "standup");
    EXPECT_EQ(store->fetchCount, reads);
    EXPECT_EQ(acknowledged, 0);
}

TEST_F(CalendarModel, WheelStepsAndSideSwipesBrowseTheAgenda) {
    // A second event two hours ahead gives the selection somewhere to go.
    store->contents.events.push_back(
        makeCalendarEvent({"review", "work", "Review", now.adding(7200), now.adding(9000)}));
    calendar().refresh();
    while (store->resolveFetch()) deliverQueued();
    auto* target = cardScrollTarget(*fixture.model, CornerApp::calendar);
    ASSERT_NE(target, nullptr);
    // The agenda moves from event to event instead of scrolling freely, so one wheel action is one
    // step.
    EXPECT_FALSE(target->scrollsContinuously());
    EXPECT_FALSE(target->gestureItemKey());
    target->wheel(CornerWheelAction::horizontal(1));
    EXPECT_EQ(calendar().agenda().selectedID, "review");
    target->wheel(CornerWheelAction::vertical(-1));
    EXPECT_EQ(calendar().agenda().selectedID, "review");

    // Two fingers: a vertical swipe does nothing, one sideways swipe steps once (natural scrolling flips it).
    const auto swipe = [&](double dx, double dy, bool inverted) {
        // Five of the six calls carry the same distance, so a swipe of 30 adds up to 150. The
        // steps must follow the gesture and not the number of calls.
        target->trackpadScroll(dx, dy, ScrollPhase::began, true, false, inverted);
        for (int i = 0; i < 4; ++i) target->trackpadScroll(dx, dy, ScrollPhase::changed, true, false, inverted);
        target->trackpadScroll(0, 0, ScrollPhase::ended, true, false, inverted);
    };
    swipe(0, -30, false);
    EXPECT_EQ(calendar().agenda().selectedID, "review");
    // The fingers move the same way in both sideways swipes. With the inverted flag the selection
    // leaves the review, and without it the selection returns.
    swipe(30, 0, true);
    EXPECT_NE(calendar().agenda().selectedID, "review");
    swipe(30, 0, false);
    EXPECT_EQ(calendar().agenda().selectedID, "review");
}
