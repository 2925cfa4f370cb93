#include "platform/x11_window_hints.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace perchlight {

namespace {

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

bool compositingManagerRunning() {
    Display* display = x11Display();
    if (!display) return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

void makeStickyOnAllDesktops(QWindow* window) {
    Display* display = x11Display();
    if (!window || !display) return;
    const auto id = static_cast<::Window>(window->winId());
    const ::Window root = DefaultRootWindow(display);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    constexpr long allDesktops = 0xFFFFFFFF;

    // Read before mapping: the window manager takes the properties as they
    // stand. Called before every mapping, so the state is added only when it
    // is not there yet (a window manager that keeps the property would
    // otherwise collect copies).
    bool hasSticky = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long index = 0; index < count; ++index) hasSticky = hasSticky || atoms[index] == sticky;
        }
        XFree(data);
    }
    if (!hasSticky) {
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&sticky),
                        1);
    }
    XChangeProperty(display, id, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);

    // Asked of the window manager for a window already shown.
    if (window->isVisible()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.format = 32;
        event.xclient.message_type = state;
        event.xclient.data.l[0] = 1;  // add
        event.xclient.data.l[1] = static_cast<long>(sticky);
        event.xclient.data.l[3] = 1;  // from a normal application
        const long mask = SubstructureRedirectMask | SubstructureNotifyMask;
        XSendEvent(display, root, False, mask, &event);
        XEvent move{};
        move.xclient.type = ClientMessage;
        move.xclient.window = id;
        move.xclient.format = 32;
        move.xclient.message_type = desktop;
        move.xclient.data.l[0] = allDesktops;
        move.xclient.data.l[1] = 1;
        XSendEvent(display, root, False, mask, &move);
    }
    XFlush(display);
}

}  // namespace perchlight
