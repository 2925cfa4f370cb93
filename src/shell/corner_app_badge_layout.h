#pragma once

#include <string>

#include "core/corner_app.h"
#include "core/corner_geometry.h"
#include "core/geometry.h"
#include "core/player_background_layers.h"

namespace perchlight {

// The capsule with the title of the card just switched to, laid along the
// corner's outer edge.
struct CornerAppBadgeLayout {
    std::string text;  // the card's title
    static constexpr double fontSize = 11;
    static constexpr double horizontalPadding = 11;
    static constexpr double verticalPadding = 5;
    static constexpr double borderWidth = 0.75;
    static constexpr double shadowRadius = 4;
    static constexpr double shadowOffsetY = 2;
    double side = 224;  // the square the badge is placed in
    Point center;  // in that square, top-left origin, y down
    double rotationDegrees = 0;  // clockwise on screen; −45 in the right corner
};

CornerAppBadgeLayout cornerAppBadgeLayout(CornerApp app, PlayerCorner corner, CornerShapeStyle shape);

struct CornerAppBadgeColors {
    RgbaColor text;
    RgbaColor fill;
    RgbaColor border;  // stroked inside the capsule's edge
    RgbaColor shadow;
};

CornerAppBadgeColors cornerAppBadgeColors(bool dark);

}  // namespace perchlight
