/*
 * Resolves the appearance choice to dark or light, and keeps the one shared flag whose changes are
 * announced to widgets.
 */
#include "settings/settings_appearance.h"

namespace perchlight {

bool settingsWindowIsDark(AppearanceMode mode, bool desktopPrefersDark) {
    switch (mode) {
    case AppearanceMode::dark: return true;
    case AppearanceMode::light: return false;
    case AppearanceMode::system: break;
    }
    return desktopPrefersDark;
}

SettingsAppearance& SettingsAppearance::instance() {
    static SettingsAppearance appearance;
    return appearance;
}

void SettingsAppearance::setDark(bool dark) {
    if (dark_ == dark) return;
    // Stored before the signal goes out, because listeners read isDark() while handling it.
    dark_ = dark;
    emit darkChanged(dark);
}

}  // namespace perchlight
