#include "platform/login_session.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace perchlight {

namespace {
constexpr auto kService = "org.freedesktop.login1";
constexpr auto kManagerPath = "/org/freedesktop/login1";
constexpr auto kManager = "org.freedesktop.login1.Manager";
constexpr auto kSession = "org.freedesktop.login1.Session";
constexpr auto kProperties = "org.freedesktop.DBus.Properties";
constexpr auto kActive = "Active";
// logind answers at once; a hung bus must not hold up the launch.
constexpr int kCallTimeout = 2000;

QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeout);
}

QString objectPath(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
}

}  // namespace

LogindLoginSession::LogindLoginSession(const QDBusConnection& bus, QObject* parent)
    : LoginSession(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    path_ = findSession();
    if (path_.isEmpty()) return;
    bus_.connect(kService, path_, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    active_ = readActive();
}

// The session named by XDG_SESSION_ID, else the one holding this process,
// else the one logind picks for the user ("auto": the graphical session).
QString LogindLoginSession::findSession() const {
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty())
        if (QString path = objectPath(call(bus_, kManagerPath, kManager, "GetSession", {id})); !path.isEmpty())
            return path;
    if (QString path = objectPath(call(bus_, kManagerPath, kManager, "GetSessionByPID",
                                       {static_cast<quint32>(::getpid())}));
        !path.isEmpty())
        return path;
    return objectPath(call(bus_, kManagerPath, kManager, "GetSession", {QStringLiteral("auto")}));
}

std::optional<bool> LogindLoginSession::readActive() const {
    const QDBusMessage reply = call(bus_, path_, kProperties, "Get", {QString(kSession), QString(kActive)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

void LogindLoginSession::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    if (interface != QLatin1String(kSession)) return;
    if (const auto found = changed.find(kActive); found != changed.end() && found->typeId() == QMetaType::Bool)
        setActive(found->toBool());
    else if (invalidated.contains(kActive))
        setActive(readActive());
}

void LogindLoginSession::setActive(std::optional<bool> active) {
    if (!active || active == active_) return;
    active_ = active;
    if (*active)
        emit becameActive();
    else
        emit resignedActive();
}

}  // namespace perchlight
