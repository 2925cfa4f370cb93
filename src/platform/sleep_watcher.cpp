#include "platform/sleep_watcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace perchlight {

namespace {
constexpr auto kService = "org.freedesktop.login1";
constexpr auto kPath = "/org/freedesktop/login1";
constexpr auto kInterface = "org.freedesktop.login1.Manager";
}  // namespace

LogindSleepWatcher::LogindSleepWatcher(const QDBusConnection& bus, QObject* parent) : SleepNotifier(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    connected_ = bus_.connect(kService, kPath, kInterface, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    if (connected_) takeInhibitor();
}

void LogindSleepWatcher::takeInhibitor() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Perchlight") << QStringLiteral("Pausing timers before sleep")
         << QStringLiteral("delay");
    const unsigned asked = ++generation_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (asked == generation_ && reply.isValid()) inhibitor_ = reply.value();
    });
}

void LogindSleepWatcher::prepareForSleep(bool goingToSleep) {
    if (goingToSleep) {
        ++generation_;
        emit willSleep();
        inhibitor_ = QDBusUnixFileDescriptor();  // closing the descriptor lets sleep proceed
    } else {
        takeInhibitor();
        emit didWake();
    }
}

}  // namespace perchlight
