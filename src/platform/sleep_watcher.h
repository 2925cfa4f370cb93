#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace perchlight {

// Tells the app before the machine sleeps and after it wakes.
class SleepNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void willSleep();
    void didWake();
};

// logind's PrepareForSleep on the system bus. A delay inhibitor is held while
// awake, so the willSleep handlers run before the machine goes down; it is
// released once they have run and taken again on wake. It is asked for
// without waiting for logind's answer, so a slow or hung logind holds up
// neither the launch nor the wake. Without a system bus or logind, nothing
// is ever reported.
class LogindSleepWatcher final : public SleepNotifier {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(const QDBusConnection& bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    bool isConnected() const { return connected_; }
    bool holdsInhibitor() const { return inhibitor_.isValid(); }

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    void takeInhibitor();

    QDBusConnection bus_;
    bool connected_ = false;
    QDBusUnixFileDescriptor inhibitor_;
    // Counts requests for the inhibitor and sleeps: an inhibitor granted
    // after the machine began to go to sleep is let go at once.
    unsigned generation_ = 0;
};

}  // namespace perchlight
