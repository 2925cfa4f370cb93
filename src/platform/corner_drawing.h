#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "core/corner_geometry.h"
#include "core/geometry.h"
#include "core/player_background_layers.h"

class QBrush;
class QPainter;
class QPen;
class QRect;

namespace perchlight {

// The corner's shared shapes as Qt paths, for every card, the minimised mark
// and the settings previews.

Rect toRect(const QRectF& rect);
QRectF toQRectF(const Rect& rect);
QColor toQColor(const RgbaColor& color);

// A core outline as a painter path; arcs become short straight segments.
QPainterPath painterPath(const ShapePath& shape);

// The corner outline: the right triangle or quarter disc filling a rectangle.
// Cards clip to it, fill it and stroke it.
struct CornerShape {
    PlayerCorner corner = PlayerCorner::right;
    CornerShapeStyle style = CornerShapeStyle::straight;

    QPainterPath path(const QRectF& rect) const;
};

// The progress edge along the figure's inner side, fraction 0 on the bottom
// edge to 1 on the screen-side edge. A progress line is the edge from 0
// through its fraction, stroked over the whole edge stroked as a track.
struct CornerProgressEdge {
    PlayerCorner corner = PlayerCorner::right;
    CornerShapeStyle style = CornerShapeStyle::straight;
    double outset = 0;  // positive moves the edge outwards

    QPainterPath path(const QRectF& rect) const { return path(rect, 0, 1); }
    QPainterPath path(const QRectF& rect, double from, double through) const;
};

// A soft shadow of a filled outline, blurred by about `radius` points and
// moved by `offset`. Drawn before the outline itself.
void paintSoftShadow(QPainter& painter, const QPainterPath& outline, const QColor& color, double radius,
                     QPointF offset);

// Device pixels per point where the painter's pixels follow whole points (no
// rotation, a whole scale and a whole offset), so that clip rectangles in
// points fall on device pixels; 0 where they do not.
int wholeDeviceScale(const QPainter& painter);

// The side in device pixels of the tiles timed drawing is cut into: a tile's
// rows stay well under the spans that wake the raster engine's thread pool.
constexpr int smallTileDevicePixels = 8;

// Strokes `path` within `area` in tiles of at most 8 by 8 device pixels. The
// raster engine hands any fill of about a hundred spans or more to its thread
// pool and wakes its threads; a tile holds at most 64 pixels, so a timed
// update's short stroke stays on the calling thread. The pixels are those of
// one stroke. Where tiles cannot follow the device pixels (a scaled or
// fractionally moved painter) or the area is large, it strokes once.
void strokeInTiles(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRect& area);

// Fills `path` within `area` in bands of at most 8 device pixel rows, with
// the pixels of one fill: an outline crosses a row a few times, so a band
// stays well under the spans that wake the pool. Where bands cannot follow
// the device pixels or the area is tall, it fills once.
void fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, const QRect& area);

}  // namespace perchlight
