#include "platform/portal_settings.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "platform/platform_log.h"

namespace perchlight {

QVariant unwrapPortalValue(const QVariant& value) {
    QVariant current = value;
    for (int depth = 0; depth < 4; ++depth) {
        if (current.userType() == qMetaTypeId<QDBusVariant>()) {
            current = current.value<QDBusVariant>().variant();
        } else if (current.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            current.value<QDBusArgument>() >> inner;
            current = inner.variant();
        } else {
            break;
        }
    }
    return current;
}

namespace {
const QString readOneMethod = QStringLiteral("ReadOne");
const QString readMethod = QStringLiteral("Read");
}  // namespace

PortalSettingsFollower::PortalSettingsFollower(const QDBusConnection& bus, std::vector<Key> keys, QObject* parent)
    : QObject(parent), bus_(bus), keys_(std::move(keys)) {
    if (!bus_.isConnected()) {
        qCDebug(platformLog()) << "no session bus: the desktop's settings keep their defaults";
        return;
    }
    // The first reads leave now, so that their answers can come before the
    // corner's first frame; the ten subscriptions, each a wait on the bus's
    // thread, follow at the event loop's first turn and read again.
    readAll();
    QMetaObject::invokeMethod(this, &PortalSettingsFollower::start, Qt::QueuedConnection);
}

void PortalSettingsFollower::start() {
    // All in place before the reads below are sent: a portal that appears,
    // or a key that changes, after those reads is then still seen.
    auto* owner = new QDBusServiceWatcher(QString::fromLatin1(portal::service), bus_,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!newOwner.isEmpty()) readAll();
            });
    // The portal answers from its desktop's backend, and a portal started by
    // our own read (as at login) answers before that backend runs: with the
    // defaults, light, and it announces no change once the backend is up.
    QStringList backendNames;
    for (const char* name : portal::backendNames) backendNames << QString::fromLatin1(name);
    auto* backends = new QDBusServiceWatcher(this);
    backends->setConnection(bus_);
    backends->setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    backends->setWatchedServices(backendNames);
    connect(backends, &QDBusServiceWatcher::serviceRegistered, this, [this](const QString& backend) {
        qCDebug(platformLog()) << "desktop portal backend" << backend << "appeared: reading the settings again";
        readAll();
    });
    // The slot takes the whole message: one naming a QDBusVariant argument
    // is refused while nothing in the process has registered that type yet,
    // as at start, and the changes would then go unheard.
    if (!bus_.connect(QString::fromLatin1(portal::service), QString::fromLatin1(portal::path),
                      QString::fromLatin1(portal::settingsInterface), QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QDBusMessage))))
        qCWarning(platformLog()) << "cannot follow the desktop portal's settings:" << bus_.lastError().message();
    readAll();
}

void PortalSettingsFollower::readAll() {
    if (!bus_.isConnected()) return;
    for (const Key& key : keys_) read(key, readOneMethod);
}

void PortalSettingsFollower::read(const Key& key, const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::service), QString::fromLatin1(portal::path),
                                       QString::fromLatin1(portal::settingsInterface), method);
    call << key.first << key.second;
    // Reads do not outdate each other (the portal answers them in turn);
    // only a change seen after a read was sent does.
    const quint64 sent = generation_[key];
    // Sent with auto-start: at login the portal is often started by this call.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, readDeadlineMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, method, sent](QDBusPendingCallWatcher* finished) { answered(finished, key, method, sent); });
}

void PortalSettingsFollower::answered(QDBusPendingCallWatcher* call, const Key& key, const QString& method,
                                      quint64 sent) {
    call->deleteLater();
    if (generation_[key] != sent) return;  // a change came after it: the change has the last word
    const QDBusMessage reply = call->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QVariant value = unwrapPortalValue(reply.arguments().constFirst());
        qCDebug(platformLog()) << "the desktop portal says" << key.first << key.second << "=" << value;
        emit valueArrived(key.first, key.second, value);
        return;
    }
    const QDBusError error = call->error();
    // Portals before ReadOne have only Read.
    if (method == readOneMethod &&
        (error.type() == QDBusError::UnknownMethod || error.type() == QDBusError::UnknownInterface)) {
        read(key, readMethod);
        return;
    }
    switch (error.type()) {
    case QDBusError::ServiceUnknown:  // no portal (yet): read when it appears
    case QDBusError::Disconnected:
        qCDebug(platformLog()) << "no desktop portal to read" << key.first << key.second << "from:" << error.message();
        break;
    // A portal without a settings backend (a bare window manager's): the
    // desktop offers no such setting, which is no fault to warn of each start.
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
        qCDebug(platformLog()) << "the desktop portal offers no settings to read" << key.first << key.second
                               << "from:" << error.message();
        break;
    default:
        if (error.name() == QLatin1String("org.freedesktop.portal.Error.NotFound"))
            qCDebug(platformLog()) << "the desktop portal does not know" << key.first << key.second;
        else
            qCWarning(platformLog()) << "cannot read" << key.first << key.second
                                     << "from the desktop portal:" << error.name() << error.message();
        break;
    }
}

void PortalSettingsFollower::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3) return;
    const Key changed{arguments[0].toString(), arguments[1].toString()};
    if (std::find(keys_.begin(), keys_.end(), changed) == keys_.end()) return;
    generation_[changed] = ++counter_;
    emit valueArrived(changed.first, changed.second, unwrapPortalValue(arguments[2]));
}

}  // namespace perchlight
