/*
 * Implements a button whose look comes from a supplied painter function and whose clickable area
 * follows hitShape_. Without a painter it draws nothing but can still be pressed.
 */
#include "media/media_card_button.h"

#include <QPainter>
#include <QPainterPath>

namespace perchlight {

MediaCardButton::MediaCardButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
}

void MediaCardButton::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

void MediaCardButton::setHelp(const QString& help) {
    if (toolTip() != help) setToolTip(help);
}

void MediaCardButton::paintEvent(QPaintEvent*) {
    if (!painter_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter_(painter, *this);
}

// QAbstractButton calls this to decide whether a mouse position counts as on the button, so the
// corners outside a circle or capsule do not press it.
bool MediaCardButton::hitButton(const QPoint& position) const {
    const QRectF area = rect();
    switch (hitShape_) {
    case HitShape::rectangle: return area.contains(position);
    case HitShape::circle: {
        QPainterPath circle;
        circle.addEllipse(area);
        return circle.contains(position);
    }
    case HitShape::capsule: {
        QPainterPath capsule;
        // Half the shorter side rounds the ends fully: 60 x 24 gets a radius of 12.
        const double radius = std::min(area.width(), area.height()) / 2;
        capsule.addRoundedRect(area, radius, radius);
        return capsule.contains(position);
    }
    }
    return false;
}

}  // namespace perchlight
