/*
 * Asks an X11 window manager over XCB which process owns which window, and asks it to activate
 * one. Both public calls build a Connection on the stack, give up when it is not usable, look up
 * atoms by position in the list of names passed, and let the destructor disconnect. Independent
 * requests are sent before the first of their replies is awaited, which saves round trips.
 */
#include "platform/top_level_windows.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace perchlight {

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t sourcePager = 2;  // the request comes from a pager-like tool

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    explicit Connection(const std::optional<std::string>& display) {
        int screenNumber = 0;
        connection = xcb_connect(display ? display->c_str() : nullptr, &screenNumber);
        // xcb_connect returns an object even on failure, and that still has to be disconnected;
        // root then stays 0.
        if (xcb_connection_has_error(connection)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // The screen number comes from the display name: ":0.1" gives 1, so one step reaches the
        // second screen. A number past the last screen leaves root at 0.
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (screens.rem) root = screens.data->root;
    }
    ~Connection() { xcb_disconnect(connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool usable() const { return !xcb_connection_has_error(connection) && root != 0; }

    // Interns all names in one round trip.
    std::vector<xcb_atom_t> atoms(const std::vector<const char*>& names) const {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* name : names)
            cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
        std::vector<xcb_atom_t> result;
        for (auto cookie : cookies) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
            result.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
        }
        return result;
    }

    xcb_get_property_cookie_t request(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                      std::uint32_t length) const {
        return xcb_get_property(connection, 0, window, property, type, 0, length);
    }

    // The 32-bit values of a property reply; none when absent or of another type.
    std::optional<std::vector<std::uint32_t>> values(xcb_get_property_cookie_t cookie) const {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        // An absent property replies with type none and format 0. A present one may still hold no
        // values, so callers test empty() before front().
        if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) return std::nullopt;
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<std::uint32_t>(data, data + count);
    }

    // Window managers listen on the root window, so the event goes there while its window field
    // names the window meant. It is only queued; the caller flushes.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t data0, std::uint32_t data1) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = data0;
        event.data.data32[1] = data1;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
};

}  // namespace

std::optional<TopLevelWindows::Owners> X11TopLevelWindows::owners() {
    Connection x(display_);
    if (!x.usable()) return std::nullopt;
    const auto atoms = x.atoms({"_NET_CLIENT_LIST_STACKING", "_NET_WM_PID"});
    // Reads at most 65536 windows. A root without the list gives none, an empty list an empty map.
    const auto clients = x.values(x.request(x.root, atoms[0], XCB_ATOM_WINDOW, 1u << 16));
    if (!clients) return std::nullopt;
    // Every pid requested before any reply is read: one round trip in all.
    std::vector<xcb_get_property_cookie_t> cookies;
    for (auto window : *clients) cookies.push_back(x.request(window, atoms[1], XCB_ATOM_CARDINAL, 1));
    Owners owners;
    // Windows 10, 20 and 30 of processes 7, 8 and 7 end as 7 with 30 and 8 with 20; windows
    // without a process id are left out.
    for (std::size_t i = 0; i < clients->size(); ++i) {
        const auto pid = x.values(cookies[i]);
        // Bottom to top: a later window of the same process is above.
        if (pid && !pid->empty()) owners[static_cast<std::int32_t>(pid->front())] = (*clients)[i];
    }
    return owners;
}

bool X11TopLevelWindows::bringForward(Window window) {
    Connection x(display_);
    if (!x.usable()) return false;
    const auto atoms = x.atoms({"_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW"});
    const auto desktopCookie = x.request(window, atoms[0], XCB_ATOM_CARDINAL, 1);
    const auto currentCookie = x.request(x.root, atoms[1], XCB_ATOM_CARDINAL, 1);
    const auto desktop = x.values(desktopCookie);
    const auto current = x.values(currentCookie);
    // The switch goes out before the activation. For a window on desktop 2 while 0 is current, or
    // the current one is unknown, 2 is sent; a window on all desktops needs no switch.
    if (desktop && !desktop->empty() && desktop->front() != allDesktops &&
        (!current || current->empty() || current->front() != desktop->front()))
        x.sendToRoot(x.root, atoms[1], desktop->front(), XCB_CURRENT_TIME);
    x.sendToRoot(window, atoms[2], sourcePager, XCB_CURRENT_TIME);
    // Queued messages must go out before the connection closes on return. True says nothing about
    // whether the window manager obeyed.
    return xcb_flush(x.connection) > 0 && !xcb_connection_has_error(x.connection);
}

}  // namespace perchlight
