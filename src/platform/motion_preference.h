#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace perchlight {

// Whether the desktop asks applications to reduce motion, followed live.
class DesktopMotionPreference : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool reducesMotion() const = 0;

signals:
    void reducesMotionChanged(bool reduce);
};

// What one portal setting says about motion: GNOME's "enable-animations"
// switched off, or KDE's animation speed set to instant, reduce it. None for
// every other setting.
std::optional<bool> motionSettingReduces(const QString& group, const QString& key, const QVariant& value);

// The desktop's animation switch read through the desktop portal (GNOME's,
// else KDE's), without blocking the start: motion is not reduced until the
// portal answers, also when it starts after the app. Without a portal, or on
// a desktop that exposes neither, motion is not reduced.
class PortalMotionPreference final : public DesktopMotionPreference {
    Q_OBJECT
public:
    explicit PortalMotionPreference(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    bool reducesMotion() const override { return reduce_; }

private:
    void settingArrived(const QString& group, const QString& key, const QVariant& value);
    // What each desktop's switch says, once read; GNOME's wins where both answer.
    std::optional<bool> gnomeReduces_;
    std::optional<bool> kdeReduces_;
    bool reduce_ = false;
};

}  // namespace perchlight
