#include "platform/color_scheme.h"

#include "platform/portal_settings.h"

namespace perchlight {

namespace {
constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";
}  // namespace

bool colorSchemeIsDark(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrapPortalValue(value).toUInt(&ok);
    return ok && scheme == 1;
}

PortalColorScheme::PortalColorScheme(QObject* parent) : DesktopColorScheme(parent) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!watchPortalSettings(bus, this, SLOT(settingChanged(QString, QString, QDBusVariant)))) return;
    if (const auto value = readPortalSetting(bus, appearanceGroup, colorSchemeKey)) dark_ = colorSchemeIsDark(*value);
}

void PortalColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearanceGroup && key == colorSchemeKey) setDark(colorSchemeIsDark(value.variant()));
}

void PortalColorScheme::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    emit prefersDarkChanged(dark);
}

}  // namespace perchlight
