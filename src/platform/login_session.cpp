#include "platform/login_session.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace perchlight {

namespace {
constexpr auto kService = "org.freedesktop.login1";
constexpr auto kManagerPath = "/org/freedesktop/login1";
constexpr auto kManager = "org.freedesktop.login1.Manager";
constexpr auto kSession = "org.freedesktop.login1.Session";
constexpr auto kProperties = "org.freedesktop.DBus.Properties";
constexpr auto kActive = "Active";

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return message;
}

QString objectPath(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
}

}  // namespace

LogindLoginSession::LogindLoginSession(const QDBusConnection& bus, QObject* parent)
    : LoginSession(parent), bus_(bus) {
    if (bus_.isConnected()) findSession(0);
}

void LogindLoginSession::whenAnswered(const QDBusPendingCall& call,
                                      std::function<void(const QDBusMessage&)> answered) {
    // The watcher is this object's child: an answer that comes after it is
    // gone reaches nothing.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(finished->reply());
            });
}

// The session named by XDG_SESSION_ID, else the one holding this process,
// else the one logind picks for the user ("auto": the graphical session).
void LogindLoginSession::findSession(int index) {
    QVariantList arguments;
    QString method = QStringLiteral("GetSession");
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (index == 0 && id.isEmpty()) ++index;
    switch (index) {
    case 0: arguments = {id}; break;
    case 1:
        method = QStringLiteral("GetSessionByPID");
        arguments = {static_cast<quint32>(::getpid())};
        break;
    case 2: arguments = {QStringLiteral("auto")}; break;
    default: return;  // no session: nothing is ever reported
    }
    whenAnswered(bus_.asyncCall(methodCall(kManagerPath, kManager, method, arguments)),
                 [this, index](const QDBusMessage& reply) {
                     if (const QString path = objectPath(reply); !path.isEmpty())
                         follow(path);
                     else
                         findSession(index + 1);
                 });
}

void LogindLoginSession::follow(const QString& path) {
    if (!bus_.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList))))
        return;
    path_ = path;
    readActive();
}

void LogindLoginSession::readActive() {
    const unsigned asked = ++generation_;
    whenAnswered(bus_.asyncCall(methodCall(path_, kProperties, QStringLiteral("Get"), {QString(kSession), QString(kActive)})),
                 [this, asked](const QDBusMessage& reply) {
                     if (asked != generation_) return;  // a change announced since says more
                     if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
                     const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
                     if (value.typeId() == QMetaType::Bool) setActive(value.toBool());
                 });
}

void LogindLoginSession::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    if (interface != QLatin1String(kSession)) return;
    if (const auto found = changed.find(kActive); found != changed.end() && found->typeId() == QMetaType::Bool) {
        ++generation_;
        setActive(found->toBool());
    } else if (invalidated.contains(kActive)) {
        readActive();
    }
}

void LogindLoginSession::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active)
        emit becameActive();
    else
        emit resignedActive();
}

}  // namespace perchlight
