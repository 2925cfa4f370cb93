#pragma once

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

}  // namespace perchlight
