#pragma once

#include <QObject>

class QSocketNotifier;

namespace perchlight {

// The state of the pointer's buttons anywhere on the screen. Nothing is
// read while nothing is asked: the corner learns where the pointer is from
// its own window's enter and leave events, and asks here only when it needs
// to know whether a button is held outside it and when that ends.
class GlobalPointerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isAvailable() const = 0;
    // Whether any mouse button is held right now.
    virtual bool anyButtonPressed() const = 0;
    // Reports `buttonsReleased` once, as soon as no button is held any more;
    // until then button releases anywhere are read (and nothing else).
    virtual void watchForRelease() = 0;
    // Stops a watch that has not ended yet.
    virtual void stopWatching() = 0;
    virtual bool isWatching() const = 0;

signals:
    void buttonsReleased();
};

// X11: a pointer query for the button mask on the app's own display
// connection and, while a watch runs, XInput2 raw button-release events on
// the root window, read on a connection of our own (opened at the first
// watch) through a socket notifier (no polling, no motion events).
// Unavailable off X11, and without XInput 2.2 once a watch was needed.
class X11GlobalPointer final : public GlobalPointerSource {
    Q_OBJECT
public:
    explicit X11GlobalPointer(QObject* parent = nullptr);
    ~X11GlobalPointer() override;
    bool isAvailable() const override;
    bool anyButtonPressed() const override;
    void watchForRelease() override;
    void stopWatching() override;
    bool isWatching() const override { return watching_; }

private:
    // Connects at the first question, once (main thread, as every question).
    void open() const;
    void readEvents();
    void selectReleases(bool on);

    mutable bool opened_ = false;
    mutable void* display_ = nullptr;  // Display*, kept opaque so X headers stay here
    mutable unsigned long root_ = 0;
    mutable int xiOpcode_ = 0;
    bool watching_ = false;
    mutable QSocketNotifier* notifier_ = nullptr;
};

}  // namespace perchlight
