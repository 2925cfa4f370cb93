#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCall;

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
// through the session object's property changes. Every question to logind
// is asked without waiting for the answer: the app starts at once and takes
// the session as active until logind says otherwise, even when logind is
// slow or hangs. Each signal is sent once per change. Without a bus, logind
// or a session, nothing is ever reported.
class LogindLoginSession final : public LoginSession {
    Q_OBJECT
public:
    explicit LogindLoginSession(const QDBusConnection& bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // The session's object path once logind has named it and its changes are
    // followed; empty until then, and when there is none.
    const QString& sessionPath() const { return path_; }
    bool isActive() const { return active_; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    // Asks the `index`th way of finding the session; the next one when it fails.
    void findSession(int index);
    void follow(const QString& path);
    void readActive();
    void setActive(bool active);
    void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered);

    QDBusConnection bus_;
    QString path_;
    bool active_ = true;
    // Counts questions about `Active` and announced changes of it: an answer
    // counts only when nothing newer came meanwhile.
    unsigned generation_ = 0;
};

}  // namespace perchlight
