#include "cards/card_scene_item.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include "cards/card_paint_areas.h"
#include "cards/corner_card_widget.h"

namespace perchlight {

namespace {

// The view grows every area asked of it by a couple of its pixels for
// antialiasing; an area that only grew by that is still drawn at once.
constexpr int viewMargin = 8;

}  // namespace

void CardSceneItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QWidget* card = this->widget();
    QPaintEngine* engine = painter->paintEngine();
    // The region the view paints now, in the device's pixels (empty when the
    // painter draws somewhere else than a window, e.g. a picture of the scene).
    const QRegion exposed = engine ? engine->systemClip() : QRegion();
    const QTransform toDevice = painter->deviceTransform();
    if (!card || !card->isVisible() || exposed.isEmpty() || !toDevice.isInvertible())
        return QGraphicsProxyWidget::paint(painter, option, widget);
    const QRect shown = (option->exposedRect & rect()).toAlignedRect();
    if (shown.isEmpty()) return;
    const QRegion exposedOfCard = exposed & toDevice.mapRect(QRectF(shown)).toAlignedRect();
    const std::vector<DevicePaintArea> areas =
        devicePaintAreas(exposedOfCard, toDevice, cardTimedAreaSide, cardTimedAreaSide + viewMargin);
    if (areas.empty()) {
        // At once, but only what is exposed: the scene hands over the
        // bounding box of a timed update's few small stretches, and what
        // lies between them (a card's labels) need not be drawn.
        const QTransform fromDevice = toDevice.inverted();
        QRegion region;
        for (const QRect& rect : exposedOfCard) region += fromDevice.mapRect(QRectF(rect)).toAlignedRect() & shown;
        if (!region.isEmpty() && !paintAlone(*painter, *card, region))
            card->render(painter, region.boundingRect().topLeft(), region);
        return;
    }
    for (const DevicePaintArea& area : areas) {
        // Each area's pixels exactly, however the corner scales the card:
        // the areas meet without overlapping, and a pixel drawn twice with
        // the card's translucency would come out darker.
        const QRect part = area.bounds & shown;
        if (part.isEmpty()) continue;
        painter->save();
        painter->setClipPath(area.clip, Qt::IntersectClip);
        if (!paintAlone(*painter, *card, QRegion(part))) card->render(painter, part.topLeft(), part);
        painter->restore();
    }
}

bool CardSceneItem::paintAlone(QPainter& painter, QWidget& card, const QRegion& region) {
    auto* corner = qobject_cast<CornerCardWidget*>(&card);
    // At full opacity a render draws straight onto the view, not through a
    // picture; that is left to it.
    if (!corner || painter.opacity() >= 1.0) return false;
    const QRect bounds = region.boundingRect();
    // A render's picture: the region's box at the device's pixel ratio.
    const qreal ratio = painter.device()->devicePixelRatio();
    const QSize size = bounds.size() * ratio;
    // Only the small areas of a timed update; a larger one is rendered.
    if (size.isEmpty() || size.width() > 2 * cardTimedAreaSide || size.height() > 2 * cardTimedAreaSide) return false;
    const std::size_t bytes = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4;
    if (pixels_.size() < bytes) pixels_.resize(bytes);
    QImage picture(pixels_.data(), size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (!corner->paintAreaAlone(picture, region)) return false;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(bounds.topLeft(), picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return true;
}

void updateCardAreas(QWidget& card, const std::vector<QRect>& areas) {
    QGraphicsProxyWidget* item = card.graphicsProxyWidget();
    if (!item || !item->scene()) {
        QRegion region;
        for (const QRect& area : areas) region += area;
        card.update(region);
        return;
    }
    for (QGraphicsView* view : item->scene()->views()) {
        const QTransform toViewport = item->deviceTransform(view->viewportTransform());
        QRegion region;
        for (const QRect& area : areas) region += toViewport.mapRect(QRectF(area & card.rect())).toAlignedRect();
        view->viewport()->update(region);
    }
}

}  // namespace perchlight
