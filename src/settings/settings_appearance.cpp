#include "settings/settings_appearance.h"

namespace perchlight {

SettingsAppearance& SettingsAppearance::instance() {
    static SettingsAppearance appearance;
    return appearance;
}

void SettingsAppearance::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    emit darkChanged(dark);
}

}  // namespace perchlight
