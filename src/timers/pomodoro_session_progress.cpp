#include "timers/pomodoro_session_progress.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "cards/card_style.h"
#include "platform/corner_drawing.h"
#include "platform/progress_stretch.h"
#include "timers/overlay_area.h"
#include "timers/pomodoro_texts.h"
#include "timers/timer_colors.h"

namespace perchlight {

namespace {

constexpr double segmentOutset = 7.0710678118654752;  // 5 √2: just outside the card's outline
constexpr double segmentWidth = 1.6;

QPen segmentPen(const QColor& color) {
    QPen pen(color, segmentWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

}  // namespace

PomodoroSessionProgress::PomodoroSessionProgress(WallClock now, QWidget* parent)
    : QWidget(parent), now_(std::move(now)), redraw_(new QTimer(this)), shownDate_(now_()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Pomodoro cycle progress"));
    redraw_->setSingleShot(true);
    // Not a coarse timer: those are moved onto shared boundaries to wake
    // together, and this redraw must not go out in the same pass as another
    // card's timed update (see scheduleRedraw).
    redraw_->setTimerType(Qt::PreciseTimer);
    connect(redraw_, &QTimer::timeout, this, &PomodoroSessionProgress::redraw);
}

void PomodoroSessionProgress::setState(const PomodoroState& state) {
    state_ = state;
    shownDate_ = now_();
    if (isVisible()) scheduleRedraw();  // a new phase moves the seconds' edges
    setAccessibleDescription(accessibilityValue());
    update();
}

void PomodoroSessionProgress::setCorner(PlayerCorner corner) {
    if (corner_ == corner) return;
    corner_ = corner;
    update();
}

void PomodoroSessionProgress::setFrame(const QRectF& frame) {
    if (frame_ == frame) return;
    frame_ = frame;
    update();
}

void PomodoroSessionProgress::setShapeStyle(CornerShapeStyle style) {
    if (style_ == style) return;
    style_ = style;
    update();
}

void PomodoroSessionProgress::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void PomodoroSessionProgress::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QRectF PomodoroSessionProgress::cornerFrame() const { return frame_.isEmpty() ? QRectF(rect()) : frame_; }

QPainterPath PomodoroSessionProgress::solidArea() const {
    QPainterPath area;
    if (opacity_ <= 0) return area;
    const QRectF frame = cornerFrame();
    const CornerProgressEdge edge{corner_, style_, segmentOutset};
    for (const PomodoroSegment& segment : pomodoroSegments(state_, now_())) {
        const double filled =
            std::max(segment.fillEnd.value_or(segment.start), segment.breakEnd.value_or(segment.start));
        if (filled > segment.start) area.addPath(strokedArea(edge.path(frame, segment.start, filled), segmentWidth));
    }
    return area;
}

int PomodoroSessionProgress::redrawInterval() const { return pomodoroRedrawSeconds(state_) * 1000; }

void PomodoroSessionProgress::scheduleRedraw() {
    int delay = redrawInterval();
    if (state_.isRunning()) {
        // Half a second away from the moments the time left passes a whole
        // second, when the Pomodoro card redraws its label. Both are items
        // of the corner's scene: updates of the two in one pass would be
        // drawn as one paint spanning both areas, tall enough for the
        // raster engine to wake its thread pool.
        const double remaining = state_.remaining(now_());
        const double untilSecond = remaining - std::floor(remaining);
        delay = static_cast<int>(std::lround(std::fmod(untilSecond + 0.5, 1.0) * 1000)) + 15;
    }
    redraw_->start(delay);
}

int PomodoroSessionProgress::millisecondsToRedraw() const { return redraw_->remainingTime(); }

void PomodoroSessionProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shownDate_ = now_();
    scheduleRedraw();
}

// While a phase runs only one segment's end moves, a fraction of a pixel a
// second: the timed redraw repaints that stretch of the edge alone. The
// whole overlay, drawn through the scene's offscreen picture at the card's
// opacity, is enough rows for the raster engine to wake its thread pool.
void PomodoroSessionProgress::redraw() {
    if (isVisible()) scheduleRedraw();
    setAccessibleDescription(accessibilityValue());
    const std::vector<PomodoroSegment> before = pomodoroSegments(state_, shownDate_);
    shownDate_ = now_();
    const std::vector<PomodoroSegment> after = pomodoroSegments(state_, shownDate_);
    if (before.size() != after.size()) {
        update();
        return;
    }
    const QRectF frame = cornerFrame();
    const CornerProgressEdge edge{corner_, style_, segmentOutset};
    const double reach = segmentWidth / 2 + 3;  // the round caps and antialiasing
    const auto moved = [&](double start, std::optional<double> from, std::optional<double> to) {
        if (from == to) return;
        update(progressStretchArea(edge, frame, from.value_or(start), to.value_or(start), reach));
    };
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i].start != after[i].start || before[i].end != after[i].end) {
            update();
            return;
        }
        moved(after[i].start, before[i].fillEnd, after[i].fillEnd);
        moved(after[i].start, before[i].breakEnd, after[i].breakEnd);
    }
}

void PomodoroSessionProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    redraw_->stop();
}

QString PomodoroSessionProgress::accessibilityValue() const {
    return QString::fromStdString(pomodoroSegmentsAccessibilityValue(state_, now_()));
}

void PomodoroSessionProgress::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pomodoroSegmentsOpacity(state_) * opacity_);
    const QRectF frame = cornerFrame();
    const CornerProgressEdge edge{corner_, style_, segmentOutset};

    const QColor track = cardPrimary(dark_, 0.12);
    QColor fill = pomodoroTint();
    fill.setAlphaF(0.85F);
    // A timed redraw's few pixels are stroked in small tiles: even clipped to
    // them, an antialiased stroke can be enough spans to wake the pool.
    const QRect area = event->rect();
    const auto stroke = [&](double from, double through, const QColor& color) {
        strokeInTiles(painter, edge.path(frame, from, through), segmentPen(color), area);
    };
    for (const PomodoroSegment& segment : pomodoroSegments(state_, shownDate_)) {
        stroke(segment.start, segment.end, track);
        if (segment.fillEnd) stroke(segment.start, *segment.fillEnd, fill);
        if (segment.breakEnd) stroke(segment.start, *segment.breakEnd, pomodoroTint());
    }
}

}  // namespace perchlight
