#include "platform/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusInterface>

#include "platform/platform_log.h"

namespace perchlight {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

bool SingleInstance::claim() { return claim(QDBusConnection::sessionBus()); }

bool SingleInstance::claim(QDBusConnection bus) {
    if (!bus.isConnected()) return true;
    if (bus.registerService(serviceName)) {
        // The name is ours either way: a later launch finds this one running
        // and exits, but cannot have it show Settings.
        if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
            qCWarning(platformLog()) << "cannot offer" << objectPath
                                     << "on the session bus:" << bus.lastError().message()
                                     << "- a later launch cannot open Settings here";
        return true;
    }
    QDBusInterface running(serviceName, objectPath, "app.perchlight.Perchlight", bus);
    running.setTimeout(2000);
    const QDBusMessage reply = running.call("Reopen");
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    const QDBusError error(reply);
    // An owner that answers runs, even without the object: a second copy
    // would show a second corner and tray icon.
    if (error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownInterface ||
        error.type() == QDBusError::UnknownMethod) {
        qCWarning(platformLog()) << "Perchlight is already running but cannot be asked to open Settings:"
                                 << error.message() << "- this launch exits";
        return false;
    }
    // An owner that does not answer is gone or stuck: run rather than vanish.
    qCWarning(platformLog()) << "the running Perchlight did not answer:" << error.message()
                             << "- this launch runs instead";
    return true;
}

void SingleInstance::Reopen() { emit reopenRequested(); }

}  // namespace perchlight
