/*
 * Drives the settings pages as a user would, by clicking switches and options and moving sliders,
 * then checks the key written to the store, the model's effective value and what the widget now
 * shows. Each page is built on the fixture's model, and those that need one take a
 * SettingsEnvironment or a small function supplied by the test. Data also flows the other way:
 * several tests change the model or its preferences directly and expect the open page to follow.
 * The last test builds the whole SettingsView and checks that no text is cut in light or dark.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settings/update_service.h"
#include "settings/updates_settings_view.h"
#include "clipped_text.h"
#include "settings_model_fixture.h"
#include "settingswindow/app_enable_settings_view.h"
#include "settingswindow/appearance_settings_page.h"
#include "settingswindow/general_settings_page.h"
#include "settingswindow/media_settings_page.h"
#include "settingswindow/option_previews.h"
#include "settingswindow/settings_view.h"

using namespace perchlight;
using perchlight::testing::ModelFixture;

namespace {

class SettingsPagesTest : public ::testing::Test, public ModelFixture {
protected:
    // Looks past the model at the raw stored JSON, so a test can tell a saved choice from one held
    // only in memory. An absent key gives an empty optional, which compares unequal to any JSON
    // value, so a setting that was never written fails the check.
    std::optional<nlohmann::json> stored(const char* key) const { return store.value(key); }
};

// Answers the installed question from a fixed rule, Spotify yes and anything else no, so the
// status texts do not depend on the computer running the tests.
SettingsEnvironment mediaEnvironment() {
    SettingsEnvironment environment;
    environment.isPlayerInstalled = [](ScriptablePlayer player) { return player == ScriptablePlayer::spotify; };
    return environment;
}

}  // namespace

// --- General

TEST_F(SettingsPagesTest, PositionOptionsMoveTheCornerAtOnce) {
    GeneralSettingsPage page(*model, {});
    // A precondition for the rest: if the corner already started on the left, the click below
    // would have nothing to change.
    ASSERT_EQ(model->effectiveCorner(), PlayerCorner::right);
    EXPECT_TRUE(page.positionOption(PlayerCorner::right)->isSelected());
    EXPECT_FALSE(page.positionOption(PlayerCorner::left)->isSelected());
    EXPECT_EQ(page.positionOption(PlayerCorner::left)->accessibleName(), "Bottom left");

    page.positionOption(PlayerCorner::left)->click();
    EXPECT_EQ(stored("corner"), nlohmann::json("left"));
    EXPECT_EQ(model->effectiveCorner(), PlayerCorner::left);
    EXPECT_TRUE(page.positionOption(PlayerCorner::left)->isSelected());
    EXPECT_FALSE(page.positionOption(PlayerCorner::right)->isSelected());

    // Connected only after the first click, so the counter sees the repeated click alone.
    int changes = 0;
    QObject::connect(&model->preferences(), &Preferences::changed, [&] { ++changes; });
    page.positionOption(PlayerCorner::left)->click();  // already chosen: nothing changes
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsPagesTest, DisplayPickerListsScreensByNumberAndFollowsPlugging) {
    GeneralSettingsPage page(*model, {});
    SettingsPicker* picker = page.displayPicker();
    // One entry for the main display plus one for each of the two screens. With a single screen
    // left, the same sum gives the 2 expected further down.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Main display");
    EXPECT_EQ(picker->itemText(2), "HDMI-1");
    EXPECT_EQ(picker->selectedValue(), 0);

    // Sends the signal of a user's choice. Its argument is the position in the list, while the
    // stored number is the entry's value: position 2 is HDMI-1, whose value is 202.
    emit picker->activated(2);
    EXPECT_EQ(stored("displayID"), nlohmann::json(202));
    EXPECT_EQ(picker->selectedValue(), 202);

    // The chosen display is unplugged: it leaves the list and nothing is selected.
    model->setScreens({screens[0]});
    EXPECT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->selectedValue(), std::nullopt);
    // Nobody picks a display here. The selection returns because unplugging only emptied the
    // picker and left the stored 202 alone; clearing the key on unplug would lose the user's
    // choice.
    model->setScreens(screens);
    EXPECT_EQ(picker->selectedValue(), 202);
}

TEST_F(SettingsPagesTest, SpacingShowCornerAndTheirTexts) {
    GeneralSettingsPage page(*model, {});
    EXPECT_EQ(page.spacingRow()->subtitle(), "0 px");
    // Positions count from 0 and each is worth 2 px here: position 5 is stored as 10.0 and shown
    // as "10 px".
    page.spacingSlider()->setValue(5);  // the user drags to the sixth step
    EXPECT_EQ(stored("inset"), nlohmann::json(10.0));
    EXPECT_EQ(page.spacingRow()->subtitle(), "10 px");
    // A stored inset need not be a whole number. The text drops the fraction instead of rounding,
    // so 7.9 reads "7 px" and not "8 px".
    model->preferences().setInset(7.9);
    EXPECT_EQ(page.spacingRow()->subtitle(), "7 px");

    EXPECT_TRUE(page.showCornerSwitch()->isChecked());
    page.showCornerSwitch()->click();
    EXPECT_EQ(stored("showPlayer"), nlohmann::json(false));
    EXPECT_FALSE(model->preferences().showPlayer());
}

TEST_F(SettingsPagesTest, LaunchAtLoginWritesTheAutostartEntryAndReadsItBack) {
    GeneralSettingsPage page(*model, {});
    EXPECT_FALSE(page.loginSwitch()->isChecked());
    // The page is never shown in this test, so isVisible would be false for everything on it.
    // isHidden tells whether the label itself was hidden, which is what matters here and in the
    // later checks.
    EXPECT_TRUE(page.loginMessage()->isHidden());

    page.loginSwitch()->click();
    // The file and the switch are checked as a pair after each click, because the switch has to
    // report the entry on disk and not merely the last click.
    EXPECT_TRUE(QFile::exists(autostartEntry()));
    EXPECT_TRUE(page.loginSwitch()->isChecked());
    EXPECT_TRUE(page.loginMessage()->isHidden());

    page.loginSwitch()->click();
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_FALSE(page.loginSwitch()->isChecked());

    // The autostart folder cannot be made (a file stands in its way): the
    // switch shows what is on disk and the page says why.
    ASSERT_TRUE(QDir(autostartFolder()).removeRecursively());
    QFile blocker(autostartFolder());
    // Opening for writing creates the file, and an empty one is enough to keep a folder of that
    // name from being made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A click checks the switch by itself, so finding it unchecked afterwards means the page set
    // it back when the entry could not be written.
    page.loginSwitch()->click();
    EXPECT_FALSE(page.loginSwitch()->isChecked());
    EXPECT_FALSE(page.loginMessage()->isHidden());
    EXPECT_FALSE(page.loginMessage()->text().isEmpty());
}

TEST_F(SettingsPagesTest, UpdatesSectionInABuildWithoutUpdates) {
    // Only the two version strings are filled in. Nothing here configures updates, so both
    // controls must be disabled and the note must explain why.
    SettingsEnvironment environment;
    environment.shortVersion = "1.4";
    environment.buildVersion = "27";
    GeneralSettingsPage page(*model, environment);
    ASSERT_TRUE(page.updates());
    EXPECT_EQ(page.updates()->versionLine(), "Version 1.4 (27)");
    EXPECT_FALSE(page.updates()->automaticSwitch()->isEnabled());
    EXPECT_FALSE(page.updates()->checkButton()->isEnabled());
    ASSERT_TRUE(page.updates()->note());
    EXPECT_EQ(page.updates()->note()->text(), "Updates are not available in this build yet.");
}

namespace {
// Takes the place of a real updater and records what the view asks of it: the automatic flag is
// kept in memory and manual checks are counted, with no network involved. It claims it can check
// at any time, which is what lets the view enable its button.
class ReportingUpdater : public Updater {
public:
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        // The field is set before the signal goes out, so a slot that reads the value back already
        // gets the new one. The signal is sent on every call, even when the value stays the same.
        automatic = on;
        emit automaticallyChecksForUpdatesChanged(on);
    }
    void start() override {}
    void checkForUpdates() override { ++checks; }
    bool automatic = false;
    int checks = 0;
};
}  // namespace

TEST_F(SettingsPagesTest, UpdatesSectionWithAConfiguredService) {
    // Points at the updater without owning it. The factory below fills it in and hands the object
    // itself over as a unique_ptr, so the pointer is good only while that owner keeps the updater
    // alive.
    ReportingUpdater* updater = nullptr;
    UpdateService service({"https://updates.example.com/feed.xml", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
                          [&](const UpdateConfiguration&) {
                              auto made = std::make_unique<ReportingUpdater>();
                              updater = made.get();
                              return std::unique_ptr<Updater>(std::move(made));
                          });
    // Declared after the service it works on, so it is destroyed before it.
    UpdatesSettingsView view(service, "", "");
    EXPECT_EQ(view.versionLine(), "Version  ()");
    // With a working updater the note is not created at all, so callers must check the pointer
    // before reading its text.
    EXPECT_EQ(view.note(), nullptr);
    EXPECT_TRUE(view.checkButton()->isEnabled());
    view.automaticSwitch()->click();
    EXPECT_TRUE(updater->automatic);
    EXPECT_TRUE(view.automaticSwitch()->isChecked());
    view.checkButton()->click();
    EXPECT_EQ(updater->checks, 1);
}

// --- Appearance

TEST_F(SettingsPagesTest, ShapeAndThemeOptions) {
    AppearanceSettingsPage page(*model, {});
    EXPECT_TRUE(page.shapeOption(CornerShapeStyle::straight)->isSelected());
    EXPECT_EQ(page.shapeOption(CornerShapeStyle::rounded)->accessibleName(), "Rounded corner shape");
    page.shapeOption(CornerShapeStyle::rounded)->click();
    EXPECT_EQ(stored("cornerShape"), nlohmann::json("rounded"));
    EXPECT_TRUE(page.shapeOption(CornerShapeStyle::rounded)->isSelected());
    EXPECT_FALSE(page.shapeOption(CornerShapeStyle::straight)->isSelected());

    // The previews show the corner in use and mirror when it moves.
    EXPECT_EQ(page.shapePreview(CornerShapeStyle::straight)->corner(), PlayerCorner::right);
    // Moves the corner through the model and not through the page, so the preview can only follow
    // by listening to the model.
    model->setCorner(PlayerCorner::left);
    EXPECT_EQ(page.shapePreview(CornerShapeStyle::straight)->corner(), PlayerCorner::left);

    EXPECT_TRUE(page.themeOption(AppearanceMode::system)->isSelected());
    EXPECT_EQ(page.themeOption(AppearanceMode::dark)->accessibleName(), "Dark appearance");
    page.themeOption(AppearanceMode::dark)->click();
    EXPECT_EQ(stored("appearance"), nlohmann::json("dark"));
    EXPECT_TRUE(page.themeOption(AppearanceMode::dark)->isSelected());
    EXPECT_FALSE(page.themeOption(AppearanceMode::system)->isSelected());
}

TEST_F(SettingsPagesTest, MinimizeAndResetToFullSize) {
    AppearanceSettingsPage page(*model, {});
    // The wording for the off state is not fixed here; it is kept only to show that the text
    // changes with the switch.
    const QString off = page.minimizeRow()->subtitle();
    page.minimizeSwitch()->click();
    EXPECT_EQ(stored("minimizeWhenIdle"), nlohmann::json(true));
    EXPECT_EQ(page.minimizeRow()->subtitle(), "Hover to return to your saved size. Drag the grip to adjust it.");
    EXPECT_NE(off, page.minimizeRow()->subtitle());

    EXPECT_FALSE(page.resetButton()->isEnabled());  // already at full size
    EXPECT_EQ(page.resetButton()->objectName(), "resetCornerSize");
    // Sets up two things for the reset to undo: a reduced size, 0.6 to go back to 1.0, and a
    // minimized corner to open again.
    model->preferences().setCornerExpandedFraction(0.6);
    model->setCornerMinimized(true);
    EXPECT_TRUE(page.resetButton()->isEnabled());
    // The hook is attached after the setup, so it records only what the reset does. The expected
    // list has one element, which means exactly one call, with false.
    std::vector<bool> hook;
    model->onManualCornerMinimization = [&](bool minimized) { hook.push_back(minimized); };
    page.resetButton()->click();
    EXPECT_EQ(stored("cornerExpandedFraction"), nlohmann::json(1.0));
    EXPECT_FALSE(model->isCornerMinimized());
    EXPECT_EQ(hook, std::vector<bool>{false});
    EXPECT_FALSE(page.resetButton()->isEnabled());
}

TEST_F(SettingsPagesTest, OpacitySliderAndReduceTransparency) {
    bool reduce = false;
    // The page is given a function, not a value. Flipping the captured flag later changes nothing
    // by itself; the page sees it the next time it redraws and asks.
    AppearanceSettingsPage page(*model, [&] { return reduce; });
    EXPECT_EQ(page.opacityRow()->subtitle(), QString::fromUtf8("70% \u00b7 full opacity on hover"));
    EXPECT_EQ(page.opacitySlider()->accessibleDescription(), "70 percent");
    page.opacitySlider()->setValue(page.opacitySlider()->maximum());
    EXPECT_EQ(stored("idleOpacity"), nlohmann::json(1.0));
    EXPECT_EQ(page.opacityRow()->subtitle(), "Always fully visible");

    reduce = true;
    model->preferences().setIdleOpacity(0.4);  // any change redraws the page
    // The preference now holds 0.4, yet the text speaks of full visibility: the desktop setting
    // wins over the stored opacity while it is on.
    EXPECT_FALSE(page.opacitySlider()->isEnabled());
    EXPECT_EQ(page.opacityRow()->subtitle(), "Reduce Transparency keeps the corner fully visible.");
}

// --- Media and the enable card

TEST_F(SettingsPagesTest, MediaPageSwitchesAndStatus) {
    MediaSettingsPage page(*model, mediaEnvironment());
    page.hideWhenPausedSwitch()->click();
    EXPECT_EQ(stored("hideWhenPaused"), nlohmann::json(true));
    EXPECT_TRUE(page.artworkTintSwitch()->isChecked());
    // Tinting starts switched on, so this click stores false, whereas the click on the paused
    // switch above stores true.
    page.artworkTintSwitch()->click();
    EXPECT_EQ(stored("artworkTint"), nlohmann::json(false));

    // No media service in this model: nothing is connected or failing.
    EXPECT_EQ(page.connectionStatus(), "Not connected");
    EXPECT_FALSE(page.connectionDotIsAccent());
    EXPECT_EQ(page.playerStatus(ScriptablePlayer::music),
              QString::fromUtf8("No desktop app on Linux \u00b7 its web player shows as the browser"));
    EXPECT_EQ(page.playerStatus(ScriptablePlayer::spotify), "No permission needed on this computer");
    // The label sits in a row with its own parent widget, and that row is what gets hidden, so the
    // parent is asked and not the label.
    EXPECT_TRUE(page.commandError()->parentWidget()->isHidden());
    EXPECT_TRUE(page.pictureInPictureError()->parentWidget()->isHidden());
}

TEST_F(SettingsPagesTest, MediaPageShowsAPictureInPictureFailure) {
    SettingsEnvironment environment = mediaEnvironment();
    // Set before the page is built. The failure has to show from the start, without any later
    // event.
    environment.pictureInPictureError = [] { return std::optional<QString>("Chrome didn\u2019t respond."); };
    MediaSettingsPage page(*model, environment);
    EXPECT_FALSE(page.pictureInPictureError()->parentWidget()->isHidden());
    EXPECT_EQ(page.pictureInPictureError()->text(), QString::fromUtf8("Chrome didn\u2019t respond."));
}

TEST_F(SettingsPagesTest, EnableCardTurnsTheCardOnAndShowsIt) {
    AppEnableSettingsView card(*model, CornerApp::timer);
    EXPECT_EQ(card.enableSwitch()->accessibleName(), "Enable Timer");
    EXPECT_FALSE(card.enableSwitch()->isChecked());
    EXPECT_FALSE(card.showButton()->isEnabled());
    card.enableSwitch()->click();
    EXPECT_TRUE(model->effectiveApps().isEnabled(CornerApp::timer));
    // Showing a card makes sense only once it is enabled, so the button follows the switch. Its
    // click then selects the app and also sets the switch badge.
    EXPECT_TRUE(card.showButton()->isEnabled());
    card.showButton()->click();
    EXPECT_EQ(model->effectiveApps().selected, CornerApp::timer);
    EXPECT_EQ(model->appSwitchBadge(), CornerApp::timer);

    // The note is a static text chosen by app alone, so no card is needed to read it. An app with
    // nothing to explain gives an empty string.
    EXPECT_EQ(AppEnableSettingsView::note(CornerApp::pomodoro),
              "Switching apps keeps the timer running. Disabling Pomodoro pauses it and saves the remaining time.");
    EXPECT_TRUE(AppEnableSettingsView::note(CornerApp::media).isEmpty());
}

// --- Every page

TEST_F(SettingsPagesTest, EveryPageDrawsItsTextWholeInLightAndDark) {
    // The window's sidebar and each page at its whole length, in every
    // desktop font the suite is run with.
    SettingsEnvironment environment = mediaEnvironment();
    SettingsView view(*model, environment);
    // Has to be shown: the isVisible test in the loop would otherwise skip every part of the
    // window.
    view.show();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        model->preferences().setAppearance(mode);
        for (const SettingsPageID page : allSettingsPages) {
            model->setPage(page);
            // Switching page or appearance leaves layout work queued. A few turns of the event
            // loop let it finish before the text is measured.
            for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
            SCOPED_TRACE(settingsPageTitle(page));
            // The pane scrolls (its edge cuts the text it scrolls past): its
            // page is judged at its whole length, the rest as it is shown.
            EXPECT_TRUE(test_support::textIsWhole(*view.detailPane()->widget()));
            // Visits the window's direct children only, and leaves out the pane because its page
            // was judged just above. Hidden parts draw nothing and are skipped.
            for (QWidget* part : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (part != view.detailPane() && part->isVisible()) EXPECT_TRUE(test_support::textIsWhole(*part));
            }
        }
    }
}
