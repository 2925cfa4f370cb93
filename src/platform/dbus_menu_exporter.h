#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/dbus_menu_adaptor.h"

namespace perchlight {

// One item of an exported menu, with its submenu's items as children. Ids
// are what a host clicks by: an item that means the same thing keeps its id
// from one reading to the next. Id 0 is the menu itself.
struct DBusMenuNode {
    int id = 0;
    QString label;  // plain text, shown literally
    bool separator = false;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // Key names as the protocol spells them, e.g. {"Control", "q"}; empty for none.
    QStringList shortcut;
    std::vector<DBusMenuNode> children;

    bool operator==(const DBusMenuNode&) const = default;
};

// Exports a menu over D-Bus as com.canonical.dbusmenu, the menu a
// StatusNotifierItem names: hosts (KDE's panel, GNOME's AppIndicator
// extension) read its layout and draw it themselves, and send clicks back by
// id. The menu is read from `Source::layout` whenever a host asks; a host
// about to open it first gets `aboutToShow`, and is told when the layout it
// read has changed (a new revision), and which of the items it already has
// changed their properties: some hosts read only the shape of a new
// revision and keep the labels and check marks they had for known ids.
// Clicks reach `Source::activate` on the main loop, after the D-Bus call
// has been answered. What a host sends is
// checked against the current layout; an unknown id is answered as an error
// and ignored. Main thread.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    struct Source {
        std::function<DBusMenuNode()> layout;
        std::function<void()> aboutToShow;  // may be none
        std::function<void(int id)> activate;  // may be none
    };

    explicit DBusMenuExporter(Source source, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Puts the menu at `path` on `connection`; false (logged) when the path is taken.
    bool exportOn(const QDBusConnection& connection, const QString& path);

    // The layout may have changed: hosts that read it are told, once for
    // any number of calls in one turn of the event loop.
    void menuChanged();

    // The protocol's requests, as the adaptor forwards them.
    uint revision() const { return revision_; }
    // The node `id` as the layout stands now, with all its items; none for
    // an unknown id. A host's depth is cut when answering it, after the
    // properties are read: an item cut off from its submenu still says it
    // has one (KDE's panel reads one level at a time).
    std::optional<DBusMenuNode> layoutAt(int id);
    // After an answer to a host that read `node` to `depth`: each submenu
    // the depth cut off is announced as changed (LayoutUpdated with its id),
    // once the answer has gone, once a revision for each host. KDE's panel
    // reads a level at a time and asks for a submenu's items only as it
    // opens, and then shows it empty, that is not at all, at its first
    // opening; told, it reads them beforehand.
    void announceCutSubmenus(const DBusMenuNode& node, int depth);
    // The node `id` as last read, without reading the layout again: for a
    // request about many items, which reads it once.
    std::optional<DBusMenuNode> lastReadNode(int id) const;
    // Whether the layout changed by showing it (the host should read it again).
    bool aboutToShow(int id);
    // "clicked" activates the item; "opened" has the layout read again
    // (once for any number of them in one turn of the event loop).
    bool handleEvent(int id, const QString& eventId);
    // Answers the D-Bus call being handled with an error (a request about an
    // item the menu does not have).
    void refuseCall(const QString& message);

signals:
    void layoutUpdated(uint revision, int parent);
    // Items present before and after a change, with the properties that
    // changed and those that went back to their defaults.
    void itemsPropertiesUpdated(const QList<perchlight::DBusMenuItemProperties>& updated,
                                const QList<perchlight::DBusMenuItemPropertyNames>& removed);

private:
    // Reads the layout; a change from the last one read is a new revision.
    bool refresh();

    Source source_;
    DBusMenuNode current_;
    uint revision_ = 1;
    bool changePending_ = false;
    // The cut submenus announced to each host ("host/id") in this revision.
    QSet<QString> announced_;
    uint announcedRevision_ = 0;
    QString connectionName_;
    QString path_;
};

}  // namespace perchlight
