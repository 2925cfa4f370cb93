#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include "core/corner_geometry.h"
#include "core/player_background_layers.h"

class QPainter;

namespace perchlight {

// The backdrop every card draws behind its content: the scheme's base colour,
// an optional wash of a tint, the artwork showing through in the upper part,
// a fade into the base colour towards the bottom, a thin edge along the
// outline and a soft shadow. Purely decorative; a plain value.
struct PlayerBackground {
    PlayerCorner corner = PlayerCorner::right;
    QColor tint;
    CornerShapeStyle shapeStyle = CornerShapeStyle::straight;
    QImage artwork;  // null when the card has none
    bool artworkTint = false;
    bool dark = false;  // the colour scheme in use

    PlayerBackgroundLayers layers() const;
    // Paints into the corner square (its side is 224 or 200 points), clipped
    // to the corner outline, with the shadow falling outside it.
    void paint(QPainter& painter, const QRectF& square) const;
};

}  // namespace perchlight
