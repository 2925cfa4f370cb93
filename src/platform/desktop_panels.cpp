/*
 * Keeps a current picture of the desktop's panels by following X11 notices. The constructor
 * resolves the atoms, watches the root window and reads once on the spot; later, nativeEventFilter
 * marks what became stale and queues one read. That read takes the client list first, then the
 * marked windows, and ends in update, which turns panelWindows_ into the two public lists and
 * emits changed when either differs. Requests are sent in batches before their answers are
 * awaited, to save waits on the server. Without an X11 connection nothing is installed and both
 * lists stay empty.
 */
#include "platform/desktop_panels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include "core/panel_strut.h"
#include "platform/platform_log.h"
#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

// Another program's list and properties are read only this far.
constexpr std::uint32_t clientLimit = 4096;
// These limits count 32-bit units, as the property request does: a partial strut is twelve values,
// a whole one four.
constexpr std::uint32_t typeLimit = 16;
constexpr std::uint32_t partialStrutLength = 12;
constexpr std::uint32_t wholeStrutLength = 4;
constexpr std::uint32_t edgeShowLength = 1;

// Owns one reply and frees it. Constructing it waits for the answer, so it is made only after the
// whole batch of requests has been sent; a cookie can be collected once, hence no copies.
struct PropertyReply {
    xcb_get_property_reply_t* reply = nullptr;
    explicit PropertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
        reply = xcb_get_property_reply(connection, cookie, nullptr);  // an error (a window gone) gives none
    }
    ~PropertyReply() { std::free(reply); }
    PropertyReply(const PropertyReply&) = delete;
    PropertyReply& operator=(const PropertyReply&) = delete;

    // An unset property, a failed request and data that is not 32-bit all come out empty, so
    // callers need no separate error path. The length is in bytes: twelve values arrive as 48, and
    // 48 / 4 = 12.
    std::vector<std::uint32_t> values() const {
        if (!reply || reply->format != 32) return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
};

// Of any type: a list of 32-bit values is read as the standard says it is,
// whichever type the program that set it named.
xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, std::uint32_t window, std::uint32_t atom,
                                      std::uint32_t length) {
    return xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, length);
}

// Adds to what this connection hears from a window, keeping what the toolkit asked for.
void addEventMask(xcb_connection_t* connection, std::uint32_t window, std::uint32_t current, std::uint32_t wanted) {
    // Setting an event mask replaces this connection's earlier one for the window, so `current`
    // must be the mask this connection has now (your_event_mask), and nothing is sent when it
    // already covers what is wanted.
    if ((current & wanted) == wanted) return;
    const std::uint32_t mask = current | wanted;
    // Checked, and its answer dropped: a window that is already gone is no error worth a log line.
    xcb_discard_reply(connection,
                      xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask).sequence);
}

}  // namespace

X11DesktopPanels::X11DesktopPanels(QObject* parent) : DesktopPanels(parent) {
    xcb_connection_t* connection = applicationX11Connection();
    // Leaving here keeps connection_ null, which also tells the destructor that no filter was
    // installed.
    if (!connection || xcb_connection_has_error(connection)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    connection_ = connection;
    root_ = screen->root;

    const std::array<const char*, 8> names{"_NET_CLIENT_LIST",
                                           "_NET_WORKAREA",
                                           "_NET_WM_STRUT_PARTIAL",
                                           "_NET_WM_STRUT",
                                           "_NET_WM_WINDOW_TYPE",
                                           "_NET_WM_WINDOW_TYPE_DOCK",
                                           "_KDE_NET_WM_SCREEN_EDGE_SHOW",
                                           "_NET_SUPPORTING_WM_CHECK"};
    std::array<xcb_intern_atom_cookie_t, 8> cookies{};
    // The 0 has the server create an atom nobody has used yet, so a property first set by a later
    // panel is still recognised.
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    const xcb_get_window_attributes_cookie_t rootAttributes = xcb_get_window_attributes(connection_, root_);
    // In the same order as `names`: the answers are stored by index, so an entry added or moved in
    // one array must be in the other too.
    std::array<std::uint32_t*, 8> atoms{&atoms_.clientList, &atoms_.workArea,       &atoms_.strutPartial,
                                        &atoms_.strut,      &atoms_.windowType,     &atoms_.dock,
                                        &atoms_.edgeShow,   &atoms_.supportingCheck};
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
        *atoms[i] = reply ? reply->atom : 0;
        std::free(reply);
    }
    // The toolkit hears the root's property and size changes already; asked
    // again so that this never depends on it.
    if (xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, rootAttributes, nullptr)) {
        addEventMask(connection_, root_, reply->your_event_mask,
                     XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        std::free(reply);
    }
    // Only now, with the atoms known, since the filter compares every property notice with them.
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Known before the corner is first placed.
    clientsChanged_ = true;
    // Read directly, not queued, so the lists are filled when the constructor returns. Nobody can
    // be connected to changed yet; the owner takes the first state from the getters.
    read();
}

X11DesktopPanels::~X11DesktopPanels() {
    // The application object may already be gone at shutdown.
    if (connection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Sorts notices into stale marks and asks the server nothing itself, since it runs for each event
// the application receives.
bool X11DesktopPanels::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a window manager does when it tells a
    // window of a frame move. Without the mask, such a configure notice would arrive as 150 (128 +
    // 22) and match no case.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        const bool panelProperty =
            notice->atom == atoms_.strutPartial || notice->atom == atoms_.strut || notice->atom == atoms_.edgeShow;
        if (notice->window == root_ && notice->atom == atoms_.supportingCheck &&
            notice->state == XCB_PROPERTY_NEW_VALUE) {
            // Set by a window manager as it takes the screen; a window whose
            // map request came while it was starting may be left unmapped.
            qCDebug(platformLog) << "a window manager announced itself";
            emit windowManagerArrived();
            break;
        }
        if (notice->window == root_ && notice->atom == atoms_.clientList) {
            clientsChanged_ = true;
        } else if (notice->window == root_ && notice->atom == atoms_.workArea) {
            // The window manager moves the work area after each strut it
            // honours: a strut set before its window was watched is read then.
            for (const auto& entry : panelWindows_) windowsChanged_.insert(entry.first);
        } else if (panelProperty && panelWindows_.contains(notice->window)) {
            windowsChanged_.insert(notice->window);
        } else {
            // A property that concerns no panel queues nothing.
            break;
        }
        queueRead();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* notice = static_cast<const xcb_configure_notify_event_t*>(message);
        // The notice carries the new size, so no read is needed; the strut rectangles are computed
        // from the root's size and must follow it.
        if (notice->window == root_ && QSize(notice->width, notice->height) != rootSize_) {
            rootSize_ = QSize(notice->width, notice->height);
            update();
        } else if (notice->window != root_ && panelWindows_.contains(notice->window)) {
            // A panel moved or resized (a window manager tells of a move of
            // its frame with a notice of its own): read where it is now.
            windowsChanged_.insert(notice->window);
            queueRead();
        }
        break;
    }
    default: break;
    }
    return false;  // the toolkit reads them too
}

// Collapses a burst of notices into one read on a later turn of the event loop. The marks collect
// in the meantime, and read covers them all.
void X11DesktopPanels::queueRead() {
    if (readQueued_) return;
    readQueued_ = true;
    QMetaObject::invokeMethod(this, &X11DesktopPanels::read, Qt::QueuedConnection);
}

void X11DesktopPanels::read() {
    // Cleared first, so that a notice handled from here on can queue another read.
    readQueued_ = false;
    if (clientsChanged_) readClients();
    // After the client list, so that windows which have left are no longer in panelWindows_. The
    // set is emptied as it is handed over, ready for new marks.
    if (!windowsChanged_.empty()) readWindows(std::exchange(windowsChanged_, {}));
    update();
}

// Compares the new client list with the last one: panels that left are dropped, and only newcomers
// are asked what they are. A missing list counts as empty and so drops every panel.
void X11DesktopPanels::readClients() {
    clientsChanged_ = false;
    // Sent ahead of the list request, so that both answers come from one wait.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection_, root_);
    const PropertyReply list(connection_, askProperty(connection_, root_, atoms_.clientList, clientLimit));
    if (xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, geometryCookie, nullptr)) {
        rootSize_ = QSize(geometry->width, geometry->height);
        std::free(geometry);
    }
    const std::vector<std::uint32_t> windows = list.values();
    const std::set<std::uint32_t> current(windows.begin(), windows.end());
    std::erase_if(panelWindows_, [&](const auto& entry) { return !current.contains(entry.first); });

    // New clients: their type, struts, edge and what this connection hears
    // from them, all asked before any answer is read.
    struct Asked {
        std::uint32_t window;
        xcb_get_property_cookie_t type, partial, whole, edgeShow;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    for (const std::uint32_t window : current) {
        // Known clients are not asked again; those kept as panels are followed through their
        // notices.
        if (clients_.contains(window)) continue;
        asked.push_back({window, askProperty(connection_, window, atoms_.windowType, typeLimit),
                         askProperty(connection_, window, atoms_.strutPartial, partialStrutLength),
                         askProperty(connection_, window, atoms_.strut, wholeStrutLength),
                         askProperty(connection_, window, atoms_.edgeShow, edgeShowLength),
                         xcb_get_window_attributes(connection_, window)});
    }
    // Replaced whole, so an id that leaves the list and comes back later is examined as new.
    clients_ = current;
    std::set<std::uint32_t> panels;
    for (const Asked& ask : asked) {
        const PropertyReply type(connection_, ask.type);
        PanelWindow panel;
        panel.partial = PropertyReply(connection_, ask.partial).values();
        panel.whole = PropertyReply(connection_, ask.whole).values();
        panel.edgeShow = PropertyReply(connection_, ask.edgeShow).values();
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection_, ask.attributes, nullptr);
        const std::vector<std::uint32_t> types = type.values();
        // A window may name several types in order of preference; dock counts at any place among
        // them.
        panel.dock = std::find(types.begin(), types.end(), atoms_.dock) != types.end();
        // No attributes means the window went away meanwhile, so it is not kept. Otherwise one
        // sign is enough: the dock type, a strut or an edge that shows it.
        if (attributes && (panel.dock || !panel.partial.empty() || !panel.whole.empty() || !panel.edgeShow.empty())) {
            // Its geometry too: a window manager's frame moves are told to
            // the window itself.
            addEventMask(connection_, ask.window, attributes->your_event_mask,
                         XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            // Stored before readWindows runs, which fills in only windows it finds here.
            panelWindows_[ask.window] = std::move(panel);
            panels.insert(ask.window);
        }
        std::free(attributes);
    }
    // The mask changes have no answer to wait for, so they are pushed out here. The new panels'
    // properties are then asked for again, after the masks, so a change made between the first
    // reading and the watch is not lost.
    if (!asked.empty()) xcb_flush(connection_);
    // Where the new panels are, in the same pass.
    if (!panels.empty()) readWindows(panels);
}

// Refreshes the struts, edge and rectangle of the given windows, but not the dock type, which is
// read once in readClients. All requests go out in the first loop and the answers are matched up
// in the second.
void X11DesktopPanels::readWindows(const std::set<std::uint32_t>& windows) {
    struct Asked {
        xcb_get_property_cookie_t partial, whole, edgeShow;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
    };
    std::vector<Asked> asked;
    for (const std::uint32_t window : windows)
        asked.push_back({askProperty(connection_, window, atoms_.strutPartial, partialStrutLength),
                         askProperty(connection_, window, atoms_.strut, wholeStrutLength),
                         askProperty(connection_, window, atoms_.edgeShow, edgeShowLength),
                         xcb_get_geometry(connection_, window),
                         xcb_translate_coordinates(connection_, window, root_, 0, 0)});
    // A set is walked in the same order each time, so the answers line up with the windows without
    // storing ids.
    auto answer = asked.begin();
    for (const std::uint32_t window : windows) {
        const Asked& ask = *answer++;
        std::vector<std::uint32_t> partial = PropertyReply(connection_, ask.partial).values();
        std::vector<std::uint32_t> whole = PropertyReply(connection_, ask.whole).values();
        std::vector<std::uint32_t> edgeShow = PropertyReply(connection_, ask.edgeShow).values();
        // An error (a window gone) gives no reply; it leaves the list next.
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, ask.geometry, nullptr);
        xcb_translate_coordinates_reply_t* position =
            xcb_translate_coordinates_reply(connection_, ask.position, nullptr);
        // A marked window may have left the client list since its notice; its answers are still
        // collected, then dropped.
        const auto found = panelWindows_.find(window);
        if (found != panelWindows_.end()) {
            found->second.partial = std::move(partial);
            found->second.whole = std::move(whole);
            found->second.edgeShow = std::move(edgeShow);
            // With its border: the window takes that much of the screen.
            const int border = geometry ? geometry->border_width : 0;
            // The translated point is the inner corner and the size leaves the border out. With a
            // border of 2, a 300 by 40 window at 100,50 becomes 304 by 44 at 98,48. If either
            // answer is missing the rectangle is empty, and update passes over it for the
            // strutless list.
            found->second.geometry = geometry && position
                                         ? QRect(position->dst_x - border, position->dst_y - border,
                                                 geometry->width + 2 * border, geometry->height + 2 * border)
                                         : QRect();
        }
        std::free(geometry);
        std::free(position);
    }
}

// Rebuilds both public lists from panelWindows_ and rootSize_ without asking the server, so it can
// be called whenever either has changed.
void X11DesktopPanels::update() {
    std::vector<QRect> panels;
    std::vector<StrutlessPanel> strutless;
    const Size desktop{double(rootSize_.width()), double(rootSize_.height())};
    for (const auto& [window, panel] : panelWindows_) {
        if (const auto rect = bottomStrut(panel.partial, panel.whole, desktop))
            panels.emplace_back(int(rect->x), int(rect->y), int(rect->width), int(rect->height));
        const std::optional<ScreenEdge> edge = edgeThatShowsWindow(panel.edgeShow);
        // Having no strut is not enough, since that is true of ordinary windows: it must also be a
        // dock or name an edge that shows it, and have a known rectangle.
        if ((panel.dock || edge) && keepsNoStrut(panel.partial, panel.whole) && !panel.geometry.isEmpty())
            strutless.push_back({panel.geometry, edge});
    }
    // The map is ordered by window id, which says nothing about place. Sorted by place, a panel
    // that restarts under a new id at the same spot compares equal and causes no signal.
    const auto byPlace = [](const QRect& a, const QRect& b) {
        return std::tuple(a.x(), a.y(), a.width(), a.height()) < std::tuple(b.x(), b.y(), b.width(), b.height());
    };
    std::sort(panels.begin(), panels.end(), byPlace);
    std::sort(strutless.begin(), strutless.end(),
              [&](const StrutlessPanel& a, const StrutlessPanel& b) { return byPlace(a.rect, b.rect); });
    if (panels == panels_ && strutless == strutless_) return;
    qCDebug(platformLog) << "desktop panels at the bottom edge:" << panels << "without a strut:" << strutless.size();
    for (const StrutlessPanel& panel : strutless)
        qCDebug(platformLog) << "  a panel without a strut at" << panel.rect << "edge"
                             << (panel.edge ? int(*panel.edge) : -1);
    // Stored before the signal, so that a listener calling the getters sees the new lists.
    panels_ = std::move(panels);
    strutless_ = std::move(strutless);
    emit changed();
}

}  // namespace perchlight
