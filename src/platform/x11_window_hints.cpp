/*
 * Reads and changes window manager hints through Xlib, on the display Qt opened. Hints travel two
 * ways: as properties on the window, which a window manager reads when it maps, and as client
 * messages to the root window, which ask for a change while it is shown. The functions that set
 * lasting states do both. Those that change something end with XFlush, since Xlib buffers
 * requests. Questions about running managers are answered by who owns a per-screen selection.
 */
#include "platform/x11_window_hints.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

// A manager announces itself by owning a selection named after the screen: "WM_S" on screen 0
// becomes "WM_S0". No owner means no such manager is running.
bool x11ScreenSelectionOwned(const QByteArray& prefix) {
    Display* display = applicationX11Display();
    if (!display) return false;
    const QByteArray name = prefix + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

}  // namespace

bool compositingManagerRunning() { return x11ScreenSelectionOwned("_NET_WM_CM_S"); }

bool xembedTrayRunning() { return x11ScreenSelectionOwned("_NET_SYSTEM_TRAY_S"); }

bool windowManagerRunning() { return x11ScreenSelectionOwned("WM_S"); }

namespace {

// The atoms the hints name, asked for together the first time, in one round
// trip instead of one each on the way to the corner's first frame; Xlib
// keeps them, and later lookups ask the server nothing. Main thread.
void knowHintAtoms(Display* display) {
    // The display last asked for; another display would have its atoms fetched again.
    static Display* known = nullptr;
    if (known == display) return;
    const char* names[] = {"_NET_WM_STATE",
                           "_NET_WM_STATE_STICKY",
                           "_NET_WM_DESKTOP",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_KDE_NET_WM_STATE_SKIP_SWITCHER",
                           "_NET_WM_STATE_DEMANDS_ATTENTION"};
    // The array is needed by the call but not read afterwards: the gain is Xlib's filled cache,
    // which the XInternAtom calls in the functions below then hit.
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    known = display;
}

constexpr long netWmStateRemove = 0;
constexpr long netWmStateAdd = 1;
constexpr long fromNormalApplication = 1;

// The first three values depend on the message type. The fourth is the sender's kind, where
// _NET_WM_STATE expects it; _NET_WM_DESKTOP expects it second, so that caller passes it there as
// well.
void sendToWindowManager(Display* display, ::Window id, Atom type, long first, long second, long third) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.format = 32;
    event.xclient.message_type = type;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    event.xclient.data.l[2] = third;
    event.xclient.data.l[3] = fromNormalApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Adds states to _NET_WM_STATE as it stands, each only when it is not there
// yet: this runs before every mapping, and a window manager that keeps the
// property would otherwise collect copies. A window manager reads the
// property when the window maps.
void addWindowStates(Display* display, ::Window id, std::initializer_list<Atom> wanted) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    std::vector<Atom> present;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms without deleting the property. If the read fails or the type differs,
    // nothing counts as present and all wanted states are appended.
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            // Xlib returns format 32 items as longs, the size of Atom, even where a long has 64
            // bits.
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            present.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    for (const Atom atom : wanted) {
        if (std::find(present.begin(), present.end(), atom) != present.end()) continue;
        // Appending keeps the states others have set; replacing would drop them.
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&atom),
                        1);
    }
}

}  // namespace

void makeStickyOnAllDesktops(QWindow* window) {
    Display* display = applicationX11Display();
    if (!window || !display) return;
    knowHintAtoms(display);
    // winId() creates the native window if there is none yet, so the properties have something to
    // sit on.
    const auto id = static_cast<::Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    // Must be a long because Xlib reads format 32 data as longs; the low 32 bits are what is sent.
    constexpr long allDesktops = 0xFFFFFFFF;

    addWindowStates(display, id, {sticky});
    XChangeProperty(display, id, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Asked of the window manager for a window already shown (KWin honours
    // only this).
    if (window->isVisible()) {
        sendToWindowManager(display, id, state, netWmStateAdd, static_cast<long>(sticky), 0);
        sendToWindowManager(display, id, desktop, allDesktops, fromNormalApplication, 0);
    }
    XFlush(display);
}

void standApartFromApplicationWindows(QWindow* window) {
    Display* display = applicationX11Display();
    // A window with a transient parent keeps its mark, since there the relation is real.
    if (!window || !display || window->transientParent()) return;
    const auto id = static_cast<::Window>(window->winId());
    XDeleteProperty(display, id, XA_WM_TRANSIENT_FOR);
    XFlush(display);
}

void keepOutOfTaskbarAndPager(QWindow* window) {
    Display* display = applicationX11Display();
    if (!window || !display) return;
    knowHintAtoms(display);
    const auto id = static_cast<::Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom taskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const Atom pager = XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False);
    const Atom switcher = XInternAtom(display, "_KDE_NET_WM_STATE_SKIP_SWITCHER", False);
    // Written even while the window is shown; the messages below then ask for the same states at
    // once.
    addWindowStates(display, id, {taskbar, pager, switcher});
    if (window->isVisible()) {
        // A request changes at most two states.
        sendToWindowManager(display, id, state, netWmStateAdd, static_cast<long>(taskbar), static_cast<long>(pager));
        sendToWindowManager(display, id, state, netWmStateAdd, static_cast<long>(switcher), 0);
    }
    XFlush(display);
}

// Without a WM_STATE property the state stays at withdrawn, so the answer is false; none is
// returned just for a missing window or display. A state of 1 (normal) or 3 (iconic) gives true, 0
// gives false.
std::optional<bool> managedByWindowManager(QWindow* window) {
    Display* display = applicationX11Display();
    if (!window || !display) return std::nullopt;
    const auto id = static_cast<::Window>(window->winId());
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long withdrawn = 0;
    long state = withdrawn;
    if (XGetWindowProperty(display, id, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<const long*>(data)[0];  // Xlib hands 32-bit values as longs
    // Freed outside the condition above, because data may be set even when its format or count was
    // turned down.
    if (data) XFree(data);
    return state != withdrawn;
}

// Works by message alone and leaves the property to the window manager, which is why a hidden
// window is passed over. The remove action does nothing to a state that is not set.
void declineAttentionRequest(QWindow* window) {
    Display* display = applicationX11Display();
    if (!window || !display || !window->isVisible()) return;
    knowHintAtoms(display);
    const auto id = static_cast<::Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom attention = XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False);
    sendToWindowManager(display, id, state, netWmStateRemove, static_cast<long>(attention), 0);
    XFlush(display);
}

}  // namespace perchlight
