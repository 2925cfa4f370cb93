#include "cards/card_backdrop.h"

#include <QPainter>

#include "core/corner_geometry.h"

namespace perchlight {

bool CardBackdrop::matches(const PlayerBackground& background, qreal devicePixelRatio) const {
    return !pixmap_.isNull() && pixmap_.devicePixelRatio() == devicePixelRatio &&
           drawn_.corner == background.corner && drawn_.shapeStyle == background.shapeStyle &&
           drawn_.tint == background.tint && drawn_.artworkTint == background.artworkTint &&
           drawn_.dark == background.dark && drawn_.artwork.cacheKey() == background.artwork.cacheKey();
}

void CardBackdrop::paint(QPainter& painter, const PlayerBackground& background, qreal devicePixelRatio) {
    lastPaintRedrew_ = !matches(background, devicePixelRatio);
    if (lastPaintRedrew_) {
        const double side = CornerGeometry::side(background.shapeStyle);
        const QRectF square(0, 0, side, side);
        pixmap_ = QPixmap((square.size() * devicePixelRatio).toSize());
        pixmap_.setDevicePixelRatio(devicePixelRatio);
        pixmap_.fill(Qt::transparent);
        QPainter picture(&pixmap_);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        background.paint(picture, square);
        drawn_ = background;
    }
    painter.drawPixmap(0, 0, pixmap_);
}

}  // namespace perchlight
