#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QUrl>

#include "core/playback_snapshot.h"

namespace perchlight {

class DesktopColorScheme;

// What the settings window needs of the system besides the root model; every
// part has a production default (`SettingsEnvironment::system()`).
struct SettingsEnvironment {
    // "1.4" and "27"; none when the build does not say.
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;
    // Behind "Contact us".
    QString supportEmail;
    // Opens a mailto or web address; false when nothing could open it.
    std::function<bool(const QUrl&)> openUrl;
    // Whether the desktop app of Music or Spotify is installed.
    std::function<bool(ScriptablePlayer)> isPlayerInstalled;
    // The accessibility setting that keeps the corner fully opaque; Linux
    // desktops have none, so the default reads false.
    std::function<bool()> reduceTransparency;
    // The last picture-in-picture failure, shown on the Media page.
    std::function<std::optional<QString>()> pictureInPictureError;
    // The desktop's light or dark preference, followed live by the window
    // while the Appearance choice is Automatic. Not owned; none reads as light.
    DesktopColorScheme* colorScheme = nullptr;

    static SettingsEnvironment system(DesktopColorScheme* colorScheme);
};

}  // namespace perchlight
