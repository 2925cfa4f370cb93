#pragma once

#include <QObject>

class QSocketNotifier;

namespace perchlight {

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl-C) into an
// ordinary quit of the event loop, so the quit sequence runs and state is
// saved. The handler only writes a byte to a pipe; the quit happens on the
// main thread. One instance per process.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace perchlight
