#pragma once

#include <vector>

#include <QRect>
#include <QRectF>

#include "platform/corner_drawing.h"

namespace perchlight {

// The area a progress line along `edge` must repaint when its end moves from
// `from` to `through` (either order): the stretch between the two ends, grown
// by `reach` for the pen's half width, its caps and antialiasing. A timed
// update of a slowly moving line is then a few pixels instead of the whole
// edge.
QRect progressStretchArea(const CornerProgressEdge& edge, const QRectF& rect, double from, double through,
                          double reach);

// The same stretch as areas of at most `largestSide` on each side (as far as
// `reach` allows), following the edge: a long stretch's bounding box would
// be most of the card, and the raster engine hands a fill that large to its
// thread pool, waking every pool thread. Empty when the stretch is.
std::vector<QRect> progressStretchAreas(const CornerProgressEdge& edge, const QRectF& rect, double from, double through,
                                        double reach, double largestSide);

}  // namespace perchlight
