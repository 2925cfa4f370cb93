#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QSize>

#include "platform/screens.h"

struct xcb_connection_t;

namespace perchlight {

// Where the desktop's panels hold the bottom edge, and the panels that keep
// no strut (one that hides itself until the pointer reaches its edge), and
// notice when that changes: a panel that comes after the app, grows, moves,
// starts or stops hiding, or goes away. The screens' available areas cannot
// tell a full-width bottom panel from a centred dock that stops short of a
// corner, and know nothing of a panel that hides; these rectangles can.
// Also tells when a window manager takes the screen, which a window mapped
// while it was starting may have missed. Main thread.
class DesktopPanels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In the root window's device pixels, one rectangle per panel; empty
    // where the desktop does not say (Wayland, no EWMH window manager).
    virtual std::vector<QRect> bottomPanels() const = 0;
    // The panels without a strut, in the root window's device pixels, where
    // each takes its area when shown (it may be hidden now).
    virtual std::vector<StrutlessPanel> strutlessPanels() const = 0;

signals:
    void changed();
    // A window manager announced itself (at a session's start, or replacing another).
    void windowManagerArrived();
};

// X11: the struts of the window manager's clients (_NET_CLIENT_LIST) that
// are docks, keep a strut or name an edge that shows them (KWin's
// _KDE_NET_WM_SCREEN_EDGE_SHOW), read on the app's own connection when the
// client list changes, and again when such a window's strut, edge or
// geometry, the work area or the root window's size changes (property and
// configure notices, no polling). A dock or an edge-shown window that keeps
// no strut on any edge is a panel without one, at its window's rectangle
// (where a hidden one shows). Each change is read once per turn of the event
// loop, in one round trip for all the windows it concerns. A new
// _NET_SUPPORTING_WM_CHECK on the root is a window manager's arrival. Inert
// off X11.
class X11DesktopPanels final : public DesktopPanels, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11DesktopPanels(QObject* parent = nullptr);
    ~X11DesktopPanels() override;

    std::vector<QRect> bottomPanels() const override { return panels_; }
    std::vector<StrutlessPanel> strutlessPanels() const override { return strutless_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // What is read of a panel's window.
    struct PanelWindow {
        bool dock = false;
        std::vector<std::uint32_t> partial;  // _NET_WM_STRUT_PARTIAL
        std::vector<std::uint32_t> whole;  // _NET_WM_STRUT
        std::vector<std::uint32_t> edgeShow;  // _KDE_NET_WM_SCREEN_EDGE_SHOW
        QRect geometry;  // in the root window
    };
    void queueRead();
    void read();
    void readClients();
    void readWindows(const std::set<std::uint32_t>& windows);
    void update();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSize rootSize_;
    struct {
        std::uint32_t clientList = 0, workArea = 0, strutPartial = 0, strut = 0, windowType = 0, dock = 0, edgeShow = 0,
                      supportingCheck = 0;
    } atoms_;
    std::set<std::uint32_t> clients_;  // every client seen in the last list
    std::map<std::uint32_t, PanelWindow> panelWindows_;  // docks, windows with a strut or an edge that shows them
    std::vector<QRect> panels_;
    std::vector<StrutlessPanel> strutless_;
    // What the next read covers.
    bool readQueued_ = false;
    bool clientsChanged_ = false;
    std::set<std::uint32_t> windowsChanged_;
};

}  // namespace perchlight
