#include "shell/corner_app_badge_layout.h"

#include <cmath>
#include <numbers>

namespace perchlight {

CornerAppBadgeLayout cornerAppBadgeLayout(CornerApp app, PlayerCorner corner, CornerShapeStyle shape) {
    CornerAppBadgeLayout layout;
    layout.text = std::string(cornerAppName(app));
    layout.side = CornerGeometry::side(shape);
    const bool right = corner == PlayerCorner::right;
    if (shape == CornerShapeStyle::straight) {
        // The middle of the triangle's long edge.
        layout.center = {layout.side / 2, layout.side / 2};
    } else {
        // The quarter circle's point at 45°.
        const double along = layout.side * std::cos(std::numbers::pi / 4);
        layout.center = {right ? layout.side - along : along, layout.side - along};
    }
    // The text runs along the outer edge: rising to the right in the right
    // corner, falling to the right in the left one.
    layout.rotationDegrees = right ? -45 : 45;
    return layout;
}

CornerAppBadgeColors cornerAppBadgeColors(bool dark) {
    CornerAppBadgeColors colors;
    if (dark) {
        colors.text = {1, 1, 1, 1};
        colors.fill = {0.2, 0.2, 0.2, 1};
        colors.border = {1, 1, 1, 0.14};
        colors.shadow = {0, 0, 0, 0.25};
    } else {
        colors.text = {0, 0, 0, 0.85};
        colors.fill = {1, 1, 1, 1};
        colors.border = {0, 0, 0, 0.14};
        colors.shadow = {0, 0, 0, 0.14};
    }
    return colors;
}

}  // namespace perchlight
