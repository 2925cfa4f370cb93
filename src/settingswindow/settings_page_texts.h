#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/appearance_mode.h"
#include "core/playback_snapshot.h"
#include "core/settings_page_id.h"
#include "media/media_connection.h"
#include "platform/screens.h"

// What the settings window's own pages compute: their changing texts and the
// display choices (the window's dark or light choice is the kit's
// `settingsWindowIsDark`). The widgets only show these.

namespace perchlight {

// --- Window

// "Version 1.4", or "Version —" without a version.
QString sidebarVersionText(const std::optional<QString>& shortVersion);

// "settings-" and the page's title in lower case, spaces kept.
QString sidebarAccessibilityIdentifier(SettingsPageID page);

// The sidebar's rows in order; the card pages (after Apps) are indented.
struct SidebarRow {
    SettingsPageID page;
    bool indented = false;
};
std::vector<SidebarRow> sidebarRows();

// --- General page

// The spacing in whole pixels, cut towards zero: 7.9 gives "7 px".
QString edgeSpacingText(double inset);

struct DisplayChoice {
    QString title;
    long long value = 0;
};
// "Main display" (0), then each screen by its number, in the given order.
// Screen numbers are never 0, so no screen can stand for the main display;
// a screen that somehow had none is left out rather than shown twice.
std::vector<DisplayChoice> displayChoices(const std::vector<ScreenInfo>& screens);

// --- Appearance page

// The opacity × 100 rounded to the nearest integer, halves away from zero.
long long wholePercent(double opacity);
// The opacity row's subtitle.
QString opacitySubtitle(double opacity, bool reduceTransparency);
// "70 percent".
QString opacityAccessibilityValue(double opacity);
QString minimizeSubtitle(bool minimizeWhenIdle);
// "Automatic", "Light", "Dark".
QString themeOptionTitle(AppearanceMode mode);
// Grey levels (white level 0…1) of the preview's left and right halves.
struct ThemePreviewGreys {
    double left;
    double right;
};
ThemePreviewGreys themePreviewGreys(AppearanceMode mode);

// --- Media page

// The status line under the switches.
QString connectionStatusText(bool hasSnapshot, const MediaConnection& connection, const QString& playerName);
// The status dot is in the accent colour only while connected.
bool connectionStatusIsAccent(const MediaConnection& connection);
// What a player card says about controlling Music or Spotify. Music has no
// desktop app on Linux, so it never waits to be installed.
QString playerStatusText(ScriptablePlayer player, std::optional<AutomationPermission> permission, bool installed);

}  // namespace perchlight
