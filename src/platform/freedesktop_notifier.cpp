/*
 * Shows notifications and probes for a notification server through asynchronous D-Bus calls. Each
 * public method first checks the bus connection: without one it posts a negative answer through
 * `postToMain`, otherwise it goes through `call()`, whose watcher runs the completion when the
 * reply, error or timeout arrives. Both authorization questions send the same harmless
 * `GetServerInformation` request and differ in how they read an error.
 */
#include "platform/freedesktop_notifier.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "core/app_identity.h"
#include "platform/main_thread.h"
#include "platform/platform_log.h"

namespace perchlight {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Notifications";

// `QDBusError` has no type of its own for `NameHasNoOwner`, so that one is compared by name.
bool meansNoService(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

}  // namespace

// The limit of 10000 ms covers each call whole, including the time a daemon started by that call
// needs to come up.
FreedesktopNotifier::FreedesktopNotifier(QObject* parent)
    : FreedesktopNotifier(QDBusConnection::sessionBus(), 10000, parent) {}

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& connection, int callTimeoutMilliseconds,
                                         QObject* parent)
    : QObject(parent), connection_(connection), callTimeoutMilliseconds_(callTimeoutMilliseconds) {}

void FreedesktopNotifier::call(const QString& method, const QList<QVariant>& arguments,
                               std::function<void(const QDBusPendingCall&)> done) {
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    message.setArguments(arguments);
    // Calling starts a notification daemon that is only D-Bus activatable.
    const QDBusPendingCall pending = connection_.asyncCall(message, callTimeoutMilliseconds_);
    // Owned by the notifier: destroying it destroys the pending watchers too, and their
    // completions then never run.
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                // The watcher is the sender of the signal being handled, so it is deleted later,
                // from the event loop; `done` can still read the reply from it.
                finished->deleteLater();
                done(*finished);
            });
}

void FreedesktopNotifier::requestAuthorization(std::function<void(NotificationPermissionAnswer)> completion) {
    if (!connection_.isConnected()) {
        // Without a bus nothing is known about a service, so the answer is `failed`; `refused` is
        // kept for a bus that reports no such service.
        postToMain(this, [completion = std::move(completion)] { completion(NotificationPermissionAnswer::failed); });
        return;
    }
    call("GetServerInformation", {}, [completion = std::move(completion)](const QDBusPendingCall& finished) {
        if (!finished.isError()) {
            completion(NotificationPermissionAnswer::granted);
        } else if (meansNoService(finished.error())) {
            completion(NotificationPermissionAnswer::refused);
        } else {
            qCWarning(platformLog()) << "notification server did not answer:" << finished.error().name()
                                     << finished.error().message();
            completion(NotificationPermissionAnswer::failed);
        }
    });
}

void FreedesktopNotifier::currentAuthorization(std::function<void(NotificationAuthorization)> completion) {
    if (!connection_.isConnected()) {
        postToMain(this, [completion = std::move(completion)] { completion(NotificationAuthorization::denied); });
        return;
    }
    // Any error counts as denied here: a server that times out gives `denied`, where
    // `requestAuthorization` would log it and answer `failed`.
    call("GetServerInformation", {}, [completion = std::move(completion)](const QDBusPendingCall& finished) {
        completion(finished.isError() ? NotificationAuthorization::denied : NotificationAuthorization::authorized);
    });
}

void FreedesktopNotifier::post(const UserNotification& notification, std::function<void(bool delivered)> completion) {
    if (!connection_.isConnected()) {
        qCWarning(platformLog()) << "notification not shown: no session bus";
        postToMain(this, [completion = std::move(completion)] { completion(false); });
        return;
    }
    QVariantMap hints;
    // The hint must travel as a byte; a plain 1 would be sent as a 32-bit integer.
    hints.insert("urgency", QVariant::fromValue<uchar>(1));
    hints.insert("desktop-entry", QString::fromLatin1(appId));
    if (notification.playsSound) {
        hints.insert("sound-name", QString("message"));
    } else {
        hints.insert("suppress-sound", true);
    }
    // Order and types make up the signature `Notify` is called with, `susssasa{sv}i`; the explicit
    // `uint` and `int` keep the id unsigned and the timeout signed.
    const QList<QVariant> arguments{
        QString("Perchlight"),  // app_name
        QVariant::fromValue<uint>(0),  // replaces_id: always a new notification
        QString::fromLatin1(appId),  // app_icon: the installed icon's name
        QString::fromStdString(notification.title),  // summary
        QString::fromStdString(notification.body),  // body (plain text, no markup of ours)
        QStringList(),  // actions
        hints,
        QVariant::fromValue<int>(-1),  // expire_timeout: the server's default
    };
    call("Notify", arguments, [completion = std::move(completion)](const QDBusPendingCall& finished) {
        if (finished.isError())
            qCWarning(platformLog()) << "notification not shown:" << finished.error().name()
                                     << finished.error().message();
        // True means the server accepted the call, not that anyone saw the notification. The id in
        // its reply is not kept, so a shown notification cannot be replaced or closed from here.
        completion(!finished.isError());
    });
}

}  // namespace perchlight
