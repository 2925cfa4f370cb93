#include "core/corner_placement.h"

#include <algorithm>
#include <cmath>

namespace perchlight::CornerPlacement {

namespace {
constexpr double insetWhenUnknown = 20;
}

double effectiveInset(double inset) {
    if (!std::isfinite(inset)) return insetWhenUnknown;
    return std::max(inset, 0.0);
}

Point origin(Rect screenFrame, Rect visibleScreen, Size playerSize, PlayerCorner corner, double inset) {
    const double t = effectiveInset(inset);
    const double right = visibleScreen.maxX() - playerSize.width - t;
    const double x = corner == PlayerCorner::right
                         ? std::max(right, visibleScreen.minX())
                         : std::min(visibleScreen.minX() + t, std::max(right, visibleScreen.minX()));
    const double y =
        std::min(std::max(screenFrame.minY(), visibleScreen.maxY() - playerSize.height), screenFrame.minY() + t);
    return {x, y};
}

Rect flipped(Rect rect, Rect screenFrame) {
    return {rect.x, screenFrame.minY() + screenFrame.maxY() - rect.maxY(), rect.width, rect.height};
}

Rect squareFrame(Rect screenGeometry, Rect availableGeometry, double side, PlayerCorner corner, double inset) {
    // The screen maps onto itself, so only the available area needs flipping.
    const Point bottomLeft =
        origin(screenGeometry, flipped(availableGeometry, screenGeometry), {side, side}, corner, inset);
    return flipped({bottomLeft.x, bottomLeft.y, side, side}, screenGeometry);
}

Rect panelFrame(Rect screenGeometry, Rect availableGeometry, CornerShapeStyle style, PlayerCorner corner,
                double inset) {
    const Rect square = squareFrame(screenGeometry, availableGeometry, CornerGeometry::side(style), corner, inset);
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const double panel = CornerGeometry::panelSide(style);
    return {square.x - origin.x, square.y - origin.y, panel, panel};
}

}  // namespace perchlight::CornerPlacement
