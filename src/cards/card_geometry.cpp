/*
 * Computes the shared sizes and positions of the corner's cards from its shape and side. Positions
 * are worked out for the left corner and mirrored last.
 */
#include "cards/card_geometry.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace perchlight {

Size cornerPanelSize(CornerShapeStyle shape) {
    const double side = CornerGeometry::side(shape);
    return {side, side};
}

double cornerContentWidth(CornerShapeStyle shape) { return shape == CornerShapeStyle::rounded ? 176 : 164; }

double cornerLabelWidth(std::string_view text, CornerLayout layout) {
    const double characters = static_cast<double>(unicode::graphemeCount(text));
    // The minimum applies before the rounded corner's reduction: three characters give 53, raised
    // to 54, or 42 when rounded.
    const double width = std::max(5 * characters + 38, 54.0);
    return layout.shape == CornerShapeStyle::rounded ? width - 12 : width;
}

Point cornerLabelCenter(CornerLayout layout, double width, double height) {
    // A label 88 wide is centred at x = 52 and spans 8 to 96; in the right straight corner the
    // centre becomes 224 − 52 = 172.
    const double x = width / 2 + 8;
    const double y = layout.shape == CornerShapeStyle::rounded ? height - 24 : height;
    return mirroredPoint(x, y, layout.corner, layout.shape);
}

Point mirroredPoint(double x, double y, PlayerCorner corner, CornerShapeStyle shape) {
    return {mirroredX(x, corner, shape), y};
}

double mirroredX(double x, PlayerCorner corner, CornerShapeStyle shape) {
    return corner == PlayerCorner::left ? x : CornerGeometry::side(shape) - x;
}

}  // namespace perchlight
