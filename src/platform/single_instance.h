#pragma once

#include <QDBusConnection>
#include <QObject>

namespace perchlight {

// One running app per user session. The first launch owns a name on the
// session bus; a later launch asks it to reopen (show Settings) and exits.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.perchlight.Perchlight")
public:
    static constexpr const char* serviceName = "app.perchlight.Perchlight";
    static constexpr const char* objectPath = "/app/perchlight/Perchlight";

    explicit SingleInstance(QObject* parent = nullptr);
    // True when this process is the one running app (or there is no session
    // bus to coordinate on, or the name's owner does not answer); false after
    // telling the running one to reopen, or when it answers but cannot
    // (logged). A failure to offer Reopen is logged; the name stays claimed.
    bool claim();
    bool claim(QDBusConnection bus);  // on a given bus

public slots:
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();
};

}  // namespace perchlight
