#include "platform/global_pointer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace perchlight {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }
}  // namespace

X11GlobalPointer::X11GlobalPointer(QObject* parent) : GlobalPointerSource(parent) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int event = 0, error = 0, major = 2, minor = 2;  // raw events reach the root window from 2.1 on
    if (!XQueryExtension(display, "XInputExtension", &xiOpcode_, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return;
    }
    root_ = DefaultRootWindow(display);
    unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, sizeof maskBits, maskBits};
    XISetMask(maskBits, XI_RawMotion);
    XISetMask(maskBits, XI_RawButtonPress);
    XISetMask(maskBits, XI_RawButtonRelease);
    XISelectEvents(display, root_, &mask, 1);
    XFlush(display);
    display_ = display;
    notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11GlobalPointer::~X11GlobalPointer() {
    if (display_) XCloseDisplay(asDisplay(display_));
}

bool X11GlobalPointer::queryPointer(QPoint& position, unsigned& mask) const {
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    if (!XQueryPointer(asDisplay(display_), root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask))
        return false;
    // X reports device pixels; Qt places windows in device-independent ones.
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    position = QPoint(qRound(rootX / ratio), qRound(rootY / ratio));
    return true;
}

bool X11GlobalPointer::anyButtonPressed() const {
    if (!display_) return false;
    QPoint position;
    unsigned mask = 0;
    return queryPointer(position, mask) && (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

void X11GlobalPointer::readEvents() {
    Display* display = asDisplay(display_);
    bool sawPointerEvent = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.xcookie.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            sawPointerEvent = true;  // one refresh per batch is enough
        }
    }
    if (!sawPointerEvent) return;
    QPoint position;
    unsigned mask = 0;
    if (queryPointer(position, mask)) emit pointerEvent(position);
}

}  // namespace perchlight
