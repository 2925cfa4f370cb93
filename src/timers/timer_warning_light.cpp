#include "timers/timer_warning_light.h"

#include <QLinearGradient>
#include <QRegion>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/corner_drawing.h"
#include "timers/countdown_timer_service.h"

namespace perchlight {

namespace {

constexpr int frameIntervalMs = 34;  // under 30 frames a second
constexpr double lightSide = 34;

QColor systemOrange(double opacity) { return QColor::fromRgbF(1.0F, 0.58F, 0.0F, static_cast<float>(opacity)); }
QColor systemYellow(double opacity) { return QColor::fromRgbF(1.0F, 0.8F, 0.0F, static_cast<float>(opacity)); }

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    return roundedRect(rect, radius);
}

// The layers stand on the bottom edge of the light's own 34-point frame.
const QRectF glowRect(2, 4, 30, 30);
const QRectF domeRect(6, 6, 22, 25);
const QRectF baseRect(3, 29, 28, 5);

// How far the blurred shadow and glow reach outside the light's frame.
constexpr int backdropMargin = 8;

// The orange shadow and the glow never change, and blurring them is most of
// a frame's work: they are blurred once, in the light's own units, and the
// picture is drawn at whatever scale the light has.
const QImage& lightBackdrop() {
    static const QImage backdrop = [] {
        const int side = static_cast<int>(lightSide) + 2 * backdropMargin;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(backdropMargin, backdropMargin);
        paintSoftShadow(painter, roundedRect(domeRect, 9).united(capsule(baseRect)), systemOrange(0.3), 3, {});
        paintSoftShadow(painter, roundedRect(glowRect, 10), systemOrange(0.24), 5, {});
        return image;
    }();
    return backdrop;
}

// What the light may paint around its centre: its frame, the glow's blur and
// a pixel for smoothing.
QRect lightBounds(const WarningLightFrame& light) {
    const double reach = (lightSide / 2 + backdropMargin) * light.scale + 1;
    return QRectF(light.center.x - reach, light.center.y - reach, 2 * reach, 2 * reach).toAlignedRect();
}

// The light's own frame, centred on a point at a scale.
QTransform lightTransform(QPointF center, double scale) {
    QTransform transform;
    transform.translate(center.x(), center.y());
    transform.scale(scale, scale);
    transform.translate(-lightSide / 2, -lightSide / 2);
    return transform;
}

}  // namespace

void paintWarningLight(QPainter& painter, QPointF center, double scale, const WarningBeam& beam) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(lightTransform(center, scale), true);
    const QRectF& dome = domeRect;
    const QRectF& base = baseRect;
    const QPainterPath domePath = roundedRect(dome, 9);

    // Orange shadow of the whole light, then its glow.
    const QImage& backdrop = lightBackdrop();
    painter.drawImage(QRectF(-backdropMargin, -backdropMargin, backdrop.width(), backdrop.height()), backdrop);

    // The dome: body, turning beam, rim and highlight, clipped to its outline.
    painter.save();
    painter.setClipPath(domePath);
    QLinearGradient body(dome.topLeft(), dome.bottomLeft());
    body.setColorAt(0, QColor::fromRgbF(1.0F, 0.44F, 0.12F));
    body.setColorAt(1, QColor::fromRgbF(0.7F, 0.08F, 0.04F));
    painter.fillPath(domePath, body);
    const QRectF beamRect(dome.center().x() - 2.5 + beam.offsetX, dome.center().y() - 9, 5, 18);
    paintSoftShadow(painter, capsule(beamRect), systemYellow(0.85 * std::clamp(beam.opacity, 0.0, 1.0)), 1, {});
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35F), 0.7));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(dome.adjusted(0.35, 0.35, -0.35, -0.35), 8.65));
    painter.fillPath(capsule(QRectF(dome.center().x() - 1.5 - 6, dome.center().y() - 3.5 - 4, 3, 7)),
                     QColor::fromRgbF(1, 1, 1, 0.45F));
    painter.restore();

    QLinearGradient baseFill(base.topLeft(), base.bottomLeft());
    baseFill.setColorAt(0, QColor::fromRgbF(0.42F, 0.42F, 0.42F));
    baseFill.setColorAt(1, QColor::fromRgbF(0.14F, 0.14F, 0.14F));
    painter.fillPath(capsule(base), baseFill);
    painter.restore();
}

TimerWarningLight::TimerWarningLight(CountdownTimerService& timer, WallClock now, QWidget* parent)
    : QWidget(parent), timer_(timer), now_(std::move(now)), animation_(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Timer warning light"));
    animation_->setInterval(frameIntervalMs);
    animation_->setTimerType(Qt::PreciseTimer);
    connect(animation_, &QTimer::timeout, this, [this] {
        // Stops at the moment the countdown reaches zero, before the service's next refresh.
        const Date date = frameDate();
        if (!timer_.state().isWarning(date)) animation_->stop();
        // Only where the light was and is: a whole-panel repaint at this rate
        // would redraw the card beneath it too.
        const WarningLightFrame light = currentFrame();
        const QRect bounds = light.visible ? lightBounds(light) : QRect();
        update(QRegion(bounds).united(paintedBounds_));
        paintedBounds_ = bounds;
        // One frame past the end of the rise, so the last position is reported too.
        const bool rises = timer_.state().warningReveal(date) < 1;
        if (rises || rose_) emit rising();
        rose_ = rises;
    });
    connect(&timer_, &CountdownTimerService::stateChanged, this, &TimerWarningLight::follow);
    connect(&timer_, &CountdownTimerService::dateChanged, this, &TimerWarningLight::follow);
    follow();
}

void TimerWarningLight::setCorner(PlayerCorner corner) {
    if (corner_ == corner) return;
    corner_ = corner;
    update();
}

void TimerWarningLight::setShapeStyle(CornerShapeStyle style) {
    if (style_ == style) return;
    style_ = style;
    update();
}

void TimerWarningLight::setFrame(const QRectF& frame) {
    if (frame_ == frame) return;
    frame_ = frame;
    update();
}

QRectF TimerWarningLight::cornerFrame() const { return frame_.isEmpty() ? QRectF(rect()) : frame_; }

void TimerWarningLight::setMinimized(bool minimized) {
    if (minimized_ == minimized) return;
    minimized_ = minimized;
    update();
}

void TimerWarningLight::setPreview(bool preview) {
    preview_ = preview;
    follow();
}

void TimerWarningLight::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    follow();
}

Date TimerWarningLight::frameDate() const { return preview_ ? timer_.date() : now_(); }

bool TimerWarningLight::isShown() const { return timer_.state().isWarning(timer_.date()); }

bool TimerWarningLight::isAnimating() const { return animation_->isActive(); }

void TimerWarningLight::follow() {
    const bool shown = isShown();
    const bool animates = shown && !reduceMotion_ && !preview_ && isVisible();
    if (animates && !animation_->isActive()) animation_->start();
    if (!animates) animation_->stop();
    setAccessibleDescription(shown ? accessibilityValue() : QString());
    // While it animates, each frame repaints the light. Repainted here too,
    // at the refresh of the date, its area would go out with the card's
    // timed areas of that moment as one large area.
    if (animation_->isActive()) return;
    // Only where the light was and is: this follows every refresh of the
    // date, twice a second while the countdown runs, and nothing of the
    // light shows before its warning period.
    const WarningLightFrame light = currentFrame();
    const QRect bounds = shown && light.visible ? lightBounds(light) : QRect();
    if (!bounds.isEmpty() || !paintedBounds_.isEmpty()) update(QRegion(bounds).united(paintedBounds_));
    paintedBounds_ = bounds;
}

void TimerWarningLight::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void TimerWarningLight::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

QString TimerWarningLight::accessibilityValue() const {
    return QString::fromStdString(timerWarningAccessibilityValue(timer_.state(), timer_.date()));
}

WarningLightFrame TimerWarningLight::currentFrame() const {
    return warningLightFrame(timer_.state(), frameDate(), toRect(cornerFrame()), corner_, style_, minimized_,
                             reduceMotion_);
}

QPainterPath TimerWarningLight::solidArea() const {
    if (!isShown()) return {};
    const WarningLightFrame light = currentFrame();
    if (!light.visible) return {};
    const QPainterPath solid = roundedRect(domeRect, 9).united(capsule(baseRect));
    const QPainterPath placed = lightTransform(QPointF(light.center.x, light.center.y), light.scale).map(solid);
    return placed.subtracted(CornerShape{corner_, style_}.path(cornerFrame()));
}

void TimerWarningLight::paintEvent(QPaintEvent*) {
    paintedBounds_ = QRect();
    if (!isShown()) return;
    const WarningLightFrame light = currentFrame();
    if (!light.visible) return;

    const QRect area = lightBounds(light).intersected(rect());
    paintedBounds_ = area;
    if (area.isEmpty()) return;

    // Drawn on a layer (just around the light) from which the corner's
    // outline is then cut, so that only what has risen out of the card shows.
    const qreal ratio = devicePixelRatioF();
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        paintWarningLight(painter, QPointF(light.center.x, light.center.y), light.scale, light.beam);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(CornerShape{corner_, style_}.path(cornerFrame()), Qt::white);
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), layer);
}

}  // namespace perchlight
