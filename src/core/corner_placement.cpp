#include "core/corner_placement.h"

#include <algorithm>
#include <cmath>

namespace perchlight::CornerPlacement {

namespace {
constexpr double insetWhenUnknown = 20;

// The square on the bottom panels under the column it takes in `available`.
Rect squareOnBottomPanels(Rect screenGeometry, Rect available, double side, PlayerCorner corner, double inset,
                          const std::vector<Rect>& bottomPanels) {
    // The screen maps onto itself, so only the available area needs flipping.
    const Rect visible = CornerPlacement::flipped(available, screenGeometry);
    // The horizontal place does not depend on the height; it says which
    // stretch of the bottom edge the square stands on.
    const double x = CornerPlacement::origin(screenGeometry, visible, {side, side}, corner, inset).x;
    const double panelHeight = CornerPlacement::bottomPanelHeight(screenGeometry, bottomPanels, x, x + side);
    const Point bottomLeft = CornerPlacement::origin(screenGeometry, visible, {side, side}, corner, inset, panelHeight);
    return CornerPlacement::flipped({bottomLeft.x, bottomLeft.y, side, side}, screenGeometry);
}

// The available area without the side panels that lie beside the rows [top, bottom).
Rect besideSidePanels(Rect available, const CornerPlacement::Panels& panels, double top, double bottom) {
    const auto besideRows = [&](const Rect& panel) { return panel.minY() < bottom && panel.maxY() > top; };
    double left = available.minX();
    double right = available.maxX();
    for (const Rect& panel : panels.left) {
        if (besideRows(panel) && panel.maxX() > left && panel.minX() < right) left = panel.maxX();
    }
    for (const Rect& panel : panels.right) {
        if (besideRows(panel) && panel.minX() < right && panel.maxX() > left) right = panel.minX();
    }
    return {left, available.y, std::max(right - left, 0.0), available.height};
}
}  // namespace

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
                 const Panels& panels) {
    const Rect square = squareOnBottomPanels(screenGeometry, availableGeometry, side, corner, inset, panels.bottom);
    // Once: a square moved aside stands on the panels of its new column, and
    // rows it rises to are not checked again, so the placing always ends.
    const Rect narrowed = besideSidePanels(availableGeometry, panels, square.minY(), square.maxY());
    if (narrowed == availableGeometry) return square;
    return squareOnBottomPanels(screenGeometry, narrowed, side, corner, inset, panels.bottom);
}

Rect panelFrame(Rect screenGeometry, Rect availableGeometry, CornerShapeStyle style, PlayerCorner corner, double inset,
                const Panels& panels) {
    const Rect square =
        squareFrame(screenGeometry, availableGeometry, CornerGeometry::side(style), corner, inset, panels);
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const double panel = CornerGeometry::panelSide(style);
    return {square.x - origin.x, square.y - origin.y, panel, panel};
}

}  // namespace perchlight::CornerPlacement
