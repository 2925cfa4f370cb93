#include "platform/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include "platform/platform_log.h"

namespace perchlight {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::Claim SingleInstance::claim() { return claim(QDBusConnection::sessionBus()); }

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus) {
    if (!bus.isConnected()) return Claim::runs;
    // Twice at most: an owner that quits between our request and our call
    // leaves the name to this launch.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (bus.registerService(serviceName)) {
            // The name is ours either way: a later launch finds this one
            // running and exits, but cannot have it show Settings.
            if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
                qCWarning(platformLog()) << "cannot offer" << objectPath
                                         << "on the session bus:" << bus.lastError().message()
                                         << "- a later launch cannot open Settings here";
            return Claim::runs;
        }
        // A plain call: an interface object would first ask the running app
        // to describe itself, with no deadline of ours.
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Reopen");
        call.setAutoStartService(false);
        const QDBusMessage reply = bus.call(call, QDBus::Block, answerDeadlineMs_);
        if (reply.type() != QDBusMessage::ErrorMessage) return Claim::reopened;
        const QDBusError error(reply);
        // An owner that answers runs, even without the object: a second copy
        // would show a second corner and tray icon.
        if (error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownInterface ||
            error.type() == QDBusError::UnknownMethod) {
            qCWarning(platformLog()) << "Perchlight is already running but cannot be asked to open Settings:"
                                     << error.message() << "- this launch exits";
            return Claim::reopened;
        }
        if (error.type() == QDBusError::ServiceUnknown) continue;
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
            qCWarning(platformLog()).noquote() << "Perchlight is already running but did not answer within"
                                               << QString::number(answerDeadlineMs_ / 1000.0) << "s; this launch exits";
        } else {
            qCWarning(platformLog()) << "Perchlight is already running but could not be asked to open Settings:"
                                     << error.name() << error.message() << "- this launch exits";
        }
        return Claim::unanswered;
    }
    qCWarning(platformLog()) << "the running Perchlight quit while this launch asked it; this launch exits";
    return Claim::unanswered;
}

void SingleInstance::Reopen() { emit reopenRequested(); }

}  // namespace perchlight
