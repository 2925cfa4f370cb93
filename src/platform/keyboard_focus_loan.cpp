#include "platform/keyboard_focus_loan.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

struct Loan {
    xcb_window_t borrower = XCB_NONE;
    xcb_window_t lender = XCB_NONE;  // had the focus before
};
Loan loan;

}  // namespace

void borrowKeyboardFocus(QWindow* window) {
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection || !window || !window->handle()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (QGuiApplication::focusWindow() == window) return;  // has it already
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t current = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    // PointerRoot and None are not windows to hand the focus back to.
    // (XCB_NONE is a long: named as a window id, so the pair is not narrowed.)
    const xcb_window_t previous =
        current > XCB_INPUT_FOCUS_POINTER_ROOT && current != id ? current : static_cast<xcb_window_t>(XCB_NONE);
    loan = {id, previous};
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void returnKeyboardFocus(QWindow* window) {
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection || !window || !window->handle()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const Loan ended = loan;
    if (ended.borrower != id) return;
    loan = {};
    // Clicking another window has moved the focus already.
    if (ended.lender == XCB_NONE || QGuiApplication::focusWindow() != window) return;
    // The earlier window may be gone by now: its error is dropped unseen.
    const xcb_void_cookie_t cookie =
        xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, ended.lender, XCB_CURRENT_TIME);
    xcb_discard_reply(connection, cookie.sequence);
    xcb_flush(connection);
}

}  // namespace perchlight
