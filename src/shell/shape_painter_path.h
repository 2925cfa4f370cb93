#pragma once

#include <QPainterPath>

#include "core/geometry.h"

namespace perchlight {

// The corner's outline and progress shapes as Qt paths; arcs are drawn as
// short straight segments (well under a hundredth of a point off the curve at
// the corner's size).
QPainterPath toPainterPath(const ShapePath& path);

inline QRectF toQRectF(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
inline Rect toRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace perchlight
