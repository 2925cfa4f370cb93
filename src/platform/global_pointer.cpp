#include "platform/global_pointer.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }
}  // namespace

X11GlobalPointer::X11GlobalPointer(QObject* parent) : GlobalPointerSource(parent) {}

namespace {
bool buttonsHeld(Display* display) {
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask))
        return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}
}  // namespace

// Opened when a watch first needs it, not at start: a display connection of
// its own (connecting, the extension's version) is no part of the corner's
// first frame, where the corner asks whether a button is held.
void X11GlobalPointer::open() const {
    if (opened_) return;
    opened_ = true;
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
    display_ = display;
    auto* self = const_cast<X11GlobalPointer*>(this);
    notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, self);
    connect(notifier_, &QSocketNotifier::activated, self, [self] { self->readEvents(); });
}

// Until a watch has opened the connection, available wherever the app's own
// display is X11; a server without XInput 2.2 then answers no after the
// first button held (see anyButtonPressed).
bool X11GlobalPointer::isAvailable() const {
    if (opened_) return display_ != nullptr;
    return applicationX11Display() != nullptr;
}

X11GlobalPointer::~X11GlobalPointer() {
    if (display_) XCloseDisplay(asDisplay(display_));
}

bool X11GlobalPointer::anyButtonPressed() const {
    if (display_) return buttonsHeld(asDisplay(display_));
    if (opened_) return false;
    Display* display = applicationX11Display();
    if (!display || !buttonsHeld(display)) return false;
    // A held button is answered only where its release can be watched for:
    // without XInput's raw events nobody would say when it ends.
    open();
    return display_ != nullptr;
}

void X11GlobalPointer::selectReleases(bool on) {
    Display* display = asDisplay(display_);
    unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(maskBits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof maskBits, maskBits};
    XISelectEvents(display, root_, &mask, 1);
    XFlush(display);
}

void X11GlobalPointer::watchForRelease() {
    open();
    if (!display_ || watching_) return;
    watching_ = true;
    selectReleases(true);
    // Released between the caller's query and the selection: no event would
    // come, so look once more, after the caller's evaluation has finished.
    QMetaObject::invokeMethod(this, &X11GlobalPointer::readEvents, Qt::QueuedConnection);
}

void X11GlobalPointer::stopWatching() {
    if (!display_ || !watching_) return;
    watching_ = false;
    selectReleases(false);
}

void X11GlobalPointer::readEvents() {
    Display* display = asDisplay(display_);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    if (!watching_ || anyButtonPressed()) return;
    stopWatching();
    emit buttonsReleased();
}

}  // namespace perchlight
