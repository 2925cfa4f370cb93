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

Point origin(Rect screenFrame, Rect visibleScreen, Size playerSize, PlayerCorner corner, double inset,
             double panelHeight) {
    const double t = effectiveInset(inset);
    const double raised = std::isfinite(panelHeight) ? std::max(panelHeight, 0.0) : 0.0;
    const double right = visibleScreen.maxX() - playerSize.width - t;
    const double x = corner == PlayerCorner::right
                         ? std::max(right, visibleScreen.minX())
                         : std::min(visibleScreen.minX() + t, std::max(right, visibleScreen.minX()));
    const double y = std::min(std::max(screenFrame.minY(), visibleScreen.maxY() - playerSize.height),
                              screenFrame.minY() + raised + t);
    return {x, y};
}

double bottomPanelHeight(Rect screenFrame, const std::vector<Rect>& bottomPanels, double minX, double maxX) {
    double height = 0;
    for (const Rect& panel : bottomPanels) {
        const double left = std::max({panel.minX(), screenFrame.minX(), minX});
        const double right = std::min({panel.maxX(), screenFrame.maxX(), maxX});
        const double top = std::max(panel.minY(), screenFrame.minY());
        // Comparisons that fail for NaN leave a panel out.
        if (!(left < right) || !(top < std::min(panel.maxY(), screenFrame.maxY()))) continue;
        height = std::max(height, screenFrame.maxY() - top);
    }
    return height;
}

Rect flipped(Rect rect, Rect screenFrame) {
    return {rect.x, screenFrame.minY() + screenFrame.maxY() - rect.maxY(), rect.width, rect.height};
}

Rect squareFrame(Rect screenGeometry, Rect availableGeometry, double side, PlayerCorner corner, double inset,
                 const std::vector<Rect>& bottomPanels) {
    // The screen maps onto itself, so only the available area needs flipping.
    const Rect visible = flipped(availableGeometry, screenGeometry);
    // The horizontal place does not depend on the height; it says which
    // stretch of the bottom edge the square stands on.
    const double x = origin(screenGeometry, visible, {side, side}, corner, inset).x;
    const double panelHeight = bottomPanelHeight(screenGeometry, bottomPanels, x, x + side);
    const Point bottomLeft = origin(screenGeometry, visible, {side, side}, corner, inset, panelHeight);
    return flipped({bottomLeft.x, bottomLeft.y, side, side}, screenGeometry);
}

Rect panelFrame(Rect screenGeometry, Rect availableGeometry, CornerShapeStyle style, PlayerCorner corner, double inset,
                const std::vector<Rect>& bottomPanels) {
    const Rect square =
        squareFrame(screenGeometry, availableGeometry, CornerGeometry::side(style), corner, inset, bottomPanels);
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const double panel = CornerGeometry::panelSide(style);
    return {square.x - origin.x, square.y - origin.y, panel, panel};
}

}  // namespace perchlight::CornerPlacement
