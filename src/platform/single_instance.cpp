#include "platform/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/platform_log.h"

namespace perchlight {

namespace {

// Whether the name has an owner now. A bus that cannot say counts as owned:
// the launch then exits, as it would with an owner, rather than run twice.
bool singleInstanceNameOwned(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return true;
    const QDBusReply<bool> owned = daemon->isServiceRegistered(SingleInstance::serviceName);
    return !owned.isValid() || owned.value();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::Claim SingleInstance::claim() { return claim(QDBusConnection::sessionBus()); }

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus) {
    if (!bus.isConnected()) return Claim::runs;
    // The object is offered before the name is taken, so that a launch that
    // finds the name finds Reopen behind it. Without it the name is still
    // ours: a later launch finds this one running and exits, but cannot have
    // it show Settings.
    const bool offered = bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!offered)
        qCWarning(platformLog()) << "cannot offer" << objectPath << "on the session bus:" << bus.lastError().message()
                                 << "- a later launch cannot open Settings here";
    const Claim claim = claimName(bus);
    if (claim != Claim::runs && offered) bus.unregisterObject(objectPath);
    return claim;
}

SingleInstance::Claim SingleInstance::claimName(QDBusConnection& bus) {
    // A few times at most: each owner that quits between our request and our
    // call leaves the name to this launch or to another one racing it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (bus.registerService(serviceName)) return Claim::runs;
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
        // The bus names an owner that is gone in more than one way (no owner,
        // unknown service, a recipient that left without replying), so the
        // name itself is asked rather than the error read.
        if (!singleInstanceNameOwned(bus)) continue;
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
            qCWarning(platformLog()).noquote() << "Perchlight is already running but did not answer within"
                                               << QString::number(answerDeadlineMs_ / 1000.0) << "s; this launch exits";
        } else {
            qCWarning(platformLog()) << "Perchlight is already running but could not be asked to open Settings:"
                                     << error.name() << error.message() << "- this launch exits";
        }
        return Claim::unanswered;
    }
    qCWarning(platformLog())
        << "the running Perchlight quit while this launch asked it, more than once; this launch exits";
    return Claim::unanswered;
}

void SingleInstance::Reopen() { emit reopenRequested(); }

}  // namespace perchlight
