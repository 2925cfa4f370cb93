#pragma once

// The D-Bus face of DBusMenuExporter (dbus_menu_exporter.h): the wire types
// of com.canonical.dbusmenu and its adaptor. Main thread.

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace perchlight {

// An item with its properties and its children, (ia{sv}av): each child is
// a variant holding an item of the same shape.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
// An item's properties alone, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;
// The names of an item's properties that went back to their defaults, (ias).
struct DBusMenuItemPropertyNames {
    int id = 0;
    QStringList names;
};
using DBusMenuItemPropertyNamesList = QList<DBusMenuItemPropertyNames>;
// One event of EventGroup, (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

}  // namespace perchlight

Q_DECLARE_METATYPE(perchlight::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(perchlight::DBusMenuItemProperties)
Q_DECLARE_METATYPE(perchlight::DBusMenuItemPropertyNames)
Q_DECLARE_METATYPE(perchlight::DBusMenuEvent)

namespace perchlight {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemPropertyNames& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemPropertyNames& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// Registers the types above with Qt's D-Bus marshalling; any number of times.
void registerDBusMenuTypes();

class DBusMenuExporter;

class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter* exporter);
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // QtDBus finds these by their types' names: spelled out in full.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   perchlight::DBusMenuLayoutItem& layout);
    QList<perchlight::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                                 const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<perchlight::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<perchlight::DBusMenuItemProperties>& updatedProps,
                                const QList<perchlight::DBusMenuItemPropertyNames>& removedProps);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void unknownItem(int id);

    DBusMenuExporter* exporter_;
};

}  // namespace perchlight
