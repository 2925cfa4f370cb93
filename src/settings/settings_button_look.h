#pragma once

#include "settings/settings_palette.h"

namespace perchlight {

enum class SettingsButtonEmphasis { primary, secondary };

// Everything that can change how a settings button is drawn.
struct SettingsButtonState {
    SettingsButtonEmphasis emphasis = SettingsButtonEmphasis::secondary;
    bool destructive = false;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool compact = false;  // small or mini control size, e.g. inside a settings row
};

struct PaletteInk {
    SettingsColor color = SettingsColor::accent;
    double opacity = 1.0;
    bool clear = false;  // draws nothing
};

// How to draw it: label, fill and inner-border ink, sizes in points.
struct SettingsButtonLook {
    PaletteInk label;
    PaletteInk fill;
    PaletteInk stroke;
    double strokeWidth = 1;
    double fontSize = 12;
    double horizontalPadding = 15;
    double verticalPadding = 9;
    double cornerRadius = 8;
};

SettingsButtonLook settingsButtonLook(const SettingsButtonState& state);

}  // namespace perchlight
