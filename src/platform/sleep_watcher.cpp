#include "platform/sleep_watcher.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/platform_log.h"

namespace perchlight {

namespace {
constexpr auto sleepLogindService = "org.freedesktop.login1";
constexpr auto sleepLogindPath = "/org/freedesktop/login1";
constexpr auto sleepLogindInterface = "org.freedesktop.login1.Manager";

// No logind on the bus: sleep is never announced at all, so nothing can come
// too late; only a logind that is there and refuses is worth a warning.
bool sleepWatcherMeansNoLogind(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}
}  // namespace

LogindSleepWatcher::LogindSleepWatcher(const QDBusConnection& bus, QObject* parent) : SleepNotifier(parent), bus_(bus) {
    if (!bus_.isConnected()) {
        qCDebug(platformLog()).noquote() << "no system bus, so no word of sleep:" << bus_.lastError().message();
        return;
    }
    connected_ = bus_.connect(sleepLogindService, sleepLogindPath, sleepLogindInterface, "PrepareForSleep", this,
                              SLOT(prepareForSleep(bool)));
    if (connected_) takeInhibitor();
    else
        qCWarning(platformLog()).noquote()
            << "cannot follow logind's PrepareForSleep; the timers will not pause for sleep:" << bus_.lastError().name()
            << bus_.lastError().message();
}

void LogindSleepWatcher::takeInhibitor() {
    QDBusMessage call = QDBusMessage::createMethodCall(sleepLogindService, sleepLogindPath, sleepLogindInterface,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Perchlight") << QStringLiteral("Pausing timers before sleep")
         << QStringLiteral("delay");
    const unsigned asked = ++generation_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (asked != generation_) return;  // sleep came meanwhile; asked again on wake
        if (reply.isValid()) {
            inhibitor_ = reply.value();
            return;
        }
        const QDBusError error = reply.error();
        if (sleepWatcherMeansNoLogind(error)) {
            qCDebug(platformLog()).noquote() << "no logind, so no word of sleep:" << error.message();
            return;
        }
        // Sleep is still announced, but the machine may be down before the
        // timers have paused.
        qCWarning(platformLog()).noquote()
            << "logind gave no sleep delay, so the timers may pause too late for sleep:" << error.name()
            << error.message();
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
