/*
 * Turns the card's corner, outline shape and appearance into plain values for a painter; nothing
 * is drawn here.
 */
#include "core/player_background_layers.h"

namespace perchlight {

PlayerBackgroundLayers playerBackgroundLayers(PlayerCorner corner, CornerShapeStyle shape, bool dark, bool hasArtwork,
                                              bool artworkTint) {
    PlayerBackgroundLayers layers;
    layers.side = CornerGeometry::side(shape);
    layers.base = dark ? RgbaColor{0.13, 0.14, 0.13, 1} : RgbaColor{0.98, 0.97, 0.94, 1};
    if (artworkTint) layers.washOpacity = dark ? 0.35 : 0.22;
    if (hasArtwork) {
        // The rounded card is smaller but shows the picture larger, so more of it is cut away.
        const double size = shape == CornerShapeStyle::rounded ? 320 : 224;
        const double towardsCorner = corner == PlayerCorner::right ? 0.28 : -0.28;
        const double offset = (layers.side - size) / 2;
        // offset alone would centre the square; both shifts then scale with the side. With a side
        // of 400, a rounded card and the right corner, offset is 40, so x is 40 + 112 = 152 and y
        // is 40 - 80 = -40, which starts above the square.
        layers.artworkFrame = Rect{offset + towardsCorner * layers.side, offset - 0.2 * layers.side, size, size};
        layers.artworkMask = {{0, 1}, {0.16, 1}, {0.28, 0.85}, {0.43, 0.35}, {0.64, 0}, {1, 0}};
    }
    layers.fade = {{0, 0}, {0.27, 0.10}, {0.47, 0.65}, {0.69, 0.95}, {0.82, 1}, {1, 1}};
    layers.edgeStroke = dark ? RgbaColor{1, 1, 1, 0.13} : RgbaColor{0, 0, 0, 0.08};
    layers.shadow = RgbaColor{0, 0, 0, dark ? 0.25 : 0.12};
    return layers;
}

}  // namespace perchlight
