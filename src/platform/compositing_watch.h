#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace perchlight {

// Whether a compositing manager draws the screen, so that translucent
// windows show what lies beneath them; false off X11. Asked once, then kept
// up to date by the X server's notices of the compositing selection changing
// hands, so that asking again costs no round trip to the server.
class CompositingWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit CompositingWatch(QObject* parent = nullptr);
    ~CompositingWatch() override;

    bool isRunning() const { return running_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed(bool running);

private:
    int notifyEvent_ = -1;  // the selection notice's event code; -1 without the extension
    unsigned long selection_ = 0;
    bool running_ = false;
};

}  // namespace perchlight
