#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "platform/dbus_menu_exporter.h"

class QAction;
class QMenu;

namespace perchlight {

// The tray menu (a QMenu filled by the application delegate, each action
// named by its entry key, `statusMenuEntryKeyProperty`) as a tray host
// reads it over D-Bus. An entry keeps its id for the life of the process,
// across openings and rebuilds and after it has been away, since a host
// clicks by the id it read. Main thread.
class StatusMenuExport {
public:
    explicit StatusMenuExport(QMenu* menu) : menu_(menu) {}

    // The menu's items as they stand, with their ids.
    DBusMenuNode layout();
    // Triggers the item's action, as a click on it in the menu would; an
    // unknown id or a disabled item does nothing.
    void activate(int id);

private:
    DBusMenuNode nodeOf(QAction* action);
    int idOf(QAction* action);

    QPointer<QMenu> menu_;
    QHash<QString, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    int nextId_ = 1;
};

}  // namespace perchlight
