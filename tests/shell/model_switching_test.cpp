/*
 * Checks how AppModel changes the selected card and what follows from it: cancelled work in other
 * services, stored preferences, the short-lived badge and the feedback text. A test stores its
 * cards, builds the model, acts on it, and then reads the model, the settings store or the
 * fixture's call log. Stepping by one card or by an offset runs from a table, while favourites
 * have a test of their own. Badge and feedback timing uses the fixture's scheduler, which moves
 * when a test advances it, so limits can be checked to a hundredth of a second.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "model_fakes.h"

namespace perchlight::testing {
namespace {

using App = CornerApp;

TEST(SelectApp, RunsEveryEffectInOrderAndShowsTheBadge) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro, App::reminders}, App::media);
    AppModel& model = fixture.build();

    model.selectApp(App::pomodoro, true);

    // only() narrows the log to these prefixes. Comparing whole vectors then fixes the order and
    // also fails on an extra or repeated call from one of these services.
    EXPECT_EQ(fixture.log.only(
                  {"smartFocus.", "media.", "chromeTabs.", "pictureInPicture.", "reminders.", "reminderListOpener."}),
              (std::vector<std::string>{"smartFocus.userSelected(pomodoro)", "media.cancelNativeOperation",
                                        "chromeTabs.reset", "pictureInPicture.reset",
                                        "reminders.cancelPendingCompletion", "reminderListOpener.cancel"}));
    EXPECT_EQ(model.preferences().apps().selected, App::pomodoro);
    // Stored at once under the cards' key.
    const auto stored = fixture.store.recordValue("cornerApps");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["selected"], "pomodoro");
    EXPECT_EQ(model.appSwitchBadge(), App::pomodoro);
}

// Both this test and the one above start from media, so what spares the Reminders work is the card
// being switched to, not the card being left.
TEST(SelectApp, StayingOnRemindersKeepsItsPendingWork) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::reminders}, App::media);
    AppModel& model = fixture.build();
    model.selectApp(App::reminders, true);
    EXPECT_FALSE(fixture.log.contains("reminders.cancelPendingCompletion"));
    EXPECT_FALSE(fixture.log.contains("reminderListOpener.cancel"));
}

TEST(SelectApp, ADisabledCardDoesNothing) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro}, App::media);
    AppModel& model = fixture.build();
    model.selectApp(App::calendar, true);
    // The entire log has to be empty, so the check for an enabled card must come before the first
    // effect, and building the model must leave no entries either.
    EXPECT_TRUE(fixture.log.calls.empty());
    EXPECT_EQ(model.preferences().apps().selected, App::media);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
}

TEST(SelectApp, TheShownSelectedCardGetsNoBadgeButAHiddenCornerComesBackWithOne) {
    ModelFixture fixture;
    fixture.storeApps({App::pomodoro}, App::pomodoro);
    AppModel& model = fixture.build();

    model.selectApp(App::pomodoro, true);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);

    // Hiding the corner makes the same selection matter again: it turns the corner back on, stores
    // that, and shows the badge that the call above did not give.
    model.preferences().setShowPlayer(false);
    model.selectApp(App::pomodoro, true);
    EXPECT_TRUE(model.preferences().showPlayer());
    EXPECT_EQ(fixture.store.boolValue("showPlayer"), true);
    EXPECT_EQ(model.appSwitchBadge(), App::pomodoro);
}

TEST(SelectApp, WithoutBadgeClearsAShownBadge) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro}, App::media);
    AppModel& model = fixture.build();
    model.selectApp(App::pomodoro, true);
    ASSERT_EQ(model.appSwitchBadge(), App::pomodoro);
    model.selectApp(App::media, false);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
    // The pending clear must go together with the badge. Left in the scheduler, it could fire
    // later and cut short a newer badge.
    EXPECT_EQ(fixture.scheduler->pending(), 0u);
}

// Media becomes the selection, but it is paused with hide-when-paused on, so the engaged timer is
// what the corner shows. The timer was visible before as well, yet a badge still appears because
// the selection changed.
TEST(SelectApp, TheBadgeNamesTheCardActuallyShown) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::timer}, App::timer);
    fixture.store.setValue("hideWhenPaused", true);
    AppModel& model = fixture.build();
    fixture.factory.media->current = snapshotOf("Paused", false);
    fixture.factory.timer->engaged = true;
    model.selectApp(App::media, true);
    EXPECT_EQ(model.appSwitchBadge(), App::timer);
}

struct StepCase {
    // Printed on failure, since the generated test names carry just an index.
    const char* name;
    std::set<CornerApp> enabled;
    // May name a card missing from enabled, which stands for a stale stored selection.
    std::optional<CornerApp> selected;
    std::optional<CornerApp> preview;
    int offset;  // 0 means selectNextApp
    std::optional<CornerApp> expected;  // the selection afterwards
};

// Cards step in the order media, pomodoro, timer, and positions wrap both ways. From media, offset
// 7 gives 7 mod 3 = 1, pomodoro. From pomodoro, offset -5 gives 1 - 5 = -4; C++ leaves a remainder
// of -1, which has to be brought up to 2, timer. An enabled preview replaces the selection as the
// starting point. With a disabled preview the two calls differ: next picks the first card, while
// offset 1 picks the second, as if counted from position 0.
const StepCase stepCases[] = {
    {"next wraps to the first", {App::media, App::pomodoro, App::timer}, App::timer, std::nullopt, 0, App::media},
    {"next goes in card order", {App::media, App::pomodoro, App::timer}, App::media, std::nullopt, 0, App::pomodoro},
    {"next with one card does nothing", {App::pomodoro}, App::pomodoro, std::nullopt, 0, App::pomodoro},
    {"next counts from the preview", {App::media, App::pomodoro, App::timer}, App::media, App::pomodoro, 0, App::timer},
    {"next from a stale selection picks the second",
     {App::pomodoro, App::timer},
     App::media,
     std::nullopt,
     0,
     App::timer},
    {"offset +1", {App::media, App::pomodoro, App::timer}, App::media, std::nullopt, 1, App::pomodoro},
    {"offset -1 from the first gives the last",
     {App::media, App::pomodoro, App::timer},
     App::media,
     std::nullopt,
     -1,
     App::timer},
    {"offset larger than the count wraps by the remainder",
     {App::media, App::pomodoro, App::timer},
     App::media,
     std::nullopt,
     7,
     App::pomodoro},
    {"large negative offset", {App::media, App::pomodoro, App::timer}, App::pomodoro, std::nullopt, -5, App::timer},
    {"offset with one card does nothing", {App::media}, App::media, std::nullopt, 1, App::media},
    {"offset from the preview", {App::media, App::pomodoro, App::timer}, App::media, App::timer, 1, App::media},
    {"next from a preview of a disabled card picks the first",
     {App::media, App::pomodoro, App::timer},
     App::pomodoro,
     App::calendar,
     0,
     App::media},
    {"offset 1 from a preview of a disabled card picks the second",
     {App::media, App::pomodoro, App::timer},
     App::timer,
     App::calendar,
     1,
     App::pomodoro},
};

class StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTable, SelectsTheExpectedCard) {
    const StepCase& c = GetParam();
    ModelFixture fixture;
    fixture.storeApps(c.enabled, c.selected);
    AppModel& model = fixture.build();
    fixture.factory.smartFocus->presented = c.preview;
    // Zero is taken as the marker for selectNextApp(), so this table cannot hold a case for
    // selectAppByOffset(0).
    if (c.offset == 0) model.selectNextApp();
    else model.selectAppByOffset(c.offset);
    EXPECT_EQ(model.effectiveApps().selected, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Switching, StepTable, ::testing::ValuesIn(stepCases));

// Pomodoro is enabled but no favourite, so the first step forward enters the list at media. The
// last step goes back from media and wraps to AI usage.
TEST(SelectFavorite, StepsThroughTheEnabledFavourites) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro, App::agents, App::aiUsage}, App::pomodoro);
    AppModel& model = fixture.build();
    // The standard favourites are media, agents, AI usage.
    model.selectFavoriteByOffset(1);
    EXPECT_EQ(model.effectiveApps().selected, App::media);
    model.selectFavoriteByOffset(1);
    EXPECT_EQ(model.effectiveApps().selected, App::agents);
    model.selectFavoriteByOffset(-1);
    EXPECT_EQ(model.effectiveApps().selected, App::media);
    model.selectFavoriteByOffset(-1);
    EXPECT_EQ(model.effectiveApps().selected, App::aiUsage);
}

// The second switch restarts the second: 0.6 + 0.39 = 0.99 s after it the timer badge still
// stands, and at 1.01 s it is gone.
TEST(Badge, ClearsOneSecondAfterTheLastSwitch) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro, App::timer}, App::media);
    AppModel& model = fixture.build();
    QSignalSpy badgeChanges(&model, &AppModel::appSwitchBadgeChanged);

    model.selectApp(App::pomodoro, true);
    fixture.scheduler->advance(0.6);
    model.selectApp(App::timer, true);
    EXPECT_EQ(model.appSwitchBadge(), App::timer);
    fixture.scheduler->advance(0.6);  // 1.2 s after the first switch
    EXPECT_EQ(model.appSwitchBadge(), App::timer);
    fixture.scheduler->advance(0.39);
    EXPECT_EQ(model.appSwitchBadge(), App::timer);
    fixture.scheduler->advance(0.02);
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
    // Replacing one badge with another must emit once, without passing through an empty badge in
    // between.
    EXPECT_EQ(badgeChanges.count(), 3);  // pomodoro, timer, none
}

TEST(Badge, NoneWhileTheCornerIsHidden) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro}, App::media);
    AppModel& model = fixture.build();
    model.preferences().setShowPlayer(false);
    model.showAppSwitchBadge();
    EXPECT_EQ(model.appSwitchBadge(), std::nullopt);
    // No clear may be scheduled for a badge that was not shown.
    EXPECT_EQ(fixture.scheduler->pending(), 0u);
}

// The interval is about 1.4 s and starts again with each text. A timer left over from "One" would
// fire 0.4 s into "Two"; instead "Two" is still there after 1.39 s and gone after 1.41 s.
TEST(Feedback, EachTextStaysForAFullInterval) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    model.showFeedback("One");
    fixture.scheduler->advance(1.0);
    model.showFeedback("Two");
    EXPECT_EQ(model.gestureFeedback(), QString("Two"));
    fixture.scheduler->advance(1.39);
    EXPECT_EQ(model.gestureFeedback(), QString("Two"));
    fixture.scheduler->advance(0.02);
    EXPECT_EQ(model.gestureFeedback(), std::nullopt);
}

TEST(Corner, MovesToTheOtherSideAndStoresIt) {
    ModelFixture fixture;
    AppModel& model = fixture.build();
    // Nothing was stored, so right is the default the move starts from.
    EXPECT_EQ(model.effectiveCorner(), PlayerCorner::right);
    model.moveCornerToOtherSide();
    EXPECT_EQ(model.effectiveCorner(), PlayerCorner::left);
    EXPECT_EQ(fixture.store.stringValue("corner"), "left");
    model.setCornerShape(CornerShapeStyle::rounded);
    EXPECT_EQ(model.effectiveCornerShape(), CornerShapeStyle::rounded);
    EXPECT_EQ(fixture.store.stringValue("cornerShape"), "rounded");
}

}  // namespace
}  // namespace perchlight::testing
