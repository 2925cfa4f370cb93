/*
 * Draws the background, and an overlay if given, into a pixmap that is kept between paints and
 * rebuilt when one of its inputs differs from the last drawing. After that check, painting is a
 * copy of the requested part.
 */
#include "cards/card_backdrop.h"

#include <cmath>

#include <QPainter>

#include "core/corner_geometry.h"
#include "platform/corner_drawing.h"

namespace perchlight {

// A null pixmap means nothing was drawn yet. Artwork is compared by cache key, which is cheap and
// looks at no pixels.
bool CardBackdrop::matches(const PlayerBackground& background, qreal devicePixelRatio) const {
    return !pixmap_.isNull() && pixmap_.devicePixelRatio() == devicePixelRatio && drawn_.corner == background.corner &&
           drawn_.shapeStyle == background.shapeStyle && drawn_.tint == background.tint &&
           drawn_.artworkTint == background.artworkTint && drawn_.dark == background.dark &&
           drawn_.artwork.cacheKey() == background.artwork.cacheKey();
}

void CardBackdrop::paint(QPainter& painter, const PlayerBackground& background, qreal devicePixelRatio) {
    const int side = static_cast<int>(std::ceil(CornerGeometry::side(background.shapeStyle)));
    paint(painter, QRect(0, 0, side, side), background, devicePixelRatio);
}

void CardBackdrop::paint(QPainter& painter, const QRect& dirty, const PlayerBackground& background,
                         qreal devicePixelRatio, bool cutToOutline, const BackdropOverlay& overlay) {
    lastPaintRedrew_ =
        !matches(background, devicePixelRatio) || cutToOutline != cutToOutline_ || overlay.key != overlayKey_;
    const double side = CornerGeometry::side(background.shapeStyle);
    const QRectF square(0, 0, side, side);
    if (lastPaintRedrew_) {
        // Sized in device pixels: a side of 224 at ratio 1.25 gives 280. The whole square is drawn
        // even for a small `dirty`, so later copies can take other parts of it.
        pixmap_ = QPixmap((square.size() * devicePixelRatio).toSize());
        pixmap_.setDevicePixelRatio(devicePixelRatio);
        pixmap_.fill(Qt::transparent);
        QPainter picture(&pixmap_);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        if (cutToOutline) picture.setClipPath(CornerShape{background.corner, background.shapeStyle}.path(square));
        background.paint(picture, square);
        if (overlay.paint) overlay.paint(picture);
        drawn_ = background;
        cutToOutline_ = cutToOutline;
        overlayKey_ = overlay.key;
    }
    const QRectF target = QRectF(dirty) & square;
    if (target.isEmpty()) return;
    // The source rectangle is in device pixels: at ratio 2, a target of (10, 20, 30, 40) reads
    // (20, 40, 60, 80).
    painter.drawPixmap(target, pixmap_, QRectF(target.topLeft() * devicePixelRatio, target.size() * devicePixelRatio));
}

}  // namespace perchlight
