#include "platform/color_scheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace perchlight {

namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
}  // namespace

bool colorSchemeIsDark(const QVariant& value) {
    QVariant current = value;
    // Read() wraps the value in an extra variant; ReadOne() does not.
    for (int depth = 0; depth < 4; ++depth) {
        if (current.canConvert<QDBusVariant>() && current.userType() == qMetaTypeId<QDBusVariant>()) {
            current = current.value<QDBusVariant>().variant();
        } else if (current.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            current.value<QDBusArgument>() >> inner;
            current = inner.variant();
        } else {
            break;
        }
    }
    bool ok = false;
    const uint scheme = current.toUInt(&ok);
    return ok && scheme == 1;
}

PortalColorScheme::PortalColorScheme(QObject* parent) : DesktopColorScheme(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusInterface settings(kService, kPath, kInterface, bus);
    settings.setTimeout(1000);
    QDBusMessage reply = settings.call("ReadOne", "org.freedesktop.appearance", "color-scheme");
    if (reply.type() != QDBusMessage::ReplyMessage)
        reply = settings.call("Read", "org.freedesktop.appearance", "color-scheme");
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        dark_ = colorSchemeIsDark(reply.arguments().first());
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == "org.freedesktop.appearance" && key == "color-scheme") setDark(colorSchemeIsDark(value.variant()));
}

void PortalColorScheme::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    emit prefersDarkChanged(dark);
}

}  // namespace perchlight
