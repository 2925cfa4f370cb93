/*
 * Drives a real AppsSettingsView by clicking its buttons, emitting picker signals and calling the
 * recorder's callbacks, then checks both what the page shows and what Preferences holds. Tests set
 * up the fixture's preferences and fakes first and call build() afterwards, because the page takes
 * its model and its two query callbacks at construction. Later preference changes reach the same
 * page without a rebuild, while a new touchpad failure is tested on a newly built one. No key
 * presses or touchpad gestures are simulated.
 */
#include "settingswindow/apps_settings_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <QLabel>
#include <QPushButton>

#include "corner_input_support.h"
#include "input/shortcut_recorder_button.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"

using namespace perchlight;
using namespace perchlight::testing;
using Modifier = AppSwitchScrollSettings::Modifier;
using Target = AppSwitchScrollSettings::Target;

namespace {

// The page takes the model by reference. Being a member of the derived struct, it is destroyed
// before the base that holds the model.
struct PageFixture : CornerInputFixture {
    std::unique_ptr<AppsSettingsView> page;
    // Empty means the touchpad can be read. The page gets this through a callback, so a test sets
    // it and then calls build() again.
    std::optional<TrackpadReaderFailure> touchpad;

    // With these defaults, Media is the only enabled app among the favourites Media, Agents and AI
    // Usage that several tests use.
    explicit PageFixture(std::set<CornerApp> enabled = {CornerApp::media, CornerApp::pomodoro})
        : CornerInputFixture(std::move(enabled)) {}

    // A second call replaces the page, so references and widget pointers taken from the earlier
    // one dangle afterwards.
    AppsSettingsView& build() {
        page = std::make_unique<AppsSettingsView>(
            *model, [this] { return touchpad; },
            [this](const AppSwitchShortcut& shortcut) {
                // Noted before answering, so tests can count the questions as well as see their
                // effect.
                asked.push_back(shortcut);
                // The match is on the display name, so entries in desktopOwns must be spelled
                // exactly as displayName() writes them, as in "Ctrl+Alt+J".
                return desktopOwns.count(shortcut.displayName()) ? DesktopKeyAvailability::takenByDesktop
                                                                 : DesktopKeyAvailability::free;
            });
        return *page;
    }
    // The fake grabber: the shortcuts the desktop keeps for itself, by name.
    std::set<std::string> desktopOwns;
    // Every query in order, repeats included.
    std::vector<AppSwitchShortcut> asked;
    Preferences& preferences() { return model->preferences(); }
};

// Returns a copy of the apps in row order, which stays valid when a move or removal changes the
// rows.
std::vector<CornerApp> rowApps(const AppsSettingsView& page) {
    std::vector<CornerApp> apps;
    for (const auto& row : page.favoriteRows()) apps.push_back(row.app);
    return apps;
}

}  // namespace

TEST(AppsSettingsView, FavouritesCardFollowsTheFavouritesAndTheEnabledCards) {
    PageFixture f;
    f.preferences().setFavoriteApps(FavoriteApps({CornerApp::media, CornerApp::agents, CornerApp::aiUsage}));
    AppsSettingsView& page = f.build();

    ASSERT_EQ(rowApps(page), (std::vector<CornerApp>{CornerApp::media, CornerApp::agents, CornerApp::aiUsage}));
    const auto& rows = page.favoriteRows();
    // The page is not shown in this test, so isVisible() would be false for all its children.
    // isHidden() reads each widget's own state instead.
    EXPECT_TRUE(rows[0].disabledMark->isHidden());
    EXPECT_FALSE(rows[1].disabledMark->isHidden());
    EXPECT_FALSE(rows[2].disabledMark->isHidden());
    // The first row has nowhere to go up and the last nowhere to go down.
    EXPECT_FALSE(rows[0].moveUp->isEnabled());
    EXPECT_FALSE(rows[2].moveDown->isEnabled());
    EXPECT_EQ(rows[1].remove->toolTip(), "Remove Agents from favorites");
    EXPECT_TRUE(page.noFavoritesLine()->isHidden());
    EXPECT_FALSE(page.addFavoriteButton()->isHidden());
    // Only Media is enabled, so one of the three favourites is available and switching needs two.
    EXPECT_EQ(page.favoritesNote()->text(),
              "Enable at least two favorite apps in their settings pages to switch between favorites.");

    // Moving a row writes the new order at once and the rows follow.
    rows[2].moveUp->click();
    EXPECT_EQ(f.preferences().favoriteApps().order(),
              (std::vector<CornerApp>{CornerApp::media, CornerApp::aiUsage, CornerApp::agents}));
    // The rows are already in the new order when click() returns; no event loop has run in
    // between.
    EXPECT_EQ(rowApps(page), f.preferences().favoriteApps().order());

    // Enabling Agents makes two favourites available.
    f.model->setApp(CornerApp::agents, true);
    EXPECT_EQ(page.favoritesNote()->text(),
              "Disabled apps are skipped. The mouse-scroll key above uses this order too.");
    // Agents moved from index 1 to index 2 when AI Usage climbed above it, so its mark is looked
    // up there.
    EXPECT_TRUE(page.favoriteRows()[2].disabledMark->isHidden());

    page.favoriteRows()[0].remove->click();
    EXPECT_EQ(f.preferences().favoriteApps().order(), (std::vector<CornerApp>{CornerApp::aiUsage, CornerApp::agents}));
}

// Moving a favourite has to reuse its row widgets. If the rows were rebuilt, the pressed arrow
// would lose keyboard focus and could not be pressed again to continue the move.
TEST(AppsSettingsView, AMovedFavouriteKeepsItsRowAndTheFocusedArrow) {
    PageFixture f;
    f.preferences().setFavoriteApps(FavoriteApps({CornerApp::media, CornerApp::agents, CornerApp::aiUsage}));
    AppsSettingsView& page = f.build();
    page.show();
    // A widget reports hasFocus() only while its window is active, so the page has to be shown and
    // activated before setFocus() counts.
    QApplication::setActiveWindow(&page);
    // QPointer turns null when the button is deleted, so a discarded row shows up as a failed
    // check and not as a dangling pointer.
    QPointer<SettingsSymbolButton> up = page.favoriteRows()[2].moveUp;
    up->setFocus();
    ASSERT_TRUE(up->hasFocus());
    up->click();
    // deleteLater() only posts an event. Delivering those events now makes sure that a row dropped
    // by the move is really gone before the button is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(rowApps(page), (std::vector<CornerApp>{CornerApp::media, CornerApp::aiUsage, CornerApp::agents}));
    EXPECT_EQ(page.favoriteRows()[1].moveUp, up.data());
    EXPECT_TRUE(up && up->hasFocus());
    // AI Usage goes from index 1 to index 0 and pushes Media down.
    up->click();  // pressed again: the row keeps climbing
    EXPECT_EQ(rowApps(page), (std::vector<CornerApp>{CornerApp::aiUsage, CornerApp::media, CornerApp::agents}));
}

TEST(AppsSettingsView, EmptyAndFullFavourites) {
    PageFixture f;
    f.preferences().setFavoriteApps(FavoriteApps());
    AppsSettingsView& page = f.build();
    EXPECT_TRUE(page.favoriteRows().empty());
    EXPECT_FALSE(page.noFavoritesLine()->isHidden());
    EXPECT_EQ(page.noFavoritesLine()->text(), "Add apps to your favorites.");

    // This changes the preferences under the page already built, so the page must follow them
    // live. With every app a favourite, nothing is left to add and the add button hides.
    f.preferences().setFavoriteApps(FavoriteApps({allCornerApps.begin(), allCornerApps.end()}));
    EXPECT_TRUE(page.addFavoriteButton()->isHidden());
    EXPECT_TRUE(page.noFavoritesLine()->isHidden());
    // Disabled apps get rows too: the fixture enables just two, yet the count equals the full
    // list.
    EXPECT_EQ(page.favoriteRows().size(), allCornerApps.size());
}

TEST(AppsSettingsView, ShortcutSectionClearsResetsAndShowsRefusals) {
    PageFixture f;
    AppsSettingsView& page = f.build();
    AppShortcutSettingsView& section = *page.shortcutSection();
    // A new store yields the default shortcut, so there is something to clear and nothing to
    // reset.
    EXPECT_FALSE(section.resetButton()->isEnabled());
    EXPECT_TRUE(section.clearButton()->isEnabled());
    EXPECT_EQ(section.hint(), "Works while Perchlight is focused.");

    section.clearButton()->click();
    EXPECT_EQ(f.preferences().appSwitchShortcut(), std::nullopt);
    // A second Preferences over the same store reads back what was written. Cleared must be stored
    // as a state of its own, or loading would bring the default back.
    EXPECT_EQ(Preferences(f.store).appSwitchShortcut(), std::nullopt) << "the cleared shortcut is stored";
    EXPECT_FALSE(section.clearButton()->isEnabled());
    EXPECT_TRUE(section.resetButton()->isEnabled());
    EXPECT_EQ(section.recorder()->shortcut(), std::nullopt);

    section.resetButton()->click();
    EXPECT_EQ(f.preferences().appSwitchShortcut(), AppSwitchShortcut::standard());
    EXPECT_FALSE(section.resetButton()->isEnabled());

    // What the recorder reports: recording, a refused key, then a new shortcut.
    section.recorder()->onRecording(true);
    // The test calls the recorder's callbacks in place of real key presses. An error replaces the
    // recording hint, onChange removes the error, and the idle hint returns only once
    // onRecording(false) arrives.
    EXPECT_EQ(section.hint(), "Press a key with Ctrl, Alt, or Super. Escape cancels.");
    section.recorder()->onError("That shortcut is already used by a standard app command.");
    EXPECT_EQ(section.hint(), "That shortcut is already used by a standard app command.");
    const AppSwitchShortcut space(" ",
                                  AppSwitchShortcut::Modifiers::control() | AppSwitchShortcut::Modifiers::option());
    section.recorder()->onChange(space);
    EXPECT_EQ(f.preferences().appSwitchShortcut(), space);
    // Storing the new shortcut does not end the recording by itself, so the recording hint is back
    // here.
    EXPECT_EQ(section.hint(), "Press a key with Ctrl, Alt, or Super. Escape cancels.");
    section.recorder()->onRecording(false);
    EXPECT_EQ(section.hint(), "Works while Perchlight is focused.");
}

TEST(AppsSettingsView, AShortcutTheDesktopKeepsForItselfIsNamedAndARecordedOneIsRefused) {
    // Openbox binds Ctrl+Alt+Tab itself: the X server refuses the grab.
    PageFixture f;
    // The first name is the default shortcut, so the page has a conflict to report as soon as it
    // is built.
    f.desktopOwns = {"Ctrl+Alt+Tab", "Ctrl+Alt+J"};
    AppsSettingsView& page = f.build();
    AppShortcutSettingsView& section = *page.shortcutSection();
    EXPECT_EQ(section.hint(), "Your desktop already uses Ctrl+Alt+Tab for itself. Choose another shortcut.");
    // Building the page and reading its hint ask the desktop once in total.
    EXPECT_EQ(f.asked.size(), 1u);

    // While recording, the recorder's hint; a taken combination is refused.
    section.recorder()->onRecording(true);
    EXPECT_EQ(section.hint(), "Press a key with Ctrl, Alt, or Super. Escape cancels.");
    // The page installs this callback on the recorder. It returns a message when a shortcut must
    // be refused and an empty result when it may be used.
    ASSERT_TRUE(section.recorder()->refusal);
    const auto modifiers = AppSwitchShortcut::Modifiers::control() | AppSwitchShortcut::Modifiers::option();
    // The key is given as lower-case "j" but is matched by its display name, "Ctrl+Alt+J".
    const auto refused = section.recorder()->refusal(AppSwitchShortcut("j", modifiers));
    ASSERT_TRUE(refused);
    // The test passes the message on itself, since calling refusal directly does not report it to
    // the section.
    section.recorder()->onError(*refused);
    EXPECT_EQ(section.hint(), "Your desktop already uses Ctrl+Alt+J for itself. Choose another shortcut.");
    EXPECT_EQ(f.preferences().appSwitchShortcut(), AppSwitchShortcut::standard()) << "nothing stored";

    // One that can be grabbed is taken, and the usual hint returns.
    const AppSwitchShortcut free("n", modifiers);
    EXPECT_FALSE(section.recorder()->refusal(free));
    section.recorder()->onChange(free);
    section.recorder()->onRecording(false);
    EXPECT_EQ(f.preferences().appSwitchShortcut(), free);
    EXPECT_EQ(section.hint(), "Works while Perchlight is focused.");

    // Reset brings the taken default back, and says so again.
    section.resetButton()->click();
    // The conflict is judged for whichever shortcut is current, so the warning depends on the
    // stored value and not on how it was set.
    EXPECT_EQ(section.hint(), "Your desktop already uses Ctrl+Alt+Tab for itself. Choose another shortcut.");
}

TEST(AppsSettingsView, ScrollKeysSwapAndReset) {
    PageFixture f;
    AppsSettingsView& page = f.build();
    AppScrollSettingsView& section = *page.scrollSection();
    EXPECT_FALSE(section.resetButton()->isEnabled());
    EXPECT_EQ(section.picker(Target::apps)->count(), 5);
    EXPECT_EQ(section.picker(Target::apps)->objectName(), "appScrollModifier");

    // Control for favourites, while Control switches apps: the keys swap.
    emit section.picker(Target::favorites)->valueChosen(1);
    // The arguments are the key for apps, then the key for favourites. Without the swap both would
    // be Control, and a scroll could not tell the two apart.
    EXPECT_EQ(f.preferences().appSwitchScroll(), AppSwitchScrollSettings(Modifier::option, Modifier::control));
    // Picker value 1 stands for Control and 2 for Option. The apps picker must show its new key
    // although only the other picker was touched.
    EXPECT_EQ(section.picker(Target::apps)->selectedValue(), 2);
    EXPECT_TRUE(section.resetButton()->isEnabled());

    section.resetButton()->click();
    EXPECT_EQ(f.preferences().appSwitchScroll(), AppSwitchScrollSettings::standard());
    EXPECT_FALSE(section.resetButton()->isEnabled());
}

TEST(AppsSettingsView, TogglesAndTheSwipeStatusLine) {
    PageFixture f;
    // Set explicitly, so that the click below turns it on whatever the default is.
    f.preferences().setFourFingerDoubleTap(false);
    AppsSettingsView& page = f.build();
    page.fourFingerSwitch()->click();
    EXPECT_TRUE(f.preferences().fourFingerDoubleTap());

    // No desktop here lets an app take its swipe over: the switch is off and
    // cannot be switched, the reason shows, and the stored choice stays.
    EXPECT_FALSE(page.swipeSwitch()->isEnabled());
    EXPECT_FALSE(page.swipeSwitch()->isChecked());
    EXPECT_FALSE(page.swipeStatus()->isHidden());
    EXPECT_EQ(page.swipeStatus()->text(), "Gesture interception is unavailable. Double-tap still works.");
    page.swipeSwitch()->click();
    EXPECT_FALSE(f.preferences().experimentalAppSwipe());

    f.preferences().setExperimentalAppSwipe(true);  // stored by an earlier version
    // The switch shows what can work here, not what is stored. Showing it as off must not write
    // false back, or the user's choice would be lost.
    EXPECT_FALSE(page.swipeSwitch()->isChecked());
    EXPECT_FALSE(page.swipeStatus()->isHidden());
    EXPECT_TRUE(f.preferences().experimentalAppSwipe());
}

TEST(AppsSettingsView, SaysWhyDoubleTapsCannotWork) {
    PageFixture f;
    EXPECT_TRUE(f.build().touchpadAccessLine()->isHidden());
    f.touchpad = TrackpadReaderFailure::accessDenied;
    // This label belongs to the second page and must not be used after the next build().
    QLabel* line = f.build().touchpadAccessLine();
    EXPECT_FALSE(line->isHidden());
    // Compared with the shared text function, so the page has to use that wording and not a copy
    // of its own.
    EXPECT_EQ(line->text().toStdString(), trackpadReaderFailureText(TrackpadReaderFailure::accessDenied));
    // Double taps need the touchpad, so the swipe's line no longer promises them.
    EXPECT_EQ(f.page->swipeStatus()->text(), "Gesture interception is unavailable.");
    f.touchpad = TrackpadReaderFailure::noTouchpad;
    EXPECT_EQ(f.build().swipeStatus()->text(), "Gesture interception is unavailable.");
    EXPECT_EQ(f.page->smartFocusSection(), nullptr) << "the stand-in Smart Focus offers no section";
}
