#pragma once

#include <QObject>
#include <QPoint>

class QSocketNotifier;

namespace perchlight {

// Pointer moves and button changes anywhere on the screen, event-driven.
class GlobalPointerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isAvailable() const = 0;
    // Whether any mouse button is held right now.
    virtual bool anyButtonPressed() const = 0;

signals:
    // Screen position in Qt's top-left coordinates (device-independent pixels).
    void pointerEvent(QPoint position);
};

// X11 XInput2 raw motion and button events on the root window, read on our
// own display connection through a socket notifier: no polling timer. Under
// Wayland without XWayland it is unavailable and the panel's own enter/leave
// events drive hovering.
class X11GlobalPointer final : public GlobalPointerSource {
    Q_OBJECT
public:
    explicit X11GlobalPointer(QObject* parent = nullptr);
    ~X11GlobalPointer() override;
    bool isAvailable() const override { return display_ != nullptr; }
    bool anyButtonPressed() const override;

private:
    void readEvents();
    bool queryPointer(QPoint& position, unsigned& mask) const;

    void* display_ = nullptr;  // Display*, kept opaque so X headers stay here
    unsigned long root_ = 0;
    int xiOpcode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace perchlight
