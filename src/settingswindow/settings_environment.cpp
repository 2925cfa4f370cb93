/*
 * Builds the production set of values and callbacks that the settings window takes in place of
 * calling the system directly. The strings are fixed at compile time, while the callbacks do their
 * work when a page calls them.
 */
#include "settingswindow/settings_environment.h"

#include <QDesktopServices>

#include "settingswindow/settingswindow_log.h"
#include "shell/desktop_applications.h"

namespace perchlight {

namespace {

// The desktop entries a player's app is installed under (distribution
// packages and Flatpak use different ids).
bool playerInstalled(ScriptablePlayer player) {
    // Spotify is looked up under three ids and the other player under one; the first id with a
    // desktop entry settles it.
    const std::vector<std::string> ids =
        player == ScriptablePlayer::spotify
            ? std::vector<std::string>{std::string(scriptablePlayerBundleIdentifier(player)), "spotify",
                                       "com.spotify.Client"}
            : std::vector<std::string>{std::string(scriptablePlayerBundleIdentifier(player))};
    for (const std::string& id : ids) {
        if (!desktopEntryPath(id).isEmpty()) return true;
    }
    return false;
}

}  // namespace

SettingsEnvironment SettingsEnvironment::system(DesktopColorScheme* colorScheme) {
    SettingsEnvironment environment;
    environment.shortVersion = QStringLiteral(PERCHLIGHT_VERSION);
    const QString build = QStringLiteral(PERCHLIGHT_BUILD_NUMBER);
    // An empty build number leaves the optional unset, so readers see "none" rather than an empty
    // string.
    if (!build.isEmpty()) environment.buildVersion = build;
    environment.supportEmail = QStringLiteral(PERCHLIGHT_SUPPORT_EMAIL);
    environment.openUrl = [](const QUrl& url) {
        // An invalid address is not handed to the desktop, but it still logs the warning and
        // returns false.
        if (url.isValid() && QDesktopServices::openUrl(url)) return true;
        qCWarning(settingsWindowLog) << "the desktop could not open" << url.toDisplayString();
        return false;
    };
    environment.isPlayerInstalled = playerInstalled;
    environment.reduceTransparency = [] { return false; };
    environment.pictureInPictureError = [] { return std::optional<QString>(); };
    environment.colorScheme = colorScheme;
    return environment;
}

}  // namespace perchlight
