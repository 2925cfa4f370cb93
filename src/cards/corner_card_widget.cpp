#include "cards/corner_card_widget.h"
#include "cards/corner_menu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_paint_areas.h"
#include "cards/card_style.h"
#include "cards/literal_text.h"
#include "platform/corner_drawing.h"

namespace perchlight {

CornerCardWidget::CornerCardWidget(QColor tint, bool washesWithTint, QWidget* parent)
    : QWidget(parent), tint_(tint), washesWithTint_(washesWithTint) {
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = static_cast<int>(CornerGeometry::side(layout_.shape));
    setFixedSize(side, side);  // the subclass places its children once it is built
}

void CornerCardWidget::setCorner(PlayerCorner corner) {
    if (corner == layout_.corner) return;
    layout_.corner = corner;
    applyGeometry();
}

void CornerCardWidget::setShapeStyle(CornerShapeStyle shape) {
    if (shape == layout_.shape) return;
    layout_.shape = shape;
    applyGeometry();
}

void CornerCardWidget::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    for (CardButton* button : findChildren<CardButton*>()) button->setDark(dark);
    relayout();
    update();
}

void CornerCardWidget::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    reduceMotionChanged();
}

void CornerCardWidget::setTint(QColor tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void CornerCardWidget::applyGeometry() {
    const int side = static_cast<int>(CornerGeometry::side(layout_.shape));
    setFixedSize(side, side);
    updateGeometry();
    relayout();
    update();
}

QSize CornerCardWidget::sizeHint() const {
    const int side = static_cast<int>(CornerGeometry::side(layout_.shape));
    return {side, side};
}

void CornerCardWidget::setMenuFiller(MenuFiller filler) { menuFiller_ = std::move(filler); }

void CornerCardWidget::fillMenu(QMenu& menu) const {
    if (menuFiller_) menuFiller_(menu);
}

bool CornerCardWidget::hits(QPointF point) const {
    const double side = CornerGeometry::side(layout_.shape);
    return CornerGeometry::contains({point.x(), point.y()}, {0, 0, side, side}, layout_.corner, layout_.shape);
}

CardButton* CornerCardWidget::makeMenuButton(const QString& help) {
    auto* button = new CardButton(this);
    CardButton::Look look;
    look.symbol = CardSymbol::ellipsis;
    look.symbolSize = 13;
    button->setLook(look);
    button->setHelp(help);
    button->setDark(dark_);
    connect(button, &QAbstractButton::clicked, this, [this, button] { showMenu(globalRect(button, button->rect())); });
    return button;
}

QColor CornerCardWidget::primary(double opacity) const { return cardPrimary(dark_, opacity); }

QColor CornerCardWidget::secondary() const { return cardSecondary(dark_); }

void CornerCardWidget::showMenu(QRect anchor) {
    popupCornerMenu(newCornerMenu(this, dark_, [this](QMenu& menu) { fillMenu(menu); }), anchor);
}

void CornerCardWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!hits(event->pos())) {
        event->ignore();
        return;
    }
    showMenu(QRect(event->globalPos(), QSize()));
}

void CornerCardWidget::mousePressEvent(QMouseEvent* event) {
    // Presses outside the outline belong to whatever lies behind the corner.
    if (!hits(event->position())) {
        event->ignore();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CornerCardWidget::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // What the card draws itself shows the help text of its element.
    const auto* help = static_cast<QHelpEvent*>(event);
    for (const CardAccessibleElement* element : findChildren<CardAccessibleElement*>(Qt::FindDirectChildrenOnly)) {
        if (!element->isVisible() || element->help().isEmpty()) continue;
        if (!element->geometry().contains(help->pos()) || !hits(help->pos())) continue;
        showLiteralToolTip(help->globalPos(), element->help(), this, element->geometry());
        return true;
    }
    return QWidget::event(event);
}

void CornerCardWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintRegionOn(painter, event->rect(), event->region());
}

void CornerCardWidget::paintRegionOn(QPainter& painter, const QRect& bounds, const QRegion& region) {
    // A few small areas asked for at once (a timed update's stretches) are
    // drawn one by one: their bounding box would be most of the card. They
    // are cut on the pixels of the device the card is drawn to (scaled by
    // the corner's size and the screen's factor), so they meet exactly. An
    // area the corner's scene already cut comes a pixel or two larger, after
    // its way into the card's units and back, and is still drawn at once.
    const QTransform toDevice = painter.deviceTransform();
    const std::vector<DevicePaintArea> areas =
        devicePaintAreas(deviceRegionOf(region, toDevice), toDevice, cardTimedAreaSide, cardTimedAreaSide + 8);
    if (areas.empty()) {
        paintWithin(painter, bounds, region, nullptr);
        return;
    }
    for (const DevicePaintArea& area : areas) {
        const QRect part = area.bounds & bounds;
        paintWithin(painter, part, region & part, &area.clip);
    }
}

void CornerCardWidget::clipToOutline(QPainter& painter) const {
    const double side = CornerGeometry::side(layout_.shape);
    painter.setClipPath(CornerShape{layout_.corner, layout_.shape}.path(QRectF(0, 0, side, side)), Qt::IntersectClip);
}

bool CornerCardWidget::paintAreaAlone(QImage& image, const QRegion& region) {
    if (!paintsAreasAlone() || region.isEmpty() || image.isNull()) return false;
    const QRect area = region.boundingRect();
    for (const QObject* object : children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // An accessible element, or a button with nothing to draw, stands
        // over what the card draws itself.
        if (!child || !child->isVisible() || qobject_cast<const CardAccessibleElement*>(child)) continue;
        if (const auto* button = qobject_cast<const CardButton*>(child); button && button->drawsNothing()) continue;
        if (region.intersects(child->geometry())) return false;
    }
    // As a paint event's painter starts: the card's font, text colour and direction.
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setLayoutDirection(layoutDirection());
    painter.translate(-area.topLeft());
    paintRegionOn(painter, area, region);
    return true;
}

void CornerCardWidget::paintWithin(QPainter& painter, const QRect& area, const QRegion& region,
                                   const QPainterPath* clip) {
    const double side = CornerGeometry::side(layout_.shape);
    const QRectF square(0, 0, side, side);
    paintArea_ = area;
    paintRegion_ = region;
    painter.save();
    if (clip) painter.setClipPath(*clip, Qt::IntersectClip);

    PlayerBackground background;
    background.corner = layout_.corner;
    background.shapeStyle = layout_.shape;
    background.tint = tint_;
    background.artworkTint = washesWithTint_;
    background.dark = dark_;
    // Within an area the picture is copied as for the whole card, cut by the
    // area's clip: a copy of only the area would sample the scaled picture
    // from another start and differ from the whole by a level or two.
    const int whole = static_cast<int>(std::ceil(side));
    backdrop_.paint(painter, clip ? QRect(0, 0, whole, whole) : area, background, devicePixelRatioF());
    painter.setRenderHint(QPainter::Antialiasing);

    if (!keepsToOutline())
        painter.setClipPath(CornerShape{layout_.corner, layout_.shape}.path(square),
                            clip ? Qt::IntersectClip : Qt::ReplaceClip);
    paintContent(painter);
    painter.restore();
}

}  // namespace perchlight
