/*
 * Tests the corner figure at a given expansion, once for a single point and once as a region of
 * pixels. Both functions build the same visible rectangle and ask the same containment test, so a
 * change to one must be made in the other or the two answers drift apart.
 */
#include "input/corner_pointer.h"

#include <cmath>
#include <vector>

#include "core/corner_minimization.h"

namespace perchlight {

std::optional<Point> cornerPointInPanel(Point panelPoint, PlayerCorner corner, CornerShapeStyle style,
                                        double expansion) {
    if (!panelPoint.isFinite()) return std::nullopt;
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const Point point{panelPoint.x - origin.x, panelPoint.y - origin.y};
    const double side = CornerGeometry::side(style);
    const Rect visible = CornerMinimization::rect(Rect{0, 0, side, side}, corner, expansion);
    if (!CornerGeometry::contains(point, visible, corner, style)) return std::nullopt;
    return point;
}

QRegion cornerInputRegion(PlayerCorner corner, CornerShapeStyle style, double expansion) {
    const double side = CornerGeometry::side(style);
    const Rect visible = CornerMinimization::rect(Rect{0, 0, side, side}, corner, expansion);
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const int dx = static_cast<int>(origin.x);
    const int dy = static_cast<int>(origin.y);
    const int left = static_cast<int>(std::floor(visible.x));
    const int right = static_cast<int>(std::ceil(visible.x + visible.width));
    const int top = static_cast<int>(std::floor(visible.y));
    const int bottom = static_cast<int>(std::ceil(visible.y + visible.height));
    const auto inside = [&](int x, int y) {
        return CornerGeometry::contains(Point{double(x), double(y)}, visible, corner, style);
    };
    // Each row of the figure is one run that reaches its screen-side edge.
    std::vector<QRect> rows;
    for (int y = top; y <= bottom; ++y) {
        int low = left, high = right;  // the run's inner end, found by halving
        if (corner == PlayerCorner::right) {
            // The halving below needs a run that starts inside at the screen edge, so a row that
            // misses there is skipped.
            if (!inside(right, y)) continue;
            // The pixel at high is always inside. With left 0, right 8 and a run from 5, the
            // middles 4, 6 and 5 narrow the range to 5.
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (inside(middle, y)) high = middle;
                else low = middle + 1;
            }
            rows.emplace_back(QPoint(low + dx, y + dy), QPoint(right + dx, y + dy));
        } else {
            if (!inside(left, y)) continue;
            while (low < high) {
                // Rounding up is needed here: with low 4 and high 5, rounding down would pick 4
                // again and never finish.
                const int middle = low + (high - low + 1) / 2;
                if (inside(middle, y)) low = middle;
                else high = middle - 1;
            }
            rows.emplace_back(QPoint(left + dx, y + dy), QPoint(low + dx, y + dy));
        }
    }
    QRegion region;
    // QRegion::setRects() expects sorted rectangles that do not overlap; one run per row in rising
    // y meets that.
    region.setRects(rows.data(), static_cast<int>(rows.size()));
    // The figure's outer edges are the window's: their closing pixel lies outside.
    const int panel = static_cast<int>(CornerGeometry::panelSide(style));
    return region.intersected(QRect(0, 0, panel, panel));
}

}  // namespace perchlight
