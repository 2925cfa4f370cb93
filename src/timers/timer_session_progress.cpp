#include "timers/timer_session_progress.h"

#include <algorithm>
#include <numbers>

#include <QPaintEvent>
#include <QPainter>

#include "cards/card_style.h"
#include "platform/corner_drawing.h"
#include "timers/countdown_timer_service.h"
#include "timers/overlay_area.h"
#include "timers/timer_colors.h"
#include "timers/timer_overlay_layout.h"

namespace perchlight {

namespace {

QPen linePen(const QColor& color) {
    QPen pen(color, TimerProgressLine::lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// The filled part of the line as a polyline through points of the edge at
// fixed steps from its start (0.02 radians of the rounded edge), and its
// end. As it grows only its last stretch changes: a path from the start to
// the end alone would shift a little along its whole length at each step (a
// straight stroke's rounded slope, an arc's evenly spread points), and a
// repaint of just the moved stretch would leave those pixels behind.
QPainterPath filledLine(const CornerProgressEdge& edge, const QRectF& frame, double fraction) {
    QPainterPath path;
    const auto add = [&](double at) {
        const auto point = CornerGeometry::progressPoint(at, toRect(frame), edge.corner, edge.style, edge.outset);
        if (!point) return;
        if (path.elementCount() == 0) {
            path.moveTo(point->x, point->y);
        } else {
            path.lineTo(point->x, point->y);
        }
    };
    constexpr double step = 0.02 / (std::numbers::pi / 2);
    for (int i = 0; i * step < fraction; ++i) add(i * step);
    add(std::min(fraction, 1.0));
    return path;
}

}  // namespace

TimerSessionProgress::TimerSessionProgress(CountdownTimerService& timer, QWidget* parent)
    : QWidget(parent), timer_(timer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Timer progress"));
    connect(&timer_, &CountdownTimerService::stateChanged, this, [this] {
        setAccessibleDescription(accessibilityValue());
        shownFraction_ = timerProgressLine(timer_.state(), timer_.date(), alongsidePomodoro_).fraction;
        update();
    });
    connect(&timer_, &CountdownTimerService::dateChanged, this, &TimerSessionProgress::dateMoved);
    setAccessibleDescription(accessibilityValue());
    shownFraction_ = timerProgressLine(timer_.state(), timer_.date(), alongsidePomodoro_).fraction;
}

void TimerSessionProgress::dateMoved() {
    setAccessibleDescription(accessibilityValue());
    // While the countdown runs only the filled end moves: just the stretch
    // between its two places is repainted. The whole edge twice a second
    // would repaint the card beneath it too, and wake the raster engine's
    // thread pool.
    const TimerProgressLine line = timerProgressLine(timer_.state(), timer_.date(), alongsidePomodoro_);
    if (line.fraction == shownFraction_) return;
    const CornerProgressEdge edge{corner_, style_, line.outset};
    const double from = std::min(shownFraction_, line.fraction);
    const double through = std::max(shownFraction_, line.fraction);
    shownFraction_ = line.fraction;
    const double margin = TimerProgressLine::lineWidth + 2;  // the round cap and its antialiased rim
    update(edge.path(cornerFrame(), from, through)
               .boundingRect()
               .adjusted(-margin, -margin, margin, margin)
               .toAlignedRect());
    if (isVisible()) emit solidAreaChanged();
}

void TimerSessionProgress::setCorner(PlayerCorner corner) {
    if (corner_ == corner) return;
    corner_ = corner;
    update();
}

void TimerSessionProgress::setFrame(const QRectF& frame) {
    if (frame_ == frame) return;
    frame_ = frame;
    update();
}

void TimerSessionProgress::setShapeStyle(CornerShapeStyle style) {
    if (style_ == style) return;
    style_ = style;
    update();
}

void TimerSessionProgress::setAlongsidePomodoro(bool alongside) {
    if (alongsidePomodoro_ == alongside) return;
    alongsidePomodoro_ = alongside;
    update();
}

QString TimerSessionProgress::accessibilityValue() const {
    return QString::fromStdString(timerProgressAccessibilityValue(timer_.state(), timer_.date()));
}

QRectF TimerSessionProgress::cornerFrame() const { return frame_.isEmpty() ? QRectF(rect()) : frame_; }

QPainterPath TimerSessionProgress::solidArea() const {
    const TimerProgressLine line = timerProgressLine(timer_.state(), timer_.date(), alongsidePomodoro_);
    if (line.fraction <= 0) return {};
    const CornerProgressEdge edge{corner_, style_, line.outset};
    return strokedArea(edge.path(cornerFrame(), 0, line.fraction), TimerProgressLine::lineWidth);
}

void TimerSessionProgress::paintEvent(QPaintEvent* event) {
    const TimerProgressLine line = timerProgressLine(timer_.state(), timer_.date(), alongsidePomodoro_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(line.opacity);
    const QRectF frame = cornerFrame();
    const CornerProgressEdge edge{corner_, style_, line.outset};
    QColor track = timerSystemRed();
    track.setAlphaF(0.18F);
    // In small tiles where the paint is small (a timed stretch, an area of
    // the card beneath): even a short stretch of an antialiased stroke can be
    // enough spans for the raster engine's thread pool.
    strokeInTiles(painter, edge.path(frame), linePen(track), event->rect());
    if (line.fraction > 0)
        strokeInTiles(painter, filledLine(edge, frame, line.fraction), linePen(QColor::fromRgbF(1.0F, 0.24F, 0.17F)),
                      event->rect());
}

}  // namespace perchlight
