/*
 * Exposes the tray item to D-Bus hosts through read-only properties, a few slots and change
 * signals, and defines the two structures those properties send. Properties with a fixed answer
 * are settled inline; the rest read the item's description each time a host asks, so the adaptor
 * keeps no state beyond a pointer to its item. Clicks and tokens go the other way, from a host
 * through the slots into the item. The stream operators give the structures their wire form, and
 * the types must be registered with Qt D-Bus before a host reads such a property.
 */
#pragma once

// The D-Bus face of StatusNotifierMenuItem (status_notifier_menu_item.h):
// the item's image and tool-tip types and its org.kde.StatusNotifierItem
// adaptor. Main thread.

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>

namespace perchlight {

// The item's image format: width, height and ARGB32 pixels in network order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    // Holds width * height * 4 bytes, rows top to bottom without padding: 16 by 16 gives 1024.
    QByteArray pixels;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

}  // namespace perchlight

// At global scope, since the macro specialises a template of Qt's own.
Q_DECLARE_METATYPE(perchlight::StatusNotifierPixmap)
Q_DECLARE_METATYPE(perchlight::StatusNotifierToolTip)

namespace perchlight {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip);

class StatusNotifierMenuItem;

// org.kde.StatusNotifierItem for the item, its menu at /MenuBar.
class StatusNotifierMenuItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(perchlight::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(perchlight::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(perchlight::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(perchlight::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierMenuItemAdaptor(StatusNotifierMenuItem* item);
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    StatusNotifierPixmaps iconPixmap() const;
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    bool itemIsMenu() const { return true; }
    // Has to stay the path start() exports the menu on, or hosts would look for it in the wrong
    // place.
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/MenuBar")); }

public slots:
    void Activate(int x, int y);
    void ContextMenu(int x, int y);
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}
    // KDE's addition to the interface: a token for the window the menu opens.
    void ProvideXdgActivationToken(const QString& token);

signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    // Not owned: the item is this adaptor's QObject parent and deletes it.
    StatusNotifierMenuItem* item_;
};

}  // namespace perchlight
