#pragma once

#include <string_view>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// The layout numbers every card of the corner shares. Cards lay their content
// out for the left-hand corner, y down from the top of the corner square, and
// pass each point through `mirroredPoint` so the right-hand corner mirrors it.

// The corner in use, as the card helpers take it.
struct CornerLayout {
    PlayerCorner corner = PlayerCorner::right;
    CornerShapeStyle shape = CornerShapeStyle::straight;
    friend bool operator==(const CornerLayout&, const CornerLayout&) = default;
};

// The corner square: 224 × 224 (straight) or 200 × 200 (rounded).
Size cornerPanelSize(CornerShapeStyle shape);
// The width a card's content may use: 164 (straight) or 176 (rounded).
double cornerContentWidth(CornerShapeStyle shape);
// The width of a card's header label for a text: 5 points a character plus 38,
// at least 54, and 12 narrower in the rounded corner. Characters are counted
// as the user sees them.
double cornerLabelWidth(std::string_view text, CornerLayout layout);
// The centre of a header label of a width in a card of a height: 8 points in
// from the corner's outer side, on the card's bottom edge (straight) or 24
// points above it (rounded).
Point cornerLabelCenter(CornerLayout layout, double width, double height);
// A left-hand corner point as the given corner draws it.
Point mirroredPoint(double x, double y, PlayerCorner corner, CornerShapeStyle shape);
// A left-hand corner x as the given corner draws it: side − x in the right corner.
double mirroredX(double x, PlayerCorner corner, CornerShapeStyle shape);

}  // namespace perchlight
