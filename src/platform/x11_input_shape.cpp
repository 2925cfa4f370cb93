/*
 * Turns a Qt region into X rectangles in device pixels and replaces the window's input shape with
 * them, over Qt's own connection.
 */
#include "platform/x11_input_shape.h"

#include <vector>

#include <QtMath>
#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/x11_application_connection.h"

namespace perchlight {

namespace {

bool hasShapeExtension(xcb_connection_t* connection) {
    // Asked once per process; later calls reuse the first answer. XCB owns the reply, so it is not
    // freed.
    static const bool present = [connection] {
        const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, &xcb_shape_id);
        return reply && reply->present;
    }();
    return present;
}

}  // namespace

bool setInputShape(QWindow* window, const QRegion& region) {
    xcb_connection_t* connection = applicationX11Connection();
    // The handle is checked before winId() below, which would otherwise create the native window.
    if (!window || !connection || !window->handle() || !hasShapeExtension(connection)) return false;
    // X counts device pixels; the region is in Qt's device-independent ones.
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect& rect : region) {
        // Rounds outward so no covered pixel is lost. QRect's right edge is inclusive, hence the
        // +1 and -1: at ratio 1.5, left 1 and right 3 become 1 and 5, a width of 5.
        const QRect scaled(QPoint(qFloor(rect.left() * ratio), qFloor(rect.top() * ratio)),
                           QPoint(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1));
        rectangles.push_back({static_cast<int16_t>(scaled.x()), static_cast<int16_t>(scaled.y()),
                              static_cast<uint16_t>(scaled.width()), static_cast<uint16_t>(scaled.height())});
    }
    // An empty region sends no rectangles, which leaves the window taking no pointer input.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, static_cast<uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(connection);
    return true;
}

}  // namespace perchlight
