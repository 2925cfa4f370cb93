#pragma once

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
// released once they have run and taken again on wake. Without a system bus or
// logind, nothing is ever reported.
class LogindSleepWatcher final : public SleepNotifier {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QObject* parent = nullptr);
    bool isConnected() const { return connected_; }

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    void takeInhibitor();

    bool connected_ = false;
    QDBusUnixFileDescriptor inhibitor_;
};

}  // namespace perchlight
