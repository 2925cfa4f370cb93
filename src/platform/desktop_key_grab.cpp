/*
 * Learns whether another X client holds a key combination by trying to grab it on the root window.
 * The Qt key becomes a keysym, then a keycode of the present keyboard, and the Qt modifiers become
 * an X mask. A key that cannot be translated ends as unknown before anything is grabbed.
 */
#include "platform/desktop_key_grab.h"

#include <array>
#include <cstdlib>
#include <utility>

#include <QChar>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

// Qt numbers these keys above the character range, so one left out here has no keysym. Backtab is
// Shift with the Tab key, hence the same keysym.
const std::array<std::pair<int, unsigned long>, 19> namedKeys{{
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_Tab},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Escape, XK_Escape},
}};

constexpr int functionKeyCount = 35;

}  // namespace

unsigned long x11KeysymForQtKey(int qtKey) {
    for (const auto& [key, keysym] : namedKeys) {
        if (key == qtKey) return keysym;
    }
    // Both sides number function keys in sequence: F5 gives XK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + functionKeyCount) return XK_F1 + (qtKey - Qt::Key_F1);
    if (qtKey < 0x20 || qtKey >= 0x110000 || (qtKey >= 0xD800 && qtKey <= 0xDFFF)) return 0;
    // Qt names a letter by its upper case; the key's own keysym is the lower case.
    const auto code = static_cast<char32_t>(QChar::toLower(static_cast<char32_t>(qtKey)));
    // Latin-1 keysyms are the characters themselves; the rest of Unicode
    // lives above 0x01000000.
    return code < 0x100 ? code : 0x01000000 | code;
}

DesktopKeyAvailability X11DesktopKeyGrabbing::availability(QKeyCombination keys) {
    Display* display = applicationX11Display();
    xcb_connection_t* connection = applicationX11Connection();
    if (!display || !connection) return DesktopKeyAvailability::unknown;
    const unsigned long keysym = x11KeysymForQtKey(keys.key());
    // XKeysymToKeycode answers 0 for a keysym that is on no key of this keyboard.
    const KeyCode code = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (code == 0) return DesktopKeyAvailability::unknown;

    std::uint16_t mask = 0;
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    const xcb_window_t root = static_cast<xcb_window_t>(DefaultRootWindow(display));

    // Checked, so that a refusal comes back here and not as an error event in the toolkit's loop.
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection, 0, root, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (!error) {
        // The release has no reply to wait for; without the flush it could sit in the buffer while
        // the combination stayed grabbed.
        xcb_ungrab_key(connection, code, root, mask);
        xcb_flush(connection);
        return DesktopKeyAvailability::free;
    }
    // Only BadAccess means another client's grab; other errors say nothing about a holder.
    const bool taken = error->error_code == XCB_ACCESS;
    std::free(error);
    return taken ? DesktopKeyAvailability::takenByDesktop : DesktopKeyAvailability::unknown;
}

}  // namespace perchlight
