#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QKeyCombination>
#include <QString>

#include "platform/desktop_key_grab.h"

namespace perchlight {

// The key combinations a desktop binds for itself, read from its own
// settings. In a Wayland session the desktop's shortcuts are no X grabs that
// Xwayland could report, so the Apps page asks these instead. Main thread;
// a source that cannot be read answers none, never fails otherwise.

// One binding: the modifiers and the key's X keysym (lower case, as X names
// a letter key).
struct DesktopKeyBinding {
    Qt::KeyboardModifiers modifiers;
    unsigned long keysym = 0;
    friend bool operator==(const DesktopKeyBinding&, const DesktopKeyBinding&) = default;
};

// The binding of a Qt key combination; none for a key without a keysym.
std::optional<DesktopKeyBinding> desktopKeyBindingFor(QKeyCombination keys);

// A GNOME accelerator ("<Control><Alt>Tab", "<Super>Page_Up", "<Primary>q");
// none for "", "disabled" or a key name X does not know.
std::optional<DesktopKeyBinding> gnomeAcceleratorBinding(std::string_view accelerator);

// Every active shortcut of a KDE kglobalshortcutsrc text: each entry's value
// is "active shortcuts,default shortcuts,friendly name", the active ones
// separated by tabs ("none" for none).
std::vector<DesktopKeyBinding> kdeGlobalShortcutBindings(const QString& text);

// Where a desktop keeps its bindings.
class DesktopShortcutSource {
public:
    virtual ~DesktopShortcutSource() = default;
    // Every binding; none when this desktop's settings cannot be read here.
    virtual std::optional<std::vector<DesktopKeyBinding>> read() = 0;
};

// GNOME's keybinding schemas through GSettings: the window manager's, the
// shell's, mutter's (also its Wayland ones), the media keys and the custom
// keybindings they list. A schema that is not installed is skipped; none
// when no schema is.
class GnomeKeybindingSettings final : public DesktopShortcutSource {
public:
    std::optional<std::vector<DesktopKeyBinding>> read() override;
};

// KDE's kglobalshortcutsrc; none when the file cannot be read.
class KdeGlobalShortcutsFile final : public DesktopShortcutSource {
public:
    // Empty: $XDG_CONFIG_HOME/kglobalshortcutsrc.
    explicit KdeGlobalShortcutsFile(QString path = {});
    std::optional<std::vector<DesktopKeyBinding>> read() override;

private:
    QString path_;
};

// Availability from the desktop's own settings: taken when a source that
// could be read binds the combination, free when one could be read and none
// binds it, unknown when none could be read.
class DesktopShortcutSettingsKeys final : public DesktopKeyGrabbing {
public:
    explicit DesktopShortcutSettingsKeys(std::vector<std::unique_ptr<DesktopShortcutSource>> sources);
    DesktopKeyAvailability availability(QKeyCombination keys) override;

private:
    std::vector<std::unique_ptr<DesktopShortcutSource>> sources_;
};

// How this session tells the desktop's shortcuts: a Wayland session
// (XDG_SESSION_TYPE, else WAYLAND_DISPLAY) reads GNOME's and KDE's settings,
// as XDG_CURRENT_DESKTOP names them; X11 asks the server for a grab.
std::unique_ptr<DesktopKeyGrabbing> sessionDesktopKeys();

}  // namespace perchlight
