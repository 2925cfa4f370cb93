#pragma once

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
    // bus to coordinate on); false after telling the running one to reopen.
    bool claim();

public slots:
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();
};

}  // namespace perchlight
