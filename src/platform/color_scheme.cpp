/*
 * Turns each color-scheme value the portal follower delivers into a dark flag and signals only
 * when that flag flips.
 */
#include "platform/color_scheme.h"

#include "platform/portal_settings.h"

namespace perchlight {

namespace {
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
}  // namespace

bool colorSchemeIsDark(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrapPortalValue(value).toUInt(&ok);
    return ok && scheme == 1;
}

PortalColorScheme::PortalColorScheme(const QDBusConnection& bus, QObject* parent) : DesktopColorScheme(parent) {
    auto* follower = new PortalSettingsFollower(bus, {{appearanceGroup, colorSchemeKey}}, this);
    // Just one setting is followed, so the group and key arguments can be ignored.
    connect(follower, &PortalSettingsFollower::valueArrived, this,
            [this](const QString&, const QString&, const QVariant& value) { setDark(colorSchemeIsDark(value)); });
}

void PortalColorScheme::setDark(bool dark) {
    // Going from 0 to 2 stays light and emits nothing.
    if (dark_ == dark) return;
    // Stored before the signal, so a listener calling prefersDark() reads the new value.
    dark_ = dark;
    emit prefersDarkChanged(dark);
}

}  // namespace perchlight
