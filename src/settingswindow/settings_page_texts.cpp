/*
 * Turns settings values and media state into the strings, rows and numbers that the pages show.
 * These are plain functions that keep no state between calls, so the same arguments give the same
 * result. Inputs that cannot be shown as they are, such as a non-finite number or a missing
 * version, get a fixed substitute.
 */
#include "settingswindow/settings_page_texts.h"

#include <cmath>

namespace perchlight {

QString sidebarVersionText(const std::optional<QString>& shortVersion) {
    return QStringLiteral("Version ") + (shortVersion ? *shortVersion : QStringLiteral("\u2014"));
}

QString sidebarAccessibilityIdentifier(SettingsPageID page) {
    // The title comes as a pointer and a length, so the size is passed explicitly rather than
    // relying on a terminating zero.
    return QStringLiteral("settings-") +
           QString::fromUtf8(settingsPageTitle(page).data(), static_cast<qsizetype>(settingsPageTitle(page).size()))
               .toLower();
}

std::vector<SidebarRow> sidebarRows() {
    std::vector<SidebarRow> rows{
        {SettingsPageID::general, false}, {SettingsPageID::appearance, false}, {SettingsPageID::apps, false}};
    // The card pages follow the cards' own order, so a new card lands in place.
    for (const CornerApp app : allCornerApps) rows.push_back({settingsPageFor(app), true});
    return rows;
}

QString edgeSpacingText(double inset) {
    // Converting NaN or infinity to an integer is undefined in C++, so both become 0 before the
    // cast.
    const double whole = std::isfinite(inset) ? std::trunc(inset) : 0;
    return QString::number(static_cast<long long>(whole)) + QStringLiteral(" px");
}

std::vector<DisplayChoice> displayChoices(const std::vector<ScreenInfo>& screens) {
    std::vector<DisplayChoice> choices{{QStringLiteral("Main display"), 0}};
    for (const ScreenInfo& screen : screens) {
        // Value 0 already means "Main display" in the first choice, so a second entry with it
        // could not be told apart.
        if (screen.number == 0) continue;
        choices.push_back({screen.name, static_cast<long long>(screen.number)});
    }
    return choices;
}

long long wholePercent(double opacity) {
    // A non-finite opacity counts as fully opaque, which also keeps llround() away from values it
    // cannot represent. Otherwise 0.125 gives 12.5 and rounds to 13.
    if (!std::isfinite(opacity)) return 100;
    return std::llround(opacity * 100);
}

QString opacitySubtitle(double opacity, bool reduceTransparency) {
    if (reduceTransparency) return QStringLiteral("Reduce Transparency keeps the corner fully visible.");
    // The comparison is exact and made before rounding, so 0.999 reads "100% · full opacity on
    // hover" and not "Always fully visible".
    if (opacity != 1.0)
        return QString::number(wholePercent(opacity)) + QStringLiteral("% \u00b7 full opacity on hover");
    return QStringLiteral("Always fully visible");
}

QString opacityAccessibilityValue(double opacity) {
    return QString::number(wholePercent(opacity)) + QStringLiteral(" percent");
}

QString minimizeSubtitle(bool minimizeWhenIdle) {
    return minimizeWhenIdle ? QStringLiteral("Hover to return to your saved size. Drag the grip to adjust it.")
                            : QStringLiteral("Drag the grip to choose a size. Your expanded size is remembered.");
}

QString themeOptionTitle(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light: return QStringLiteral("Light");
    case AppearanceMode::dark: return QStringLiteral("Dark");
    case AppearanceMode::system: break;
    }
    // Reached for system, and also for a value outside the enum, so the function returns a title
    // in either case.
    return QStringLiteral("Automatic");
}

ThemePreviewGreys themePreviewGreys(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light: return {0.9, 1.0};
    case AppearanceMode::dark: return {0.24, 0.14};
    case AppearanceMode::system: break;
    }
    // Automatic joins the light preview's left grey to the dark preview's right grey.
    return {0.9, 0.14};
}

QString connectionStatusText(bool hasSnapshot, const MediaConnection& connection, const QString& playerName) {
    // A snapshot outranks the connection state: the player is named even while the state is still
    // connecting.
    if (hasSnapshot) return QStringLiteral("Connected to ") + playerName;
    switch (connection.state) {
    case MediaConnection::State::connecting: return QStringLiteral("Connecting to Now Playing\u2026");
    case MediaConnection::State::connected: return QStringLiteral("Waiting for playback");
    case MediaConnection::State::stopped: return QStringLiteral("Not connected");
    case MediaConnection::State::unavailable: break;
    }
    return QStringLiteral("Reconnecting to Now Playing\u2026");
}

bool connectionStatusIsAccent(const MediaConnection& connection) {
    return connection.state == MediaConnection::State::connected;
}

QString playerStatusText(ScriptablePlayer player, std::optional<AutomationPermission> permission, bool installed) {
    // An empty permission equals neither value, so it falls through to the texts based on
    // installation. Without a permission or an installed app, Music gets the browser text and
    // Spotify "Available when the desktop app is installed".
    if (permission == AutomationPermission::allowed) return QStringLiteral("Connected \u00b7 all playback controls");
    if (permission == AutomationPermission::denied)
        return QStringLiteral("Permission needed \u00b7 enable in Automation");
    // Its web player plays in a browser, and the card follows that browser.
    if (player == ScriptablePlayer::music && !installed)
        return QStringLiteral("No desktop app on Linux \u00b7 its web player shows as the browser");
    // Nothing on this desktop asks for a permission to control a player.
    return installed ? QStringLiteral("No permission needed on this computer")
                     : QStringLiteral("Available when the desktop app is installed");
}

}  // namespace perchlight
