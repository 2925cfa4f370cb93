// A window manager that holds the screen and loses every map request, as one
// can while it starts: it takes the root window's redirection and answers
// nothing. tests/corner_with_window_manager.sh starts the app under it and a
// real window manager after it. Says "ready" on its standard output once it
// holds the root, and runs until it is stopped; its redirection ends with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("map_request_sink: no display\n", stderr);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    if (xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask))) {
        std::fputs("map_request_sink: another window manager holds the screen\n", stderr);
        std::free(error);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    // Every request is dropped unanswered.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) std::free(event);
    xcb_disconnect(connection);
    return 0;
}
