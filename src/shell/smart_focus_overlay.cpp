/*
 * Draws the progress bar of a Smart Focus preview and lets the mouse through to what lies below.
 * The setters ignore an unchanged value; a new one leads to a repaint, a timer update or both. The
 * bar is computed from the uptime clock at each paint, not counted in ticks, so a late or skipped
 * tick leaves no lasting error.
 */
#include "shell/smart_focus_overlay.h"

#include <QPainter>
#include <QTimer>

#include "cards/card_style.h"
#include "settings/settings_kit.h"
#include "smartfocus/smart_focus_overlay_layout.h"

namespace perchlight {

namespace {

// Desktops here offer no reduce-transparency switch.
constexpr bool reduceTransparency = false;

QRectF toQt(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Half the height as radius makes the ends fully round: a bar 4 high gets radius 2. A fill without
// width is skipped.
void drawCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.width() <= 0) return;
    painter.setBrush(color);
    const double radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

SmartFocusOverlay::SmartFocusOverlay(std::function<double()> uptime, QWidget* parent)
    : QWidget(parent), uptime_(std::move(uptime)), ticks_(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    ticks_->setTimerType(Qt::PreciseTimer);
    ticks_->setInterval(tickInterval());
    connect(ticks_, &QTimer::timeout, this, &SmartFocusOverlay::updateBar);
    updateTexts();
}

void SmartFocusOverlay::setPresentation(const std::optional<SmartFocusPresentation>& presentation) {
    if (presentation_ == presentation) return;
    presentation_ = presentation;
    updateTexts();
    updateTicking();
    update();
}

void SmartFocusOverlay::setCorner(PlayerCorner corner) {
    if (corner_ == corner) return;
    corner_ = corner;
    update();
}

void SmartFocusOverlay::setMinimized(bool minimized) {
    if (minimized_ == minimized) return;
    minimized_ = minimized;
    updateTicking();
    update();
}

void SmartFocusOverlay::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    // Setting the interval of a running QTimer changes its rate without a stop and start, so a
    // preview in progress keeps ticking.
    ticks_->setInterval(tickInterval());
}

void SmartFocusOverlay::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void SmartFocusOverlay::setFrame(const QRectF& frame) {
    if (frame_ == frame) return;
    frame_ = frame;
    update();
}

bool SmartFocusOverlay::isTicking() const { return ticks_->isActive(); }

int SmartFocusOverlay::tickInterval() const { return smartFocusOverlayInterval(reduceMotion_); }

void SmartFocusOverlay::updateTicking() {
    // A paused bar stands still: nothing to redraw until the preview resumes.
    const bool runs = isDrawing() && !presentation_->isPaused();
    // start() on a running QTimer begins its interval anew, so repeated updates would keep putting
    // off the next tick; hence the isActive() test.
    if (runs && !ticks_->isActive()) ticks_->start();
    else if (!runs) ticks_->stop();
}

// A tick moves only the fill: repaint the bar's strip, not the whole panel.
void SmartFocusOverlay::updateBar() {
    if (!isDrawing()) return;
    const QRectF frame = barFrame();
    const SmartFocusBar bar = smartFocusBar({frame.width(), frame.height()}, *presentation_, uptime_(), corner_);
    // The bar's geometry is relative to the frame, so it is moved into widget coordinates, rounded
    // outward and widened by one pixel for the antialiased edges. A track from 10.4 to 30.6 across
    // becomes 10 to 31, then 9 to 32.
    update(toQt(bar.track).translated(frame.topLeft()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// While the frame is empty, the whole widget stands in for it.
QRectF SmartFocusOverlay::barFrame() const { return frame_.isEmpty() ? QRectF(rect()) : frame_; }

void SmartFocusOverlay::updateTexts() {
    if (!presentation_) {
        setAccessibleName({});
        setAccessibleDescription({});
        return;
    }
    setAccessibleName(QString::fromStdString(smartFocusOverlayLabel(*presentation_)));
    setAccessibleDescription(QString::fromStdString(smartFocusOverlayValue(*presentation_)));
}

void SmartFocusOverlay::paintEvent(QPaintEvent*) {
    if (!isDrawing()) return;
    const QRectF frame = barFrame();
    const SmartFocusBar bar = smartFocusBar({frame.width(), frame.height()}, *presentation_, uptime_(), corner_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(smartFocusOverlayOpacity(reduceTransparency));
    // From here the bar's frame-relative coordinates can be used as they are. The track is drawn
    // first because the fill is painted over it.
    painter.translate(frame.topLeft());
    drawCapsule(painter, toQt(bar.track), cardPrimary(dark_, SmartFocusBar::trackOpacity));
    drawCapsule(painter, toQt(bar.fill), kitColor(SettingsColor::accent));
}

}  // namespace perchlight
