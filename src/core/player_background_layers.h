#pragma once

#include <optional>
#include <vector>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// An sRGB colour with opacity, each part 0 to 1.
struct RgbaColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

// One stop of a vertical gradient of a single colour: where it sits (0 top,
// 1 bottom) and the colour's opacity there.
struct OpacityStop {
    double location = 0;
    double opacity = 0;
    friend bool operator==(const OpacityStop&, const OpacityStop&) = default;
};

// What the backdrop behind every card draws, bottom to top, in the corner
// square (origin top left, y down). The painter clips the result to the
// corner outline, strokes the outline and casts the shadow.
struct PlayerBackgroundLayers {
    double side = 0;
    RgbaColor base;  // fills the square
    std::optional<double> washOpacity;  // the tint over the base, when washing
    // The artwork's square frame (the picture fills it keeping its aspect and
    // is cut to it), offset towards the panel's own corner and upwards; absent
    // without artwork. Its mask fades it out before the middle of the card.
    std::optional<Rect> artworkFrame;
    std::vector<OpacityStop> artworkMask;
    // The base colour fading in towards the bottom, where the card's text sits.
    std::vector<OpacityStop> fade;
    RgbaColor edgeStroke;
    double edgeWidth = 0.75;
    RgbaColor shadow;
    double shadowRadius = 8;
    Point shadowOffset{0, 2};
};

PlayerBackgroundLayers playerBackgroundLayers(PlayerCorner corner, CornerShapeStyle shape, bool dark, bool hasArtwork,
                                              bool artworkTint);

}  // namespace perchlight
