/*
 * Measures and paints a flat button from its Look, without the platform style. naturalWidth() and
 * paintEvent() use the same width factors, fonts and spacing, so a change to one must be made in
 * the other or the content drifts off centre. Setters and hover events record state and request a
 * repaint, and the drawing itself happens later in paintEvent().
 */
#include "timers/card_button.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "timers/card_style.h"

namespace perchlight {

CardButton::CardButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void CardButton::setLook(const Look& look) {
    look_ = look;
    // The new look may need another width, and this makes the layout ask sizeHint() again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

void CardButton::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void CardButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

double CardButton::naturalWidth() const {
    double width = 0;
    int parts = 0;
    if (look_.symbol) {
        width += look_.symbolSize * 1.2;
        ++parts;
    }
    if (!text().isEmpty()) {
        width += QFontMetricsF(cardFont(look_.titleSize, look_.titleBold ? QFont::DemiBold : QFont::Normal))
                     .horizontalAdvance(text());
        ++parts;
    }
    if (look_.trailingSymbol) {
        width += look_.trailingSymbolSize * 1.1;
        ++parts;
    }
    // Gaps lie between parts, so one part has none, and the test keeps an empty button from
    // getting a negative gap. A symbol of 11 and a trailing symbol of 7 with spacing 5 need 13.2 +
    // 7.7 + 5 = 25.9, which sizeHint() rounds up to 26.
    if (parts > 1) width += look_.spacing * (parts - 1);
    return width + 2 * look_.horizontalPadding;
}

QSize CardButton::sizeHint() const { return {static_cast<int>(std::ceil(naturalWidth())), 24}; }

void CardButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CardButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The opacity covers everything drawn below, background included. Disabled is tested first, so
    // it wins over pressed.
    if (!isEnabled()) painter.setOpacity(0.35);
    else if (isDown()) painter.setOpacity(0.6);

    double backgroundOpacity = look_.backgroundOpacity;
    // Hovering strengthens the background by multiplying, so 0.1 becomes 0.18 while a background
    // opacity of 0 stays invisible.
    if (hovered_ && isEnabled()) backgroundOpacity *= 1.8;
    if (look_.background != Background::none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardPrimary(dark_, backgroundOpacity));
        if (look_.background == Background::capsule) {
            const double radius = bounds.height() / 2;
            painter.drawRoundedRect(bounds, radius, radius);
        } else {
            // The shorter side sets the diameter, so a 40 by 24 button gets a circle of 24 in its
            // middle rather than an oval.
            const double diameter = std::min(bounds.width(), bounds.height());
            painter.drawEllipse(QRectF(bounds.center().x() - diameter / 2, bounds.center().y() - diameter / 2,
                                       diameter, diameter));
        }
    }

    const QColor ink = cardPrimary(dark_, look_.contentOpacity);
    // Leaves out the padding so that the content itself is centred, even when the layout made the
    // button wider than it asked for.
    const double content = naturalWidth() - 2 * look_.horizontalPadding;
    double x = bounds.center().x() - content / 2;
    const double y = bounds.center().y();
    if (look_.symbol) {
        const double width = look_.symbolSize * 1.2;
        paintCardSymbol(painter, *look_.symbol, {x + width / 2 + look_.symbolOffsetX, y}, look_.symbolSize, ink,
                        look_.symbolBold);
        x += width + look_.spacing;
    }
    if (!text().isEmpty()) {
        const QFont font = cardFont(look_.titleSize, look_.titleBold ? QFont::DemiBold : QFont::Normal);
        const double width = QFontMetricsF(font).horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(ink);
        // The extra pixel of width gives the measured text some slack against clipping at its
        // right edge.
        painter.drawText(QRectF(x, bounds.top(), width + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        x += width + look_.spacing;
    }
    if (look_.trailingSymbol) {
        const double width = look_.trailingSymbolSize * 1.1;
        paintCardSymbol(painter, *look_.trailingSymbol, {x + width / 2, y + 0.5}, look_.trailingSymbolSize, ink,
                        true);
    }
}

}  // namespace perchlight
