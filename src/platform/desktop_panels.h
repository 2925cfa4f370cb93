#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QSize>

struct xcb_connection_t;

namespace perchlight {

// Where the desktop's panels hold the bottom edge, and notice when that
// changes: a panel that comes after the app, grows, moves or goes away.
// The screens' available areas cannot tell a full-width bottom panel from a
// centred dock that stops short of a corner; these rectangles can.
// Main thread.
class DesktopPanels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In the root window's device pixels, one rectangle per panel; empty
    // where the desktop does not say (Wayland, no EWMH window manager).
    virtual std::vector<QRect> bottomPanels() const = 0;

signals:
    void changed();
};

// X11: the struts of the window manager's clients (_NET_CLIENT_LIST) that
// are docks or keep a strut, read on the app's own connection when the
// client list changes, and again when such a window's strut, the work area
// or the root window's size changes (property and configure notices, no
// polling). Each change is read once per turn of the event loop, in one
// round trip for all the windows it concerns. Inert off X11.
class X11DesktopPanels final : public DesktopPanels, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11DesktopPanels(QObject* parent = nullptr);
    ~X11DesktopPanels() override;

    std::vector<QRect> bottomPanels() const override { return panels_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Strut {
        std::vector<std::uint32_t> partial;
        std::vector<std::uint32_t> whole;
    };
    void queueRead();
    void read();
    void readClients();
    void readStruts(const std::set<std::uint32_t>& windows);
    void update();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSize rootSize_;
    struct {
        std::uint32_t clientList = 0, workArea = 0, strutPartial = 0, strut = 0, windowType = 0, dock = 0;
    } atoms_;
    std::set<std::uint32_t> clients_;  // every client seen in the last list
    std::map<std::uint32_t, Strut> strutWindows_;  // docks and windows with a strut
    std::vector<QRect> panels_;
    // What the next read covers.
    bool readQueued_ = false;
    bool clientsChanged_ = false;
    std::set<std::uint32_t> strutsChanged_;
};

}  // namespace perchlight
