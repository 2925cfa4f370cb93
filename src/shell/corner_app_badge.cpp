/*
 * Shows a tilted capsule with a card's name and fades it out once the name is cleared. `setApp`
 * keeps the requested card apart from the one still drawn, so the painting code has a text to draw
 * until the fade ends. The animation writes the opacity and asks for a repaint; `paintEvent`
 * combines that opacity with the layout for the current corner and shape.
 */
#include "shell/corner_app_badge.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "platform/corner_drawing.h"
#include "shell/corner_app_badge_layout.h"

namespace perchlight {

namespace {

QFont badgeFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(CornerAppBadgeLayout::fontSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

CornerAppBadge::CornerAppBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Without an explicit hide, showing the parent would show this child too.
    hide();
}

void CornerAppBadge::setAppearance(PlayerCorner corner, CornerShapeStyle shape, bool dark) {
    if (corner == corner_ && shape == shape_ && dark == dark_) return;
    corner_ = corner;
    shape_ = shape;
    dark_ = dark;
    update();
}

void CornerAppBadge::setApp(std::optional<CornerApp> app, bool reduceMotion) {
    // Clearing twice returns here, so a running fade is not restarted.
    if (app == app_) return;
    app_ = app;
    if (app) {
        // Inserted without a transition.
        if (fade_) fade_->stop();
        shownApp_ = app;
        opacity_ = 1;
        show();
        raise();
        update();
        return;
    }
    // Created on the first clearing and reused afterwards; as a child of this widget it is deleted
    // with it.
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        fade_->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
        connect(fade_, &QVariantAnimation::finished, this, [this] {
            // A card set again in the meantime must stay visible.
            if (app_) return;
            shownApp_.reset();
            hide();
        });
    }
    fade_->stop();
    fade_->setDuration(reduceMotion ? 150 : 250);
    fade_->setStartValue(opacity_);
    fade_->setEndValue(0.0);
    fade_->start();
}

// Empty when no card is drawn. Being centred on the origin, a capsule 60 wide and 20 high starts
// at (-30, -10), which lets `paintEvent` rotate it about its own centre.
QRectF CornerAppBadge::capsuleRect() const {
    if (!shownApp_) return {};
    const CornerAppBadgeLayout layout = cornerAppBadgeLayout(*shownApp_, corner_, shape_);
    const QFontMetricsF metrics(badgeFont());
    const double width =
        metrics.horizontalAdvance(QString::fromStdString(layout.text)) + 2 * CornerAppBadgeLayout::horizontalPadding;
    const double height = metrics.height() + 2 * CornerAppBadgeLayout::verticalPadding;
    return {-width / 2, -height / 2, width, height};
}

void CornerAppBadge::paintEvent(QPaintEvent*) {
    if (!shownApp_ || opacity_ <= 0) return;
    const CornerAppBadgeLayout layout = cornerAppBadgeLayout(*shownApp_, corner_, shape_);
    const CornerAppBadgeColors colors = cornerAppBadgeColors(dark_);
    const QRectF capsule = capsuleRect();
    QPainterPath path;
    // A radius of half the height makes the short ends semicircles.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // The square of the figure is centred in this widget.
    painter.translate((width() - layout.side) / 2 + layout.center.x, (height() - layout.side) / 2 + layout.center.y);
    // Must follow the translation: the origin is now the capsule's centre, so the tilt turns it in
    // place.
    painter.rotate(layout.rotationDegrees);
    // Painted before the fill, which then covers the part of the shadow under the capsule.
    paintSoftShadow(painter, path, toQColor(colors.shadow), CornerAppBadgeLayout::shadowRadius,
                    QPointF(0, CornerAppBadgeLayout::shadowOffsetY));
    painter.fillPath(path, toQColor(colors.fill));
    // Stroked inside the edge.
    const double inset = CornerAppBadgeLayout::borderWidth / 2;
    // A pen is centred on its path, so moving in by half its width puts the stroke's outer edge on
    // the capsule's edge: a width of 1 needs an inset of 0.5.
    const QRectF inner = capsule.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(toQColor(colors.border), CornerAppBadgeLayout::borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setPen(toQColor(colors.text));
    painter.setFont(badgeFont());
    painter.drawText(capsule, Qt::AlignCenter, QString::fromStdString(layout.text));
}

}  // namespace perchlight
