/*
 * Reduces two desktop settings, GNOME's and KDE's, to a single reduce-motion flag. Values arrive
 * from a PortalSettingsFollower, motionSettingReduces() interprets each one, and settingArrived()
 * combines the latest of both and signals only when the result differs.
 */
#include "platform/motion_preference.h"

#include "platform/portal_settings.h"

namespace perchlight {

namespace {
const QString gnomeAnimationGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAnimationKey = QStringLiteral("enable-animations");
const QString kdeAnimationGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeAnimationKey = QStringLiteral("AnimationDurationFactor");
}  // namespace

std::optional<bool> motionSettingReduces(const QString& group, const QString& key, const QVariant& value) {
    const QVariant plain = unwrapPortalValue(value);
    if (group == gnomeAnimationGroup && key == gnomeAnimationKey && plain.typeId() == QMetaType::Bool)
        return !plain.toBool();
    if (group == kdeAnimationGroup && key == kdeAnimationKey) {
        bool ok = false;
        const double factor = plain.toDouble(&ok);
        // Only exactly 0 means reduced: a factor of 0.5 gives false. A value that is not a number
        // falls through to no answer.
        if (ok) return factor == 0;
    }
    return std::nullopt;
}

PortalMotionPreference::PortalMotionPreference(const QDBusConnection& bus, QObject* parent)
    : DesktopMotionPreference(parent) {
    auto* follower = new PortalSettingsFollower(
        bus, {{gnomeAnimationGroup, gnomeAnimationKey}, {kdeAnimationGroup, kdeAnimationKey}}, this);
    connect(follower, &PortalSettingsFollower::valueArrived, this, &PortalMotionPreference::settingArrived);
}

void PortalMotionPreference::settingArrived(const QString& group, const QString& key, const QVariant& value) {
    const std::optional<bool> reduces = motionSettingReduces(group, key, value);
    // A value that cannot be read leaves the last known answer in place.
    if (!reduces) return;
    (group == gnomeAnimationGroup ? gnomeReduces_ : kdeReduces_) = reduces;
    // Tests whether GNOME has answered, not what it said: GNOME false with KDE true gives false.
    const bool reduce = gnomeReduces_ ? *gnomeReduces_ : kdeReduces_.value_or(false);
    if (reduce_ == reduce) return;
    reduce_ = reduce;
    emit reducesMotionChanged(reduce);
}

}  // namespace perchlight
