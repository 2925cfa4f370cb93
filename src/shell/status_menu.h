#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/corner_app.h"

namespace perchlight {

class AppModel;

// One item of the tray icon's menu, as the menu is rebuilt each time it opens.
struct StatusMenuEntry {
    enum class Action {
        none,  // a header or a holder of a submenu
        separator,
        toggleCorner,  // "Show corner"
        selectApp,  // one card of "Switch App"
        openApps,  // "Enable apps in Settings…"
        openSettings,
        checkForUpdates,
        quit,
    };

    Action action = Action::none;
    QString title;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    QString shortcut;  // portable key sequence text, e.g. "Ctrl+Q"
    std::optional<CornerApp> app;
    std::vector<StatusMenuEntry> submenu;
};

// The menu for the model's current state: a header, "Show corner", the
// "Switch App" submenu of the enabled cards (the selected one checked),
// "Settings…", "Check for Updates…" and "Quit Perchlight".
std::vector<StatusMenuEntry> statusMenuEntries(const AppModel& model, bool canCheckForUpdates);

// A name for an entry that stays the same while the entry means the same
// thing (its action, its card or title), whatever its state; separators by
// their `ordinal` among the menu's separators.
QString statusMenuEntryKey(const StatusMenuEntry& entry, int ordinal);

// The property of a tray menu action that holds its entry's key.
inline constexpr const char* statusMenuEntryKeyProperty = "perchlightMenuEntry";

// The key sequences of the application's own commands.
inline constexpr const char* settingsShortcut = "Ctrl+,";
inline constexpr const char* quitShortcut = "Ctrl+Q";

}  // namespace perchlight
