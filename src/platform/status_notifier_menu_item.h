#pragma once

#include <functional>

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

namespace perchlight {

// Makes a tray icon's StatusNotifierItem a menu item: hosts then show its
// menu at the icon on a left click as on a right click (ItemIsMenu true).
// Qt's own item says it is not a menu and drops the click's position, so a
// host's left click reached the app as a click without a place; a host that
// still calls Activate gets the menu popped at the position it sends.
//
// Qt registers its item on a connection of its own, named after the item
// ("org.kde.StatusNotifierItem-<pid>-<n>"), together with the menu it
// exports at /MenuBar. `take` finds that connection and puts this object in
// place of Qt's item, keeping Qt's exported menu. Where Qt showed no such
// item (no StatusNotifierWatcher, an XEmbed tray) it does nothing. Main
// thread.
class StatusNotifierMenuItem final : public QObject {
    Q_OBJECT

public:
    struct Description {
        QString id;
        QString title;
        QString toolTip;
        QIcon icon;
    };

    StatusNotifierMenuItem(Description description, std::function<void(QPoint)> popUpAt, QObject* parent = nullptr);
    ~StatusNotifierMenuItem() override;

    // Takes over the item Qt registered last in this process; whether there
    // was one.
    bool take();
    bool isInPlace() const { return !connectionName_.isEmpty(); }

    const Description& description() const { return description_; }
    void popUpAt(QPoint point) const;

private:
    Description description_;
    std::function<void(QPoint)> popUpAt_;
    QString connectionName_;
};

}  // namespace perchlight
