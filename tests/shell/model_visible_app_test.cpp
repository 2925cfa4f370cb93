/*
 * Checks which card the corner shows, which can differ from the selected one, and how far the
 * corner is expanded. The main table sets the stored cards, a preview, the media state and the
 * engaged countdowns, then compares visibleApp() with the expected card. Single tests cover a
 * model without a media service, Pomodoro engagement, and the order in which drag, minimised and
 * stored expansion apply. The fakes are changed after the model is built, so the answers must
 * follow their present state.
 */
#include <gtest/gtest.h>

#include "model_fakes.h"

namespace perchlight::testing {
namespace {

using App = CornerApp;

// none leaves the fake without a snapshot, while unknown gives it a snapshot whose playing value
// is empty. The two lead to different results: without a snapshot media stays visible, but an
// unknown state may give way like a paused one.
enum class Media { none, paused, playing, unknown };

struct VisibleCase {
    const char* name;
    std::set<CornerApp> enabled;
    std::optional<CornerApp> selected;
    std::optional<CornerApp> preview;
    Media media;
    // Adds a second, playing player beside the current one, which is enough to keep media visible
    // while the current one is paused.
    bool otherPlayerPlaying;
    bool hideWhenPaused;
    bool timerEngaged;
    bool pomodoroEngaged;
    std::optional<CornerApp> expected;
};

// The rows follow one chain of rules. An enabled preview wins outright, even a paused media card.
// Otherwise the selection counts, with a stale one read as the first enabled card, and a card
// other than media shows as it is. Media stays if there is no snapshot, if hide-when-paused is
// off, or if some player is playing. After that comes an engaged timer, then an engaged Pomodoro,
// each needing its card enabled, and finally nothing.
const VisibleCase visibleCases[] = {
    {"preview of an enabled card wins",
     {App::media, App::timer},
     App::media,
     App::timer,
     Media::playing,
     false,
     false,
     false,
     false,
     App::timer},
    {"preview of a disabled card is ignored",
     {App::media, App::pomodoro},
     App::pomodoro,
     App::calendar,
     Media::none,
     false,
     false,
     false,
     false,
     App::pomodoro},
    {"another selected card shows as is",
     {App::media, App::agents},
     App::agents,
     std::nullopt,
     Media::paused,
     false,
     true,
     true,
     true,
     App::agents},
    {"nothing enabled shows nothing",
     {},
     std::nullopt,
     std::nullopt,
     Media::none,
     false,
     true,
     false,
     false,
     std::nullopt},
    {"no snapshot at all shows media",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::none,
     false,
     true,
     true,
     false,
     App::media},
    {"hide-when-paused off keeps a paused player",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     false,
     true,
     false,
     App::media},
    {"a playing player shows",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::playing,
     false,
     true,
     true,
     false,
     App::media},
    {"another playing player keeps media",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::paused,
     true,
     true,
     true,
     false,
     App::media},
    {"paused media gives way to an engaged countdown first",
     {App::media, App::timer, App::pomodoro},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     true,
     true,
     App::timer},
    {"then to an engaged Pomodoro",
     {App::media, App::timer, App::pomodoro},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     false,
     true,
     App::pomodoro},
    {"then to nothing",
     {App::media, App::timer, App::pomodoro},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     false,
     false,
     std::nullopt},
    {"a countdown whose card is off is skipped",
     {App::media, App::pomodoro},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     true,
     true,
     App::pomodoro},
    {"a Pomodoro whose card is off is skipped",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     false,
     true,
     std::nullopt},
    {"an unknown playing state counts as paused",
     {App::media, App::timer},
     App::media,
     std::nullopt,
     Media::unknown,
     false,
     true,
     true,
     false,
     App::timer},
    {"a stale selection reads as the first enabled card",
     {App::pomodoro, App::timer},
     App::media,
     std::nullopt,
     Media::paused,
     false,
     true,
     true,
     false,
     App::pomodoro},
    {"a media preview never falls back",
     {App::media, App::timer},
     App::timer,
     App::media,
     Media::paused,
     false,
     true,
     true,
     false,
     App::media},
};

class VisibleAppTable : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleAppTable, ShowsTheExpectedCard) {
    const VisibleCase& c = GetParam();
    ModelFixture fixture;
    fixture.storeApps(c.enabled, c.selected);
    fixture.store.setValue("hideWhenPaused", c.hideWhenPaused);
    AppModel& model = fixture.build();

    fixture.factory.smartFocus->presented = c.preview;
    fixture.factory.timer->engaged = c.timerEngaged;
    fixture.factory.pomodoro->engaged = c.pomodoroEngaged;
    FakeMedia& media = *fixture.factory.media;
    if (c.media != Media::none) {
        media.current = snapshotOf("Song", true);
        if (c.media == Media::paused) media.current->playing = false;
        if (c.media == Media::unknown) media.current->playing.reset();
        // The list gets a copy, so this must come after the playing state is set. Copied earlier,
        // the paused and unknown cases would still list a playing player and media would not give
        // way.
        media.collection.players = {*media.current};
    }
    // Appended after the assignment above, which replaces the whole list.
    if (c.otherPlayerPlaying) media.collection.players.push_back(snapshotOf("Other", true, 900));

    EXPECT_EQ(model.visibleApp(), c.expected) << c.name;
    // The corner shows the card only while it is shown at all.
    if (c.expected) {
        EXPECT_TRUE(model.isShowing(*c.expected));
        model.preferences().setShowPlayer(false);
        EXPECT_FALSE(model.isShowing(*c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, VisibleAppTable, ::testing::ValuesIn(visibleCases));

TEST(VisibleApp, WithoutAMediaServiceTheMediaCardStillShows) {
    ModelFixture fixture;
    // Set before build(), so that the model is made without the service.
    fixture.factory.withMedia = false;
    fixture.storeApps({App::media, App::timer}, App::media);
    fixture.store.setValue("hideWhenPaused", true);
    AppModel& model = fixture.build();
    fixture.factory.timer->engaged = true;
    // A missing service behaves like a missing snapshot: media stays although hide-when-paused is
    // on and the timer is engaged. hasService() is what tells the two situations apart.
    EXPECT_EQ(model.visibleApp(), App::media);
    EXPECT_FALSE(model.hasService(App::media));
    EXPECT_TRUE(model.hasService(App::timer));
}

TEST(VisibleApp, PomodoroEngagementNeedsItsCardEnabled) {
    ModelFixture fixture;
    fixture.storeApps({App::media}, App::media);
    AppModel& model = fixture.build();
    fixture.factory.pomodoro->engaged = true;
    EXPECT_FALSE(model.isPomodoroEngaged());
    // Enabling the card is enough. The fake was engaged all along, so the model has to combine
    // both conditions when asked and not keep the earlier false.
    model.setApp(App::pomodoro, true);
    EXPECT_TRUE(model.isPomodoroEngaged());
}

// A drag value outranks the minimised state, which outranks the stored fraction. The 0.3 is set
// while the corner is still minimised and shows at once; with both cleared, 0.6 returns, so
// neither of them overwrote the stored value.
TEST(CornerExpansion, DragPreviewThenMinimisedThenStored) {
    ModelFixture fixture;
    fixture.store.setValue("cornerExpandedFraction", 0.6);
    AppModel& model = fixture.build();
    EXPECT_DOUBLE_EQ(model.cornerExpansion(), 0.6);
    model.setCornerMinimized(true);
    EXPECT_DOUBLE_EQ(model.cornerExpansion(), 0.0);
    model.setCornerDragExpansion(0.3);
    EXPECT_DOUBLE_EQ(model.cornerExpansion(), 0.3);
    model.setCornerDragExpansion(std::nullopt);
    model.setCornerMinimized(false);
    EXPECT_DOUBLE_EQ(model.cornerExpansion(), 0.6);
}

}  // namespace
}  // namespace perchlight::testing
