/*
 * Turns a button's state into the sizes, inks and border width to draw it with, touching no
 * widget. Compactness alone settles the sizes. A disabled button then returns early; for the
 * others emphasis picks the fill, and focus outranks emphasis for the border.
 */
#include "settings/settings_button_look.h"

namespace perchlight {

SettingsButtonLook settingsButtonLook(const SettingsButtonState& state) {
    SettingsButtonLook look;
    look.fontSize = state.compact ? 11 : 12;
    look.horizontalPadding = state.compact ? 11 : 15;
    look.verticalPadding = state.compact ? 6 : 9;
    const SettingsColor tint = state.destructive ? SettingsColor::destructive : SettingsColor::accent;
    const bool primary = state.emphasis == SettingsButtonEmphasis::primary;

    if (!state.enabled) {
        // A disabled button is fixed: no hover, press or focus ring.
        look.label = {SettingsColor::disabledText, 1.0};
        look.fill = {SettingsColor::cardBorder, 0.22};
        look.stroke = {SettingsColor::cardBorder, 0.55};
        return look;
    }

    look.label = primary ? PaletteInk{SettingsColor::onAccent, 1.0} : PaletteInk{tint, 1.0};
    if (primary) {
        // Pressed is tested before hovered because a held button is usually both: under the
        // pointer a primary fill goes from 1.0 to 0.9, then to 0.78 when pressed.
        const double opacity = state.pressed ? 0.78 : state.hovered ? 0.9 : 1.0;
        look.fill = {state.destructive ? SettingsColor::destructive : SettingsColor::accentFill, opacity};
    } else {
        const double opacity = state.pressed ? 0.18 : state.hovered ? 0.12 : 0.06;
        look.fill = {tint, opacity};
    }

    if (state.focused) {
        look.stroke = {tint, 1.0};
        look.strokeWidth = 2;
    } else if (primary) {
        look.stroke = {tint, 1.0, /*clear=*/true};
    } else {
        look.stroke = {tint, state.hovered ? 0.8 : 0.45};
    }
    return look;
}

}  // namespace perchlight
