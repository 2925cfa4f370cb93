#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusPendingCallWatcher;

namespace perchlight {

// The desktop portal's Settings interface, which carries the desktop's
// appearance and accessibility choices (GNOME's and KDE's own keys too).
namespace portal {
inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* path = "/org/freedesktop/portal/desktop";
inline constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
// The bus names of the desktops' backends the portal answers from (a bus
// watch takes no wildcard).
inline constexpr std::array<const char*, 8> backendNames = {
    "org.freedesktop.impl.portal.desktop.gnome",    "org.freedesktop.impl.portal.desktop.gtk",
    "org.freedesktop.impl.portal.desktop.kde",      "org.freedesktop.impl.portal.desktop.wlr",
    "org.freedesktop.impl.portal.desktop.lxqt",     "org.freedesktop.impl.portal.desktop.xapp",
    "org.freedesktop.impl.portal.desktop.hyprland", "org.freedesktop.impl.portal.desktop.cosmic",
};
}  // namespace portal

// A portal value unwrapped from however many variant layers it came in
// (Read() adds one that ReadOne() does not).
QVariant unwrapPortalValue(const QVariant& value);

// Follows a few portal settings without ever blocking the caller. Each key
// is read with an asynchronous call (ReadOne, else the older Read) when the
// follower is made; at the event loop's next turn it subscribes and reads
// every key again, and again whenever the portal's name gets an owner (a
// portal that starts or restarts later, as at login) or a backend of the
// portal appears (until then a portal answers defaults); every
// SettingChanged of a followed key is passed on. A read may wait for a
// portal that is still starting, up to a deadline; it is dropped when the
// key changed after it was sent, so an answer never overwrites a newer
// value. Nothing is delivered while no portal answers. Main thread.
class PortalSettingsFollower final : public QObject {
    Q_OBJECT
public:
    using Key = std::pair<QString, QString>;  // group, key

    // How long a read waits for a portal being started by it.
    static constexpr int readDeadlineMs = 25000;

    PortalSettingsFollower(const QDBusConnection& bus, std::vector<Key> keys, QObject* parent = nullptr);

    // Reads every key again.
    void readAll();

signals:
    // A followed key's value, unwrapped: read or changed.
    void valueArrived(const QString& group, const QString& key, const QVariant& value);

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    // Subscribes to the portal's owner, its backends and its changes, and
    // reads every key.
    void start();
    void read(const Key& key, const QString& method);
    void answered(QDBusPendingCallWatcher* call, const Key& key, const QString& method, quint64 sent);

    QDBusConnection bus_;
    std::vector<Key> keys_;
    // Per key, the number of the last change seen: an answer counts only
    // while no change came after its read was sent.
    std::map<Key, quint64> generation_;
    quint64 counter_ = 0;
};

}  // namespace perchlight
