/*
 * Holds the settings colours as dark and light RGB pairs and turns the one for the asked
 * appearance into a QColor with an opacity.
 */
#include "settings/settings_palette.h"

namespace perchlight {

// Each pair gives the dark value first, in the field order of SettingsColorValues; swapped values
// would still compile.
SettingsColorValues settingsColorValues(SettingsColor color) {
    switch (color) {
    case SettingsColor::accent: return {0xCBA6F7, 0x8839EF};
    case SettingsColor::primaryText: return {0xCDD6F4, 0x4C4F69};
    case SettingsColor::windowBackground: return {0x1E1E2E, 0xEFF1F5};
    case SettingsColor::secondaryText: return {0xA6ADC8, 0x6C6F85};
    case SettingsColor::cardBorder: return {0x45475A, 0xBCC0CC};
    case SettingsColor::cardFill: return {0x313244, 0xFFFFFF};
    case SettingsColor::sidebarBackground: return {0x181825, 0xE6E9EF};
    case SettingsColor::destructive: return {0xF38BA8, 0xB6193B};
    case SettingsColor::disabledText: return {0x7F849C, 0x9CA0B0};
    case SettingsColor::onAccent: return {0x11111B, 0xFFFFFF};
    case SettingsColor::accentFill: return {0xB4BEFE, 0x8839EF};
    }
    // Reached only by a value outside the enum, as the switch covers every enumerator.
    return {0, 0};
}

QColor settingsColor(SettingsColor color, bool dark, double opacity) {
    const auto values = settingsColorValues(color);
    // fromRgb yields an opaque colour, so the opacity must be set after it.
    QColor result = QColor::fromRgb(dark ? values.dark : values.light);
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

}  // namespace perchlight
