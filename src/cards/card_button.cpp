/*
 * Measures, draws and hit-tests a button whose appearance is either a look or a painter callback.
 * A set painter takes over drawing completely, so the hover, pressed and disabled effects of the
 * look do not apply to it. The size hint and the centring of the content both rest on the same
 * natural width, so measuring and drawing must use the same factors.
 */
#include "cards/card_button.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "cards/card_style.h"
#include "cards/literal_text.h"

namespace perchlight {

namespace {

QFont titleFont(const CardButton::Look& look) {
    return cardFont(look.titleSize, look.titleBold ? QFont::DemiBold : QFont::Normal);
}

}  // namespace

CardButton::CardButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void CardButton::setLook(const Look& look) {
    look_ = look;
    // The size hint depends on the look, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void CardButton::setPainter(Painter painter) {
    painter_ = std::move(painter);
    // A new painter ends the hit area state, which is why `makeHitArea` sets the flag after
    // calling this.
    hitArea_ = false;
    update();
}

void CardButton::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void CardButton::setHelp(const QString& help) {
    // Help often names outside things (an agent, a meeting, a player).
    setLiteralToolTip(this, help);
    if (accessibleName() != help) setAccessibleName(help);
}

// Counts the parts present so that spacing falls just between them. With the default sizes, a
// symbol (13.2) and a trailing symbol (7.7) without a title give 13.2 + 7.7 + 5 = 25.9, which the
// size hint rounds up to 26.
double CardButton::naturalWidth() const {
    double width = 0;
    int parts = 0;
    if (look_.symbol) {
        width += look_.symbolSize * 1.2;
        ++parts;
    }
    if (!text().isEmpty()) {
        width += QFontMetricsF(titleFont(look_)).horizontalAdvance(text());
        ++parts;
    }
    if (look_.trailingSymbol) {
        width += look_.trailingSymbolSize * 1.1;
        ++parts;
    }
    if (parts > 1) width += look_.spacing * (parts - 1);
    return width + 2 * look_.horizontalPadding;
}

QSize CardButton::sizeHint() const { return {static_cast<int>(std::ceil(naturalWidth())), 24}; }

bool CardButton::hitButton(const QPoint& position) const {
    const QRectF area = rect();
    switch (hitShape_) {
    case HitShape::rectangle: return area.contains(position);
    case HitShape::circle: {
        QPainterPath circle;
        // The ellipse fills the widget's rectangle, so it is a true circle when the button is
        // square.
        circle.addEllipse(area);
        return circle.contains(position);
    }
    case HitShape::capsule: {
        QPainterPath capsule;
        // Half the shorter side gives fully round ends whichever way the button is stretched.
        const double radius = std::min(area.width(), area.height()) / 2;
        capsule.addRoundedRect(area, radius, radius);
        return capsule.contains(position);
    }
    }
    return false;
}

void CardButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // Hover changes nothing but the look's background, so a button with a painter is not redrawn.
    if (!painter_) update();
    QAbstractButton::enterEvent(event);
}

void CardButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    if (!painter_) update();
    QAbstractButton::leaveEvent(event);
}

void CardButton::makeHitArea() {
    // An empty painter is still a set one, so painting skips the look and hovering causes no
    // redraw.
    setPainter([](QPainter&, const CardButton&) {});
    hitArea_ = true;
}

bool CardButton::drawsNothing() const {
    if (hitArea_) return true;
    return !painter_ && !look_.symbol && !look_.trailingSymbol && text().isEmpty() &&
           look_.background == Background::none;
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (painter_) {
        painter_(painter, *this);
        return;
    }
    paintLook(painter);
}

void CardButton::paintLook(QPainter& painter) {
    const QRectF bounds = rect();
    // Fades background and content together; disabled takes precedence over pressed.
    if (!isEnabled()) painter.setOpacity(0.35);
    else if (isDown()) painter.setOpacity(0.6);

    double backgroundOpacity = look_.backgroundOpacity;
    // Hovering strengthens the background: an opacity of 0.1 becomes 0.18. With an opacity of 0 it
    // stays invisible.
    if (hovered_ && isEnabled()) backgroundOpacity *= 1.8;
    if (look_.background != Background::none) {
        painter.setPen(Qt::NoPen);
        QColor fill = cardPrimary(dark_, backgroundOpacity);
        if (look_.backgroundColor) {
            fill = *look_.backgroundColor;
            // The colour's own alpha is multiplied in, and the cap matters on hover: 0.8 × 1.8
            // would be 1.44, beyond what an alpha can hold.
            fill.setAlphaF(static_cast<float>(std::min(1.0, fill.alphaF() * backgroundOpacity)));
        }
        painter.setBrush(fill);
        if (look_.background == Background::capsule) {
            const double radius = bounds.height() / 2;
            painter.drawRoundedRect(bounds, radius, radius);
        } else if (look_.background == Background::roundedRectangle) {
            painter.drawRoundedRect(bounds, look_.cornerRadius, look_.cornerRadius);
        } else {
            // The shorter side sets the diameter, so the circle stays round and centred in a wider
            // button.
            const double diameter = std::min(bounds.width(), bounds.height());
            painter.drawEllipse(
                QRectF(bounds.center().x() - diameter / 2, bounds.center().y() - diameter / 2, diameter, diameter));
        }
    }

    const QColor ink = look_.contentColor ? *look_.contentColor : cardPrimary(dark_, look_.contentOpacity);
    // The padding is taken off again because the content is centred by its bare width; `x` then
    // walks from its left end to the right.
    const double content = naturalWidth() - 2 * look_.horizontalPadding;
    double x = bounds.center().x() - content / 2;
    const double y = bounds.center().y();
    if (look_.symbol) {
        const double width = look_.symbolSize * 1.2;
        // The offset moves the drawn symbol alone; `x` advances as if it were not there, so the
        // title keeps its place.
        paintCardSymbol(painter, *look_.symbol, {x + width / 2 + look_.symbolOffsetX, y}, look_.symbolSize, ink,
                        look_.symbolWeight);
        x += width + look_.spacing;
    }
    if (!text().isEmpty()) {
        const QFont font = titleFont(look_);
        const double width = QFontMetricsF(font).horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(ink);
        // The extra point of width leaves room for rounding in the text measurement.
        painter.drawText(QRectF(x, bounds.top(), width + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        x += width + look_.spacing;
    }
    if (look_.trailingSymbol) {
        const double width = look_.trailingSymbolSize * 1.1;
        paintCardSymbol(painter, *look_.trailingSymbol, {x + width / 2, y + 0.5}, look_.trailingSymbolSize, ink,
                        boldSymbolWeight);
    }
}

}  // namespace perchlight
