#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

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
// anything else light). Without a portal the desktop reads as light.
class PortalColorScheme final : public DesktopColorScheme {
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject* parent = nullptr);
    bool prefersDark() const override { return dark_; }

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void setDark(bool dark);
    bool dark_ = false;
};

// The portal's value, unwrapped from however many variant layers it came in.
bool colorSchemeIsDark(const QVariant& value);

}  // namespace perchlight
