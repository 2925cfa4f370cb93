/*
 * Finds the app's login session through D-Bus calls to logind and turns changes of its Active
 * property into signals. The constructor starts a chain driven by replies: findSession() tries up
 * to three lookups, follow() subscribes to property changes, and readActive() asks for the current
 * value. That answer and later announcements meet in setActive(), which drops repeats. The two can
 * cross on the way, so generation_ tells an outdated answer from a current one.
 */
#include "platform/login_session.h"

#include <unistd.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include "platform/platform_log.h"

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

// What a reply that is not the answer says: logind's error, or what came.
QString loginSessionFailure(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    if (reply.type() == QDBusMessage::ReplyMessage) return QStringLiteral("an answer of another shape");
    return QStringLiteral("no answer");
}

// No logind on the bus: there are no sessions to follow, which is no fault.
bool loginSessionMeansNoLogind(const QDBusMessage& reply) {
    // Only picks the log level in findSession(); the remaining lookups are still tried after such
    // an error.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Gives an empty string for an error, for a reply without arguments and for a first argument that
// is no object path, so findSession() needs just one test for failure.
QString objectPath(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
}

}  // namespace

LogindLoginSession::LogindLoginSession(const QDBusConnection& bus, QObject* parent) : LoginSession(parent), bus_(bus) {
    if (bus_.isConnected()) findSession(0);
}

void LogindLoginSession::whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered) {
    // The watcher is this object's child: an answer that comes after it is
    // gone reaches nothing.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                // Deleted later because this runs inside the watcher's own signal. Without it,
                // finished watchers would pile up until this object is destroyed.
                finished->deleteLater();
                // Errors are passed on as well, so each callback has to check the message type
                // itself.
                answered(finished->reply());
            });
}

// The session named by XDG_SESSION_ID, else the one holding this process,
// else the one logind picks for the user ("auto": the graphical session).
void LogindLoginSession::findSession(int index) {
    QVariantList arguments;
    QString method = QStringLiteral("GetSession");
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // With XDG_SESSION_ID unset, index 0 becomes 1 here and the lambda captures that 1, so a
    // failure moves on to 2 and not to the same question again.
    if (index == 0 && id.isEmpty()) ++index;
    switch (index) {
    case 0: arguments = {id}; break;
    case 1:
        method = QStringLiteral("GetSessionByPID");
        // logind declares this argument as an unsigned 32-bit integer; a plain int would be sent
        // with another D-Bus signature.
        arguments = {static_cast<quint32>(::getpid())};
        break;
    case 2: arguments = {QStringLiteral("auto")}; break;
    default: return;  // no session: nothing is ever reported
    }
    whenAnswered(bus_.asyncCall(methodCall(kManagerPath, kManager, method, arguments)),
                 [this, index, method](const QDBusMessage& reply) {
                     if (const QString path = objectPath(reply); !path.isEmpty()) {
                         follow(path);
                         return;
                     }
                     const QString why = loginSessionFailure(reply);
                     // A failed lookup is worth a warning only when it was the last one (index 2)
                     // and logind itself is there.
                     if (index < 2 || loginSessionMeansNoLogind(reply))
                         qCDebug(platformLog()).noquote() << "logind's" << method << "found no session:" << why;
                     else
                         qCWarning(platformLog()).noquote()
                             << "logind names no login session for the app, so a switch to another user goes unnoticed:"
                             << why;
                     // Runs from a reply, not nested in the earlier call. After index 2 it passes
                     // 3, which ends the search in the default case.
                     findSession(index + 1);
                 });
}

void LogindLoginSession::follow(const QString& path) {
    // Subscribing comes before the first read, so a change that falls between the two is still
    // heard. The SLOT text is matched at run time: renaming propertiesChanged or changing its
    // parameters still compiles, but the connection then fails here.
    if (!bus_.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)))) {
        qCWarning(platformLog()).noquote()
            << "cannot follow the login session" << path
            << "so a switch to another user goes unnoticed:" << bus_.lastError().name() << bus_.lastError().message();
        return;
    }
    // Set only after the subscription holds, and before readActive(), which addresses its call to
    // this path.
    path_ = path;
    readActive();
}

void LogindLoginSession::readActive() {
    // Example: this read takes number 1, then an announced change raises the counter to 2. When
    // the answer to the read arrives, 1 no longer matches and its older value is dropped.
    const unsigned asked = ++generation_;
    whenAnswered(
        bus_.asyncCall(methodCall(path_, kProperties, QStringLiteral("Get"), {QString(kSession), QString(kActive)})),
        [this, asked](const QDBusMessage& reply) {
            if (asked != generation_) return;  // a change announced since says more
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                qCWarning(platformLog()).noquote()
                    << "cannot read whether the login session is active:" << loginSessionFailure(reply);
                return;
            }
            // Properties.Get wraps its result in a D-Bus variant, so the boolean sits one level
            // deeper than the reply's argument.
            const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
            if (value.typeId() == QMetaType::Bool) setActive(value.toBool());
            else
                qCWarning(platformLog()) << "logind's Active of the login session is not a boolean:"
                                         << value.typeName();
        });
}

void LogindLoginSession::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    // The subscription covers the object path, where other interfaces can announce their
    // properties through the same signal.
    if (interface != QLatin1String(kSession)) return;
    // A change may carry the new value or only list the property as invalidated; the second case
    // needs a fresh read.
    if (const auto found = changed.find(kActive); found != changed.end() && found->typeId() == QMetaType::Bool) {
        // Makes any read still under way outdated, since its answer may predate this value.
        ++generation_;
        setActive(found->toBool());
    } else if (invalidated.contains(kActive)) {
        readActive();
    }
}

void LogindLoginSession::setActive(bool active) {
    // active_ starts as true, so a first answer of true emits nothing, while a first answer of
    // false emits resignedActive().
    if (active == active_) return;
    // Stored before the signal, so that a slot calling isActive() sees the new state.
    active_ = active;
    if (active) emit becameActive();
    else emit resignedActive();
}

}  // namespace perchlight
