#pragma once

#include <optional>

#include <QDBusConnection>
#include <QString>
#include <QVariant>

namespace perchlight {

// The desktop portal's Settings interface, which carries the desktop's
// appearance and accessibility choices (GNOME's and KDE's own keys too).
namespace portal {
inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* path = "/org/freedesktop/portal/desktop";
inline constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
}  // namespace portal

// A portal value unwrapped from however many variant layers it came in
// (Read() adds one that ReadOne() does not).
QVariant unwrapPortalValue(const QVariant& value);

// One setting, read once at start (ReadOne, else the older Read); none when
// there is no portal or it does not know the key.
std::optional<QVariant> readPortalSetting(const QDBusConnection& bus, const QString& group, const QString& key);

// Subscribes `receiver`'s slot (QString group, QString key, QDBusVariant
// value) to every change of a portal setting.
bool watchPortalSettings(const QDBusConnection& bus, QObject* receiver, const char* slot);

}  // namespace perchlight
