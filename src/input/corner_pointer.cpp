#include "input/corner_pointer.h"

#include "core/corner_minimization.h"

namespace perchlight {

std::optional<Point> cornerPointInPanel(Point panelPoint, PlayerCorner corner, CornerShapeStyle style,
                                        double expansion) {
    if (!panelPoint.isFinite()) return std::nullopt;
    const Point point{panelPoint.x - CornerGeometry::panelMargin, panelPoint.y - CornerGeometry::panelMargin};
    const double side = CornerGeometry::side(style);
    const Rect visible = CornerMinimization::rect(Rect{0, 0, side, side}, corner, expansion);
    if (!CornerGeometry::contains(point, visible, corner, style)) return std::nullopt;
    return point;
}

}  // namespace perchlight
