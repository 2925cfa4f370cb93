#pragma once

#include <QKeySequence>
#include <Qt>
#include <optional>
#include <string>

#include "core/app_switch_shortcut.h"
#include "platform/desktop_key_grab.h"

namespace perchlight {

// How Qt's keys and modifier flags map onto the stored shortcut form. The
// stored key is the key's character with modifiers other than Shift ignored;
// keys without a character use fixed private-use code points (arrows
// U+F700..U+F703, F1..F35 from U+F704, Home U+F729 …), so stored shortcuts
// stay the same whatever keyboard they were recorded on.

// Control, Alt, Shift and Meta (the Super key) give control, option, shift
// and command; Keypad and other flags are ignored.
AppSwitchShortcut::Modifiers shortcutModifiers(Qt::KeyboardModifiers modifiers);

// The stored key for a Qt key code, or none for a key that has no character
// (a modifier on its own, media keys …). Letters come out upper-cased as Qt
// names them; the shortcut lower-cases them.
std::optional<std::string> storedKeyForQtKey(int qtKey);

// Control, Shift, Alt, Meta, AltGr, Caps Lock and the like pressed on their own.
bool isModifierOnlyKey(int qtKey);

// The shortcut a key press makes (key normalised as recorded shortcuts are),
// or none when the key gives no character.
std::optional<AppSwitchShortcut> shortcutFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);

// The key sequence that triggers a stored shortcut, empty when it names no key.
QKeySequence keySequenceFor(const AppSwitchShortcut& shortcut);

// Whether the desktop keeps a shortcut's keys for itself, so that they never
// reach the app; unknown for a shortcut that names no key.
DesktopKeyAvailability desktopKeyAvailability(const AppSwitchShortcut& shortcut, DesktopKeyGrabbing& grabbing);

}  // namespace perchlight
