#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "platform/dbus_menu_exporter.h"

class QDBusMessage;
class QDBusServiceWatcher;
class QTimer;

namespace perchlight {

// The app's tray item as a StatusNotifierItem of its own, with its menu
// exported beside it (com.canonical.dbusmenu at /MenuBar). Qt's tray icon
// decides once for the process whether a D-Bus tray exists and never
// reconsiders, so a tray that comes after the app would not get Qt's item;
// this one follows the tray instead: it is registered with every
// StatusNotifierWatcher that appears (at start, later, after a restart), and
// says whether a host (the panel that shows items) is registered with it, so
// that the app shows a fallback icon (XEmbed) only while none is.
//
// The item says it is a menu (ItemIsMenu): hosts show the menu at the icon
// on a left click as on a right click; a host that still calls Activate or
// ContextMenu gets `popUpAt` with the position it sends, taken from the
// display server's pixels to Qt's logical coordinates (they differ under a
// scale factor).
//
// Every call to the bus is asynchronous with a deadline and starts no
// service; nothing polls: the watcher's name and its host signals are
// followed. A slow watcher (KDE's, busy while the session starts) is waited
// for: its answers count whenever they come within the deadline, the item
// is registered once, and nothing is said about a host until the watcher
// says. One that misses the deadline is told of as late (`hostAnswerLate`),
// still not as without a host, and is asked again once it announces the
// item or a host, which shows it has caught up.
//
// A watcher can take the item and still not keep it (GNOME's extension,
// when its proxy for the item fails after a shell restart). A few seconds
// after each registration, and after a host registers, the item looks for
// itself in the watcher's RegisteredStatusNotifierItems; missing, it is
// registered again after the same pause, a few times at most, each try
// logged. It is registered again only when the watcher lists it not, so a
// watcher never holds it twice. A watcher that does not answer in time is
// not taken to have lost it.
//
// KDE's hosts hand an activation token before each menu
// (ProvideXdgActivationToken); it goes out as `activationTokenProvided` for
// whoever shows the window the menu may open. Main thread.
class StatusNotifierMenuItem final : public QObject {
    Q_OBJECT

public:
    struct Description {
        QString id;
        QString title;
        QString toolTip;
        QIcon icon;
    };

    StatusNotifierMenuItem(Description description, DBusMenuExporter::Source menu, std::function<void(QPoint)> popUpAt,
                           QDBusConnection connection, QObject* parent = nullptr);
    ~StatusNotifierMenuItem() override;

    // Puts the item and its menu on the bus and starts following the
    // watcher; the first answer about a host comes as `hostChanged`.
    void start();

    // Whether a watcher with a host stands: none until the first answer.
    std::optional<bool> hostRegistered() const { return hostRegistered_; }
    // Whether a StatusNotifierWatcher owns its name: none until the bus has said.
    std::optional<bool> watcherPresent() const { return watcherPresent_; }
    // How long a call to the watcher may take; the default outwaits a
    // watcher busy with the session's start.
    void setCallDeadline(int milliseconds) { callDeadlineMs_ = milliseconds; }
    // How long after a registration, or a host's, the watcher's list is
    // looked at, and the pause between tries.
    void setListingCheckDelay(int milliseconds);
    // The name the item is registered under.
    QString serviceName() const { return serviceName_; }
    DBusMenuExporter* menu() const { return menu_; }

    const Description& description() const { return description_; }
    void popUpAt(QPoint point) const;
    // From a host, before it asks for the menu.
    void provideActivationToken(const QString& token);

signals:
    // The first answer, and each change after it.
    void hostChanged(bool registered);
    // A watcher took or left its name.
    void watcherChanged(bool present);
    // The watcher did not say in time whether a host is there; it is still
    // waited for.
    void hostAnswerLate();
    // A host's token for activating a window the menu opens (Wayland's
    // xdg-activation); the item keeps none.
    void activationTokenProvided(const QString& token);

private:
    void watcherOwnerChanged(const QString& newOwner);
    void askWhetherHostRegistered();
    void hostAnswered(const QDBusMessage& reply);
    // A retry keeps the count of tries; any other registration starts it anew.
    void registerWithWatcher(bool retry = false);
    void scheduleListingCheck();
    void checkListing();
    void listingAnswered(const QDBusMessage& reply);
    bool listsThisItem(const QStringList& items) const;
    void setHostRegistered(bool registered);
    void watchReply(const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered);

private slots:
    void hostRegisteredSignal();
    void hostUnregisteredSignal();
    void itemRegisteredSignal(const QString& service);

private:
    Description description_;
    std::function<void(QPoint)> popUpAt_;
    QDBusConnection connection_;
    DBusMenuExporter* menu_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString serviceName_;
    bool nameOwned_ = false;
    std::optional<bool> watcherPresent_;
    std::optional<bool> hostRegistered_;
    // Answers to questions asked before the watcher last changed are stale.
    unsigned watcherGeneration_ = 0;
    // A host signal is newer than an answer to a question asked before it.
    unsigned hostSignalGeneration_ = 0;
    // The last question about a host went unanswered in time.
    bool hostAnswerMissed_ = false;
    int callDeadlineMs_ = 25000;
    bool exported_ = false;
    QTimer* listingCheck_ = nullptr;
    // Registrations made again since the watcher last changed, a host last
    // came or the item was last listed.
    int reRegistrations_ = 0;
};

}  // namespace perchlight
