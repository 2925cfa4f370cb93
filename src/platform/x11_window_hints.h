#pragma once

#include <optional>

class QWindow;

namespace perchlight {

// Keeps a window on every virtual desktop (EWMH _NET_WM_STATE_STICKY and
// _NET_WM_DESKTOP "all"). Call it once the window exists, before each time it
// is shown (window managers drop both when a window is unmapped) or while it
// is shown; it does nothing off X11 or without a window manager that reads it.
void makeStickyOnAllDesktops(QWindow* window);

// Frees a window without a transient parent from the application's other
// windows. Qt marks every such tool window, as it maps it, as transient for
// the application's group (WM_TRANSIENT_FOR the group leader), and KWin then
// shows it only where the application's main window is: mapped again while
// the settings window was open, the corner appeared only on that window's
// desktop, though on every desktop by its own state. Call it right after
// each show (Qt sets the mark then); it does nothing off X11.
void standApartFromApplicationWindows(QWindow* window);

// Keeps a window out of task bars and pagers (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _SKIP_PAGER) and out of KWin's window switcher (Alt+Tab,
// _KDE_NET_WM_STATE_SKIP_SWITCHER): some window managers add the first two
// for tool windows themselves, KWin does not, and it lists a window in its
// switcher unless asked. Called like `makeStickyOnAllDesktops`: set on the
// window before it maps, asked of the window manager while it is shown.
void keepOutOfTaskbarAndPager(QWindow* window);

// Withdraws the window's call for attention (_NET_WM_STATE_DEMANDS_ATTENTION):
// KWin flags a window that maps without taking the focus as wanting it, and
// a panel shown that way on purpose wants none. Only a request about a shown
// window; does nothing while it is hidden, off X11 or without a window
// manager.
void declineAttentionRequest(QWindow* window);

// Whether a window manager manages the window now: it has set the window's
// ICCCM WM_STATE to normal or iconic, as it does once it has taken the
// window's map request. None off X11. A window shown with no window manager
// running is mapped but has none.
std::optional<bool> managedByWindowManager(QWindow* window);

// Whether a window manager holds the screen (owns its ICCCM WM_Sn
// selection). False off X11.
bool windowManagerRunning();

// Whether a compositing manager draws the screen, so that translucent
// windows show what lies beneath them. False off X11.
bool compositingManagerRunning();

// Whether an XEmbed system tray (the freedesktop.org system tray protocol's
// manager) docks icons on this screen. Asked of the X server alone: Qt's own
// question also looks for a D-Bus tray and keeps that answer for good.
// False off X11.
bool xembedTrayRunning();

}  // namespace perchlight
