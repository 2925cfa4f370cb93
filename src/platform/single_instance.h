#pragma once

#include <QDBusConnection>
#include <QObject>

namespace perchlight {

// One running app per user session. The first launch offers Reopen and then
// owns a name on the session bus; a later launch asks it to reopen (show
// Settings) and exits. While the name is owned no second app runs: an owner
// that does not answer within the deadline (5 s) is said so (a warning, on
// stderr by default) and the later launch still exits. An owner that quits
// before or during the call leaves the name free, whatever error the bus
// gives: the later launch then takes it and runs. The running app answers
// from its event loop, which nothing of its own blocks. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.perchlight.Perchlight")
public:
    static constexpr const char* serviceName = "app.perchlight.Perchlight";
    static constexpr const char* objectPath = "/app/perchlight/Perchlight";

    enum class Claim {
        runs,  // this process is the app (or there is no session bus to coordinate on)
        reopened,  // the running app was asked to show Settings, or answers but cannot (logged)
        unanswered,  // the running app holds the name and did not answer in time (logged)
    };

    explicit SingleInstance(QObject* parent = nullptr);
    // A failure to offer Reopen is logged; the name stays claimed.
    Claim claim();
    Claim claim(QDBusConnection bus);  // on a given bus
    // How long a later launch waits for the running app's answer.
    void setAnswerDeadline(int milliseconds) { answerDeadlineMs_ = milliseconds; }

public slots:
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();

private:
    Claim claimName(QDBusConnection& bus);

    int answerDeadlineMs_ = 5000;
};

}  // namespace perchlight
