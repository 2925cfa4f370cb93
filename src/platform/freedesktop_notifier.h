#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/user_notifying.h"

class QDBusPendingCall;

namespace perchlight {

// Notifications through the desktop's org.freedesktop.Notifications service
// on the session bus. There is no permission to grant on Linux: a service that
// answers counts as allowed, a bus without one as refused.
class FreedesktopNotifier final : public QObject, public UserNotifying {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QObject* parent = nullptr);
    // For tests: another bus (a private one) and a shorter call timeout.
    FreedesktopNotifier(const QDBusConnection& connection, int callTimeoutMilliseconds, QObject* parent = nullptr);

    void requestAuthorization(std::function<void(NotificationPermissionAnswer)> completion) override;
    void currentAuthorization(std::function<void(NotificationAuthorization)> completion) override;
    void post(const UserNotification& notification, std::function<void(bool delivered)> completion) override;

    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";

private:
    // Calls `method` and hands the finished call (or an error) to `done`.
    void call(const QString& method, const QList<QVariant>& arguments,
              std::function<void(const QDBusPendingCall&)> done);

    QDBusConnection connection_;
    int callTimeoutMilliseconds_;
};

}  // namespace perchlight
