#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

namespace perchlight {

// Whether the desktop prefers a dark appearance, followed live.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;

signals:
    void prefersDarkChanged(bool dark);
};

// The desktop portal's org.freedesktop.appearance color-scheme (1 = dark,
// anything else light), read without blocking the start: light until the
// portal first answers (nothing is kept between runs), then as the portal
// says, also when it starts after the app. Without a portal the desktop
// reads as light.
class PortalColorScheme final : public DesktopColorScheme {
    Q_OBJECT
public:
    explicit PortalColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    bool prefersDark() const override { return dark_; }

private:
    void setDark(bool dark);
    bool dark_ = false;
};

// The portal's value, unwrapped from however many variant layers it came in.
bool colorSchemeIsDark(const QVariant& value);

}  // namespace perchlight
