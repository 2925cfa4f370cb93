#pragma once

#include <optional>

#include <QRegion>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where a point of the corner panel lies on the corner figure. The panel is
// the figure's square with a transparent margin on its inner sides
// (CornerGeometry::squareOriginInPanel); panel points
// have their origin at the panel's top left, y down. The answer is the point
// in the square's own coordinates (origin at the square's top left), which is
// what the corner's recognisers measure their pointer limits in, or none
// when the point misses the figure as it is drawn at `expansion` (the
// minimised mark at 0, the whole figure at 1).
std::optional<Point> cornerPointInPanel(Point panelPoint, PlayerCorner corner, CornerShapeStyle style,
                                        double expansion);

// The panel pixels that take the pointer: those `cornerPointInPanel` places
// on the figure drawn at `expansion` (a drag's preview, the minimised mark,
// the stored size), so the region holds the mark and the resize grip. The
// app badge laid across the edge takes no input and is not part of it.
QRegion cornerInputRegion(PlayerCorner corner, CornerShapeStyle style, double expansion);

}  // namespace perchlight
