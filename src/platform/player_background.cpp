/*
 * Paints a card's backdrop in layers, from back to front: shadow, base colour, tint wash, artwork,
 * fade and edge. The sizes, opacities and gradient stops come from playerBackgroundLayers(), so
 * this code only turns them into painter calls. The artwork is composed in an image of its own
 * first, because its mask must not touch what is already painted.
 */
#include "platform/player_background.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/corner_drawing.h"

namespace perchlight {

namespace {

QLinearGradient verticalGradient(const QRectF& square, const QColor& color, const std::vector<OpacityStop>& stops) {
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    for (const OpacityStop& stop : stops) {
        QColor at = color;
        // Scales the colour's own alpha instead of replacing it: alpha 0.5 at a stop of 0.5 gives
        // 0.25.
        at.setAlphaF(static_cast<float>(color.alphaF() * stop.opacity));
        gradient.setColorAt(stop.location, at);
    }
    return gradient;
}

// The picture scaled to fill a square frame keeping its aspect ratio, cut to
// the frame and faded out by the mask, as a layer the size of the card square.
QImage artworkLayer(const QImage& artwork, const PlayerBackgroundLayers& layers, const QRectF& frame, qreal ratio) {
    // The size is in device pixels: a side of 224 at ratio 2 makes 448. With the ratio set on the
    // image, the painter below still works in points.
    const QSize size(qRound(layers.side * ratio), qRound(layers.side * ratio));
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, and the parts outside the frame are never drawn
    // over.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF source = artwork.size();
    if (!source.isEmpty()) {
        // The larger factor fills the frame and the clip cuts the excess. A 400x200 picture in a
        // 200x200 frame gets max(0.5, 1) = 1, so 100 points are lost on each side.
        const double scale = std::max(frame.width() / source.width(), frame.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(frame.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        painter.setClipRect(frame);
        painter.drawImage(target, artwork);
        painter.setClipping(false);
    }
    // Keeps the layer's colours and multiplies them by the alpha of what is painted next, so only
    // the opacity of the white gradient counts.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const QRectF square(0, 0, layers.side, layers.side);
    painter.fillRect(square, verticalGradient(square, Qt::white, layers.artworkMask));
    return layer;
}

}  // namespace

PlayerBackgroundLayers PlayerBackground::layers() const {
    return playerBackgroundLayers(corner, shapeStyle, dark, !artwork.isNull(), artworkTint);
}

void PlayerBackground::paint(QPainter& painter, const QRectF& square) const {
    const PlayerBackgroundLayers layers = this->layers();
    // Only the position of the square passed in is used; the size comes from the layers.
    const QRectF area(square.topLeft(), QSizeF(layers.side, layers.side));
    const QPainterPath outline = CornerShape{corner, shapeStyle}.path(area);
    const QColor base = toQColor(layers.base);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before the clip is set, which would cut off the part outside the outline.
    paintSoftShadow(painter, outline, toQColor(layers.shadow), layers.shadowRadius,
                    QPointF(layers.shadowOffset.x, layers.shadowOffset.y));

    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(area, base);
    if (layers.washOpacity && tint.isValid()) {
        QColor wash = tint;
        wash.setAlphaF(static_cast<float>(*layers.washOpacity));
        painter.fillRect(area, wash);
    }
    if (layers.artworkFrame) {
        // The frame is measured from the layer's own corner, so the finished layer is placed at
        // the area's top left.
        const QRectF frame = toQRectF(*layers.artworkFrame);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawImage(area.topLeft(), artworkLayer(artwork, layers, frame, ratio));
    }
    painter.fillRect(area, verticalGradient(area, base, layers.fade));
    painter.restore();

    // Drawn after the clip is lifted: the stroke is centred on the outline, and clipping would
    // remove its outer half.
    painter.setPen(QPen(toQColor(layers.edgeStroke), layers.edgeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

}  // namespace perchlight
