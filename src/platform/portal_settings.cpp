#include "platform/portal_settings.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace perchlight {

QVariant unwrapPortalValue(const QVariant& value) {
    QVariant current = value;
    for (int depth = 0; depth < 4; ++depth) {
        if (current.userType() == qMetaTypeId<QDBusVariant>()) {
            current = current.value<QDBusVariant>().variant();
        } else if (current.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            current.value<QDBusArgument>() >> inner;
            current = inner.variant();
        } else {
            break;
        }
    }
    return current;
}

std::optional<QVariant> readPortalSetting(const QDBusConnection& bus, const QString& group, const QString& key) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusInterface settings(portal::service, portal::path, portal::settingsInterface, bus);
    settings.setTimeout(1000);
    QDBusMessage reply = settings.call(QStringLiteral("ReadOne"), group, key);
    if (reply.type() != QDBusMessage::ReplyMessage) reply = settings.call(QStringLiteral("Read"), group, key);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unwrapPortalValue(reply.arguments().first());
}

bool watchPortalSettings(const QDBusConnection& bus, QObject* receiver, const char* slot) {
    if (!bus.isConnected()) return false;
    QDBusConnection connection(bus);
    return connection.connect(portal::service, portal::path, portal::settingsInterface, QStringLiteral("SettingChanged"),
                              receiver, slot);
}

}  // namespace perchlight
