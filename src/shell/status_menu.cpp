/*
 * Builds the tray menu as plain data, with no QMenu involved: statusMenuEntries reads the model
 * and returns the entries in display order, each started by a small builder and then given its
 * state. statusMenuEntryKey derives a text key from an entry's action, card or title and not from
 * its checked or enabled state, so ticking or greying an entry leaves its key alone.
 */
#include "shell/status_menu.h"

#include "platform/qt_text.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

StatusMenuEntry entry(StatusMenuEntry::Action action, QString title) {
    StatusMenuEntry item;
    item.action = action;
    item.title = std::move(title);
    return item;
}

StatusMenuEntry separator() { return entry(StatusMenuEntry::Action::separator, {}); }

}  // namespace

QString statusMenuEntryKey(const StatusMenuEntry& entry, int ordinal) {
    using Action = StatusMenuEntry::Action;
    // A selectApp entry without a card falls out of the switch and gets the action key, like the
    // commands: quit, the eighth enumerator, becomes "action/7".
    switch (entry.action) {
    case Action::separator: return QStringLiteral("separator/") + QString::number(ordinal);
    case Action::selectApp:
        if (entry.app) return QStringLiteral("app/") + qt(toString(*entry.app));
        break;
    // The header and the submenu holder share this action, so the title tells them apart:
    // "item/Perchlight" and "menu/Switch App".
    case Action::none: return (entry.submenu.empty() ? QStringLiteral("item/") : QStringLiteral("menu/")) + entry.title;
    default: break;
    }
    return QStringLiteral("action/") + QString::number(static_cast<int>(entry.action));
}

std::vector<StatusMenuEntry> statusMenuEntries(const AppModel& model, bool canCheckForUpdates) {
    using Action = StatusMenuEntry::Action;
    std::vector<StatusMenuEntry> menu;

    StatusMenuEntry header = entry(Action::none, QStringLiteral("Perchlight"));
    header.enabled = false;
    menu.push_back(header);
    menu.push_back(separator());

    StatusMenuEntry showCorner = entry(Action::toggleCorner, QStringLiteral("Show corner"));
    showCorner.checkable = true;
    showCorner.checked = model.preferences().showPlayer();
    menu.push_back(showCorner);

    StatusMenuEntry switchApp = entry(Action::none, QStringLiteral("Switch App"));
    const CornerApps apps = model.effectiveApps();
    for (CornerApp app : apps.ordered()) {
        StatusMenuEntry item = entry(Action::selectApp, qt(cornerAppName(app)));
        item.app = app;
        item.checkable = true;
        item.checked = apps.selected == app;
        switchApp.submenu.push_back(item);
    }
    // With no card enabled the submenu still holds one entry. That also keeps the holder's key at
    // "menu/Switch App", since an empty submenu would turn it into an "item/" key.
    if (switchApp.submenu.empty())
        switchApp.submenu.push_back(entry(Action::openApps, QStringLiteral("Enable apps in Settings\u2026")));
    menu.push_back(switchApp);
    menu.push_back(separator());

    StatusMenuEntry settings = entry(Action::openSettings, QStringLiteral("Settings\u2026"));
    settings.shortcut = settingsShortcut;
    menu.push_back(settings);

    StatusMenuEntry updates = entry(Action::checkForUpdates, QStringLiteral("Check for Updates\u2026"));
    updates.enabled = canCheckForUpdates;
    menu.push_back(updates);

    StatusMenuEntry quit = entry(Action::quit, QStringLiteral("Quit Perchlight"));
    quit.shortcut = quitShortcut;
    menu.push_back(quit);
    return menu;
}

}  // namespace perchlight
