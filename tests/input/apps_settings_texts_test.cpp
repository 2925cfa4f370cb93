/*
 * Checks the wording and button states that the app-switching settings derive from plain values: a
 * shortcut, the scroll keys, the favourites, the swipe status and a touchpad failure. Each test
 * builds such a state, passes it in and compares the text or flag that comes back. Many strings
 * are compared in full, so a change of wording has to be made here as well. The last test goes one
 * step further back and uses a fake reader to show where the failure behind the touchpad line
 * comes from.
 */
#include "input/apps_settings_texts.h"

#include <gtest/gtest.h>

#include "fake_trackpad_contact_reader.h"
#include "input/touchpad_access.h"

using namespace perchlight;
namespace T = AppsSettingsTexts;
using Status = ExperimentalAppSwipeMonitor::Status;

TEST(AppsSettingsTexts, ShortcutHintAndButtons) {
    EXPECT_EQ(T::shortcutHint(std::nullopt, false), "Works while Perchlight is focused.");
    // The second argument says whether a recording is running. The prompt then replaces the idle
    // line, and further down it replaces the desktop's conflict message too.
    EXPECT_EQ(T::shortcutHint(std::nullopt, true), "Press a key with Ctrl, Alt, or Super. Escape cancels.");
    // A refused combination shows in place of the hint while recording goes on.
    EXPECT_EQ(T::shortcutHint(QStringLiteral("Include Ctrl, Alt, or Super."), true), "Include Ctrl, Alt, or Super.");
    // A stored shortcut the desktop keeps for itself says so while idle.
    const QString taken = T::desktopUsesShortcut(AppSwitchShortcut::standard());
    EXPECT_EQ(taken, "Your desktop already uses Ctrl+Alt+Tab for itself. Choose another shortcut.");
    EXPECT_EQ(T::shortcutHint(std::nullopt, false, taken), taken);
    EXPECT_EQ(T::shortcutHint(std::nullopt, true, taken), "Press a key with Ctrl, Alt, or Super. Escape cancels.");

    // Ctrl+K is neither missing nor standard, so it is the case in which both buttons work.
    const AppSwitchShortcut other({"k"}, AppSwitchShortcut::Modifiers::control());
    struct Case {
        std::optional<AppSwitchShortcut> shortcut;
        bool clear;
        bool reset;
    };
    // Clearing needs a stored shortcut, resetting needs a state that differs from the standard
    // one. With nothing stored, reset stays on, because a cleared shortcut is a departure from
    // Ctrl+Alt+Tab as well.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, false, true}, {AppSwitchShortcut::standard(), true, false}, {other, true, true}}) {
        EXPECT_EQ(T::canClearShortcut(c.shortcut), c.clear);
        EXPECT_EQ(T::canResetShortcut(c.shortcut), c.reset);
    }
}

TEST(AppsSettingsTexts, ScrollResetIsOffExactlyForTheStandardKeys) {
    using M = AppSwitchScrollSettings::Modifier;
    EXPECT_FALSE(T::canResetScroll(AppSwitchScrollSettings::standard()));
    // The key for apps comes first, the one for favourites second. Spelling out the standard pair
    // must give the same answer as standard().
    EXPECT_FALSE(T::canResetScroll(AppSwitchScrollSettings(M::control, M::option)));
    // Choosing Control for favourites swaps the keys: no longer standard.
    AppSwitchScrollSettings swapped;
    swapped.set(M::control, AppSwitchScrollSettings::Target::favorites);
    EXPECT_EQ(swapped.apps(), M::option);
    EXPECT_TRUE(T::canResetScroll(swapped));
    // A disabled key counts as a change, even though the favourites key is still the standard one.
    EXPECT_TRUE(T::canResetScroll(AppSwitchScrollSettings(M::disabled, M::option)));
    EXPECT_EQ(T::scrollRowTitle(AppSwitchScrollSettings::Target::apps), "Switch apps");
    EXPECT_EQ(T::scrollRowTitle(AppSwitchScrollSettings::Target::favorites), "Switch favorites");
}

TEST(AppsSettingsTexts, FavoriteRowsMarkDisabledCardsAndEnds) {
    // The rows follow the order of this list, and the move flags depend on the position in it.
    // Pomodoro is enabled without being a favourite, so it gets no row and does not count towards
    // the two apps the note asks for.
    const FavoriteApps favorites({CornerApp::media, CornerApp::agents, CornerApp::aiUsage});
    const std::set<CornerApp> enabled{CornerApp::media, CornerApp::pomodoro};
    const auto rows = T::favoriteRows(favorites, enabled);
    // Asserted because the lines below index the rows, which would be undefined on a shorter
    // vector.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Media");
    EXPECT_FALSE(rows[0].markedDisabled);
    EXPECT_TRUE(rows[1].markedDisabled);
    EXPECT_TRUE(rows[2].markedDisabled);
    EXPECT_FALSE(rows[0].canMoveUp);
    EXPECT_TRUE(rows[0].canMoveDown);
    // Being disabled does not pin a row: AI Usage is marked and can still move up. Its last place
    // is what turns off moving down.
    EXPECT_TRUE(rows[2].canMoveUp);
    EXPECT_FALSE(rows[2].canMoveDown);
    EXPECT_EQ(rows[2].moveUpTip, "Move AI Usage earlier");
    EXPECT_EQ(rows[2].moveDownTip, "Move AI Usage later");
    EXPECT_EQ(rows[2].removeTip, "Remove AI Usage from favorites");
    // Only Media is an enabled favourite: too few to switch between.
    EXPECT_EQ(T::favoritesNote(favorites, enabled),
              (T::FavoritesNote{"Enable at least two favorite apps in their settings pages to switch between "
                                "favorites.",
                                11}));

    // A lone row is first and last at once, so both directions are off.
    const auto single = T::favoriteRows(FavoriteApps({CornerApp::timer}), enabled);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single[0].canMoveUp);
    EXPECT_FALSE(single[0].canMoveDown);
}

TEST(AppsSettingsTexts, FavouritesNoteAndAddMenu) {
    const std::set<CornerApp> enabled{CornerApp::media, CornerApp::agents, CornerApp::timer};
    // Pomodoro is the disabled favourite between two enabled ones. Media and Agents make up the
    // required two, so the note changes to the one about skipping, in the smaller size.
    const FavoriteApps two({CornerApp::media, CornerApp::pomodoro, CornerApp::agents});
    EXPECT_EQ(T::favoritesNote(two, enabled),
              (T::FavoritesNote{"Disabled apps are skipped. The mouse-scroll key above uses this order too.", 10}));

    EXPECT_TRUE(T::favoriteRows(FavoriteApps(), enabled).empty());
    // No favourites at all is also fewer than two, hence the larger size of the request to enable
    // some.
    EXPECT_EQ(T::favoritesNote(FavoriteApps(), enabled).pointSize, 11);
    EXPECT_EQ(T::addableFavorites(FavoriteApps()).size(), allCornerApps.size());
    EXPECT_TRUE(T::addableFavorites(FavoriteApps({allCornerApps.begin(), allCornerApps.end()})).empty());
    // What is left keeps a fixed order. Pomodoro is missing although it is disabled: being a
    // favourite is what takes an app off the menu, and the enabled set is not even passed in.
    EXPECT_EQ(T::addableFavorites(two),
              (std::vector<CornerApp>{CornerApp::reminders, CornerApp::aiUsage, CornerApp::systemStats,
                                      CornerApp::calendar, CornerApp::timer}));
}

TEST(AppsSettingsTexts, SwipeStatusLine) {
    struct Case {
        bool on;
        Status status;
        std::optional<T::SwipeStatusLine> expected;
    };
    // The switch is looked at before the status: while it is off there is no line, whatever the
    // monitor last reported.
    const std::vector<Case> cases{
        {false, Status::unavailable, std::nullopt},
        {false, Status::ready, std::nullopt},
        // Just turned on: the monitor still says off until the pointer next
        // crosses the corner; no desktop here offers a takeover anyway.
        {true, Status::off, T::SwipeStatusLine::unavailable},
        {true, Status::needsAccess, T::SwipeStatusLine::unavailable},
        {true, Status::unavailable, T::SwipeStatusLine::unavailable},
        {true, Status::ready, T::SwipeStatusLine::enabled},
    };
    for (const Case& c : cases) EXPECT_EQ(T::swipeStatusLine(c.on, c.status, true), c.expected);
    // Where no desktop lets an app take its swipe over, the reason shows whether on or off.
    EXPECT_EQ(T::swipeStatusLine(false, Status::off, false), T::SwipeStatusLine::unavailable);
    EXPECT_EQ(T::swipeStatusLine(true, Status::off, false), T::SwipeStatusLine::unavailable);
}

TEST(AppsSettingsTexts, TouchpadAccessSaysHowToFixIt) {
    EXPECT_EQ(T::touchpadAccessLine(std::nullopt), std::nullopt);
    const auto denied = T::touchpadAccessLine(TrackpadReaderFailure::accessDenied);
    // Has to hold before the text is read, since dereferencing an empty optional is undefined.
    ASSERT_TRUE(denied);
    EXPECT_TRUE(denied->contains("input")) << denied->toStdString();

    FakeTrackpadContactReader reader;
    EXPECT_EQ(touchpadAccessProblem(reader), std::nullopt);
    EXPECT_FALSE(reader.isRunning()) << "the probe leaves the reader stopped";
    // The fake starts successfully unless told otherwise. From here it refuses, and the probe must
    // hand back the reader's own reason unchanged and still leave it stopped.
    reader.startSucceeds = false;
    reader.failure = TrackpadReaderFailure::noTouchpad;
    EXPECT_EQ(touchpadAccessProblem(reader), TrackpadReaderFailure::noTouchpad);
    EXPECT_FALSE(reader.isRunning());
}
