#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace perchlight {

// Whether this app's login session holds the seat. Switching to another
// user's session resigns it; switching back makes it active again.
class LoginSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void becameActive();
    void resignedActive();
};

// logind's `Active` of the app's own session on the system bus, followed
// through the session object's property changes. Each signal is sent once
// per change. Without a bus, logind or a session, nothing is ever reported.
class LogindLoginSession final : public LoginSession {
    Q_OBJECT
public:
    explicit LogindLoginSession(const QDBusConnection& bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // The session's object path; empty when none was found.
    const QString& sessionPath() const { return path_; }
    std::optional<bool> isActive() const { return active_; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString findSession() const;
    std::optional<bool> readActive() const;
    void setActive(std::optional<bool> active);

    QDBusConnection bus_;
    QString path_;
    std::optional<bool> active_;
};

}  // namespace perchlight
