#include "platform/compositing_watch.h"
#include "platform/x11_window_hints.h"

#include <cstdint>
#include <cstring>

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

// The XFixes selection notice on the wire: code, subtype, sequence number,
// window, owner, then the selection's atom.
constexpr std::size_t selectionOffset = 12;

}  // namespace

CompositingWatch::CompositingWatch(QObject* parent) : QObject(parent) {
    Display* display = applicationX11Display();
    if (!display) return;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    selection_ = XInternAtom(display, name.constData(), False);
    running_ = compositingManagerRunning();
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return;
    notifyEvent_ = eventBase + XFixesSelectionNotify;
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(display);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CompositingWatch::~CompositingWatch() {
    if (notifyEvent_ >= 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositingWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    if ((bytes[0] & 0x7f) != notifyEvent_) return false;
    std::uint32_t selection = 0;
    std::memcpy(&selection, bytes + selectionOffset, sizeof selection);
    if (selection != selection_) return false;
    // The notice tells why the owner changed; the server says who owns it now.
    const bool running = compositingManagerRunning();
    if (running != running_) {
        running_ = running;
        emit changed(running);
    }
    return false;  // the toolkit keeps its own record of it too
}

}  // namespace perchlight
