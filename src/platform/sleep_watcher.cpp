#include "platform/sleep_watcher.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace perchlight {

namespace {
constexpr auto kService = "org.freedesktop.login1";
constexpr auto kPath = "/org/freedesktop/login1";
constexpr auto kInterface = "org.freedesktop.login1.Manager";
}  // namespace

LogindSleepWatcher::LogindSleepWatcher(QObject* parent) : SleepNotifier(parent) {
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    connected_ = bus.connect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    if (connected_) takeInhibitor();
}

void LogindSleepWatcher::takeInhibitor() {
    QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
    QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call("Inhibit", "sleep", "Perchlight", "Pausing timers before sleep", "delay");
    if (reply.isValid()) inhibitor_ = reply.value();
}

void LogindSleepWatcher::prepareForSleep(bool goingToSleep) {
    if (goingToSleep) {
        emit willSleep();
        inhibitor_ = QDBusUnixFileDescriptor();  // closing the descriptor lets sleep proceed
    } else {
        takeInhibitor();
        emit didWake();
    }
}

}  // namespace perchlight
