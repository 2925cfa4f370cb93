/*
 * Walks one SettingsView through both appearances and all the settings pages, saving two images at
 * each stop. The only checks are that the files could be saved; how they look is left to the
 * reader.
 */
#include <QDir>
#include <QScrollArea>
#include <gtest/gtest.h>

#include "settings_model_fixture.h"
#include "settingswindow/settings_view.h"

using namespace perchlight;
using perchlight::testing::FakeColorScheme;
using perchlight::testing::ModelFixture;

// Renders every page in light and dark for looking at by eye: the window as
// shown and each page's whole length. Run it on purpose with
//   PERCHLIGHT_SCREENSHOTS=/some/folder test_settings --gtest_also_run_disabled_tests
//     --gtest_filter='*Screenshots*'
TEST(SettingsScreenshots, DISABLED_WritesEveryPageInLightAndDark) {
    const QString folder = qEnvironmentVariable("PERCHLIGHT_SCREENSHOTS", QDir::tempPath() + "/perchlight-settings");
    // Saving an image does not create missing folders, so the target must exist before the first
    // grab.
    QDir().mkpath(folder);
    ModelFixture fixture;
    FakeColorScheme desktop;
    SettingsEnvironment environment = SettingsEnvironment::system(&desktop);
    environment.isPlayerInstalled = [](ScriptablePlayer player) { return player == ScriptablePlayer::spotify; };
    SettingsView view(*fixture.model, environment);
    view.show();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        fixture.model->preferences().setAppearance(mode);
        for (const SettingsPageID page : allSettingsPages) {
            fixture.model->setPage(page);
            // Lets pending layout and repainting finish, so the grab does not catch a half-built
            // page.
            for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
            // Spaces become hyphens and letters lower case: a title "System Stats" begins the file
            // name with "system-stats-".
            const QString name = QString::fromUtf8(settingsPageTitle(page).data()).toLower().replace(' ', '-') + "-" +
                                 QString::fromUtf8(toString(mode).data());
            EXPECT_TRUE(view.grab().save(folder + "/" + name + ".png"));
            QWidget* content = view.detailPane()->widget();
            EXPECT_TRUE(content->grab().save(folder + "/" + name + "-full.png"));
        }
    }
}
