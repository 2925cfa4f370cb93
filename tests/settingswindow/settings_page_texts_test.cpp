/*
 * Checks the functions that turn settings values into the texts, list rows and preview greys of
 * the settings pages. They are called directly with plain values, so no window, model or
 * QApplication is created. Tables of cases cover the limits where the wording changes, and
 * expected strings with characters beyond ASCII go through QString::fromUtf8 to compare correctly.
 */
#include <gtest/gtest.h>

#include "settings/settings_appearance.h"
#include "settingswindow/settings_page_texts.h"

using namespace perchlight;

// The second argument is the desktop's dark preference. It counts only in system mode; an explicit
// light or dark choice overrides it.
TEST(SettingsPageTextsTest, WindowFollowsTheChoiceThenTheDesktop) {
    EXPECT_TRUE(settingsWindowIsDark(AppearanceMode::dark, false));
    EXPECT_FALSE(settingsWindowIsDark(AppearanceMode::light, true));
    EXPECT_TRUE(settingsWindowIsDark(AppearanceMode::system, true));
    EXPECT_FALSE(settingsWindowIsDark(AppearanceMode::system, false));
}

TEST(SettingsPageTextsTest, SidebarListsEveryPageInOrderWithCardsIndented) {
    const auto rows = sidebarRows();
    const std::vector<QString> expected{"General",  "Appearance", "Apps",         "Media",    "Pomodoro", "Reminders",
                                        "AI Usage", "Agents",     "System Stats", "Calendar", "Timer"};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only a pointer is passed on, so the title must end in a null character.
        EXPECT_EQ(QString::fromUtf8(settingsPageTitle(rows[i].page).data()), expected[i]);
        // General, Appearance and Apps at indexes 0 to 2 stand flush; from Media at index 3 on,
        // the rows are indented.
        EXPECT_EQ(rows[i].indented, i >= 3) << i;
    }
    // The identifier comes from the lower-cased title with its space kept, not from the
    // enumerator: players is titled "Media" and gives "settings-media".
    EXPECT_EQ(sidebarAccessibilityIdentifier(SettingsPageID::aiUsage), "settings-ai usage");
    EXPECT_EQ(sidebarAccessibilityIdentifier(SettingsPageID::players), "settings-media");
    EXPECT_EQ(sidebarVersionText(std::nullopt), QString::fromUtf8("Version \u2014"));
    EXPECT_EQ(sidebarVersionText(QString("1.4")), "Version 1.4");
}

TEST(SettingsPageTextsTest, EdgeSpacingIsCutToWholePoints) {
    // The fraction is dropped, not rounded: 7.9 gives 7.
    const std::pair<double, const char*> cases[] = {{0, "0 px"}, {7.9, "7 px"}, {64, "64 px"}, {2.0000001, "2 px"}};
    for (const auto& [inset, text] : cases) EXPECT_EQ(edgeSpacingText(inset), text) << inset;
}

TEST(SettingsPageTextsTest, DisplayChoicesNeverGiveAScreenTheMainDisplaysValue) {
    // Value 0 is reserved for the main display, so the screen numbered 0 is left out. Three
    // screens therefore give three choices: the main display, 77 and 4000000000.
    const std::vector<ScreenInfo> screens{ScreenInfo{77, "eDP-1", {}, {}, true}, ScreenInfo{0, "ghost", {}, {}, false},
                                          ScreenInfo{4000000000u, "HDMI-1", {}, {}, false}};
    const auto choices = displayChoices(screens);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].title, "Main display");
    EXPECT_EQ(choices[0].value, 0);
    EXPECT_EQ(choices[1].title, "eDP-1");
    EXPECT_EQ(choices[1].value, 77);
    // This is above 2147483647, the largest signed 32-bit number, so a choice's value needs a
    // wider type or it would turn negative.
    EXPECT_EQ(choices[2].value, 4000000000LL);
    // The numbers screens get from the platform are never 0, whatever they are called.
    EXPECT_NE(stableScreenNumber("", ""), 0u);
    EXPECT_NE(stableScreenNumber("HDMI-1", ""), stableScreenNumber("HDMI-2", ""));
}

TEST(SettingsPageTextsTest, OpacityTexts) {
    struct Case {
        double opacity;
        bool reduce;
        const char* subtitle;
    };
    // Reduce Transparency is decided first and hides the percentage even at 1.0. Next comes
    // opacity of exactly 1, and anything else shows the rounded percentage.
    const Case cases[] = {
        {1.0, false, "Always fully visible"},
        {0.7, false, "70% \u00b7 full opacity on hover"},
        {0.57, false, "57% \u00b7 full opacity on hover"},  // 0.57 × 100 is just below 57: rounded, not cut
        {0.2, false, "20% \u00b7 full opacity on hover"},
        {0.995, false, "100% \u00b7 full opacity on hover"},  // not exactly 1, so not "always"
        {0.4, true, "Reduce Transparency keeps the corner fully visible."},
        {1.0, true, "Reduce Transparency keeps the corner fully visible."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opacitySubtitle(c.opacity, c.reduce), QString::fromUtf8(c.subtitle)) << c.opacity;
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding halves to
    // even would give 12.
    EXPECT_EQ(wholePercent(0.125), 13);  // halves away from zero
    EXPECT_EQ(opacityAccessibilityValue(0.2), "20 percent");
    EXPECT_EQ(opacityAccessibilityValue(1), "100 percent");
    EXPECT_NE(minimizeSubtitle(true), minimizeSubtitle(false));
    EXPECT_EQ(minimizeSubtitle(true), "Hover to return to your saved size. Drag the grip to adjust it.");
}

TEST(SettingsPageTextsTest, ThemeOptions) {
    EXPECT_EQ(themeOptionTitle(AppearanceMode::system), "Automatic");
    EXPECT_EQ(themeOptionTitle(AppearanceMode::light), "Light");
    EXPECT_EQ(themeOptionTitle(AppearanceMode::dark), "Dark");
    // Automatic is half light, half dark.
    EXPECT_DOUBLE_EQ(themePreviewGreys(AppearanceMode::system).left, 0.9);
    EXPECT_DOUBLE_EQ(themePreviewGreys(AppearanceMode::system).right, 0.14);
    // Automatic uses greys of its own: its light half is 0.9 against 1.0 here, and its dark half
    // 0.14 against 0.24 below.
    EXPECT_DOUBLE_EQ(themePreviewGreys(AppearanceMode::light).right, 1.0);
    EXPECT_DOUBLE_EQ(themePreviewGreys(AppearanceMode::dark).left, 0.24);
}

TEST(SettingsPageTextsTest, ConnectionStatusLine) {
    using S = MediaConnection;
    struct Case {
        bool snapshot;
        MediaConnection connection;
        const char* text;
        bool accent;
    };
    // With a snapshot the text names the player whatever the connection says; without one the
    // connection picks the text. The reason given to unavailable() is not shown in either case.
    const Case cases[] = {
        {true, S::connected(), "Connected to Spotify", true},
        // The line names the player even after the connection dropped; the dot turns grey.
        {true, S::unavailable("gone"), "Connected to Spotify", false},
        {false, S::connecting(), "Connecting to Now Playing\u2026", false},
        {false, S::connected(), "Waiting for playback", true},
        {false, S::stopped(), "Not connected", false},
        {false, S::unavailable("The music connection needs to reconnect."), "Reconnecting to Now Playing\u2026", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connectionStatusText(c.snapshot, c.connection, "Spotify"), QString::fromUtf8(c.text));
        // The accent depends on the connection alone, which is why "Waiting for playback" has it
        // and a dropped connection with a snapshot does not.
        EXPECT_EQ(connectionStatusIsAccent(c.connection), c.accent);
    }
}

// A definite permission answer is used first, and the installed flag does not override it. Without
// such an answer the flag picks the text.
TEST(SettingsPageTextsTest, PlayerStatus) {
    const auto spotify = ScriptablePlayer::spotify;
    // Allowed counts as connected even with the installed flag false.
    EXPECT_EQ(playerStatusText(spotify, AutomationPermission::allowed, false),
              QString::fromUtf8("Connected \u00b7 all playback controls"));
    // A refusal wins even though the app is installed.
    EXPECT_EQ(playerStatusText(spotify, AutomationPermission::denied, true),
              QString::fromUtf8("Permission needed \u00b7 enable in Automation"));
    EXPECT_EQ(playerStatusText(spotify, AutomationPermission::unknown, false),
              "Available when the desktop app is installed");
    // No answer at all reads the same as unknown while the app is not installed.
    EXPECT_EQ(playerStatusText(spotify, std::nullopt, false), "Available when the desktop app is installed");
    EXPECT_EQ(playerStatusText(spotify, std::nullopt, true), "No permission needed on this computer");
    // Music has no Linux app to wait for.
    EXPECT_EQ(playerStatusText(ScriptablePlayer::music, std::nullopt, false),
              QString::fromUtf8("No desktop app on Linux \u00b7 its web player shows as the browser"));
}
