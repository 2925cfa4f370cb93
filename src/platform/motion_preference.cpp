#include "platform/motion_preference.h"

#include "platform/portal_settings.h"

namespace perchlight {

namespace {
constexpr auto gnomeGroup = "org.gnome.desktop.interface";
constexpr auto gnomeKey = "enable-animations";
constexpr auto kdeGroup = "org.kde.kdeglobals.KDE";
constexpr auto kdeKey = "AnimationDurationFactor";
}  // namespace

std::optional<bool> motionSettingReduces(const QString& group, const QString& key, const QVariant& value) {
    const QVariant plain = unwrapPortalValue(value);
    if (group == gnomeGroup && key == gnomeKey && plain.typeId() == QMetaType::Bool) return !plain.toBool();
    if (group == kdeGroup && key == kdeKey) {
        bool ok = false;
        const double factor = plain.toDouble(&ok);
        if (ok) return factor == 0;
    }
    return std::nullopt;
}

PortalMotionPreference::PortalMotionPreference(const QDBusConnection& bus, QObject* parent)
    : DesktopMotionPreference(parent) {
    if (!watchPortalSettings(bus, this, SLOT(settingChanged(QString, QString, QDBusVariant)))) return;
    for (const auto& [group, key] : {std::pair{gnomeGroup, gnomeKey}, std::pair{kdeGroup, kdeKey}}) {
        const auto value = readPortalSetting(bus, group, key);
        if (!value) continue;
        if (const auto reduce = motionSettingReduces(group, key, *value)) {
            reduce_ = *reduce;
            return;
        }
    }
}

void PortalMotionPreference::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (const auto reduce = motionSettingReduces(group, key, value.variant())) setReduce(*reduce);
}

void PortalMotionPreference::setReduce(bool reduce) {
    if (reduce_ == reduce) return;
    reduce_ = reduce;
    emit reducesMotionChanged(reduce);
}

}  // namespace perchlight
