#include "cards/card_scene_item.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include "cards/card_paint_areas.h"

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
        if (!region.isEmpty()) card->render(painter, region.boundingRect().topLeft(), region);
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
        card->render(painter, part.topLeft(), part);
        painter->restore();
    }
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
