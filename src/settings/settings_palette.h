#pragma once

#include <cstdint>

#include <QColor>

namespace perchlight {

// The settings window's own adaptive colours; the corner does not use them.
enum class SettingsColor {
    accent,
    primaryText,
    windowBackground,
    secondaryText,
    cardBorder,
    cardFill,
    sidebarBackground,
    destructive,
    disabledText,
    onAccent,
    accentFill,
};

struct SettingsColorValues {
    std::uint32_t dark;
    std::uint32_t light;
};

SettingsColorValues settingsColorValues(SettingsColor color);

// The colour as drawn in a dark or light appearance, with an opacity applied.
QColor settingsColor(SettingsColor color, bool dark, double opacity = 1.0);

}  // namespace perchlight
