#include "platform/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>

namespace perchlight {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

bool SingleInstance::claim() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true;
    if (bus.registerService(serviceName)) {
        bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
        return true;
    }
    QDBusInterface running(serviceName, objectPath, "app.perchlight.Perchlight", bus);
    running.setTimeout(2000);
    const auto reply = running.call("Reopen");
    // If the owner did not answer it is gone or stuck: run rather than vanish.
    return reply.type() == QDBusMessage::ErrorMessage;
}

void SingleInstance::Reopen() { emit reopenRequested(); }

}  // namespace perchlight
