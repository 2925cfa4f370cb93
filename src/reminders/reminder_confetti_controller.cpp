/*
 * Shows one burst at a time in a translucent window that takes no input or focus. The view draws
 * each frame from the time since its construction, with a timer that merely asks for repaints. The
 * controller's show replaces any running burst, places the new window against the corner and
 * starts a single-shot timer. hide is the common way out for that timer, the destructor, a new
 * burst and a changed anchor.
 */
#include "reminders/reminder_confetti_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include "platform/x11_window_hints.h"

namespace perchlight {

// The start time is read by calling uptime_, so uptime_ must be initialised first, which depends
// on the order of the members in the class. The burst's clock runs from construction, not from the
// first paint.
ReminderConfettiView::ReminderConfettiView(const ReminderConfettiScene& scene, UptimeClock uptime, bool dark)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      scene_(scene),
      uptime_(std::move(uptime)),
      startedAt_(uptime_()),
      dark_(dark),
      frames_(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(title));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const Rect shown = reminderConfettiShownCanvas(scene_);
    // Shifts the painter so drawing can keep to canvas coordinates: for a left corner the shown
    // part starts at x = 16, and the origin moves to -16.
    canvasOrigin_ = QPoint(-static_cast<int>(shown.x), -static_cast<int>(shown.y));
    setFixedSize(static_cast<int>(shown.width), static_cast<int>(shown.height));
    // Integer division gives 16 ms. Motion follows the clock rather than the ticks, so a late tick
    // skips part of the movement without slowing the burst.
    frames_->setInterval(1000 / 60);
    connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool ReminderConfettiView::isAnimating() const { return frames_->isActive(); }

// Repaints are requested just while the window is shown; hideEvent stops the timer again.
void ReminderConfettiView::showEvent(QShowEvent* event) {
    frames_->start();
    QWidget::showEvent(event);
}

void ReminderConfettiView::hideEvent(QHideEvent* event) {
    frames_->stop();
    QWidget::hideEvent(event);
}

void ReminderConfettiView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the pixels with transparent ones. The usual blending would leave what
    // is there untouched, as a transparent fill adds nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.translate(canvasOrigin_);
    const double time = elapsed();
    for (int i = 0; i < reminderConfettiPieceCount; ++i) {
        const auto frame = reminderConfettiPieceFrame(i, time, scene_);
        if (!frame) continue;
        const ReminderConfettiPiece& piece = reminderConfettiPieces()[static_cast<std::size_t>(i)];
        const ConfettiColor color = reminderConfettiColor(frame->colorIndex, dark_);
        // Centred on the origin, so the piece turns and narrows about its own middle.
        const QRectF shape(-piece.width / 2, -piece.height / 2, piece.width, piece.height);
        QPainterPath outline;
        if (frame->isEllipse) {
            outline.addEllipse(shape);
        } else {
            outline.addRoundedRect(shape, 0.8, 0.8);
        }
        // The painter applies the last call to the shape first: it is narrowed along its own
        // width, then turned, then moved into place. Scaling ahead of the rotation would skew the
        // piece.
        const auto place = [&] {
            painter.translate(frame->position.x, frame->position.y);
            painter.rotate(frame->rotationDegrees);
            painter.scale(frame->scaleX, 1);
        };
        // The outer save keeps one piece's opacity and transform from reaching the next; the inner
        // one undoes the shadow's placement before the piece itself is placed.
        painter.save();
        painter.setOpacity(frame->opacity);
        // A faint shadow half a point down the canvas (not the piece's turned
        // frame), blurred over 0.6 points: the shape a little fainter than
        // the shadow's 12 %, and its edge spread 0.6 points either side,
        // fainter still.
        painter.save();
        painter.translate(0, 0.5);
        place();
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.06), 1.2));
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.09));
        painter.drawPath(outline);
        painter.restore();
        place();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(color.red, color.green, color.blue));
        painter.drawPath(outline);
        painter.restore();
    }
}

ReminderConfettiController::ReminderConfettiController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), dismissal_(new QTimer(this)) {
    // These two get defaults so that show can call them directly. reduceMotion and dark may stay
    // empty, and then count as false.
    if (!environment_.uptime) environment_.uptime = systemUptimeClock();
    if (!environment_.translucencyShows) environment_.translucencyShows = compositingManagerRunning;
    dismissal_->setSingleShot(true);
    dismissal_->setInterval(static_cast<int>(reminderConfettiDuration * 1000));
    connect(dismissal_, &QTimer::timeout, this, &ReminderConfettiController::hide);
}

// The burst's window has no parent widget, so it would not be deleted along with this object.
ReminderConfettiController::~ReminderConfettiController() { hide(); }

std::optional<int> ReminderConfettiController::remainingMilliseconds() const {
    if (!dismissal_->isActive()) return std::nullopt;
    return dismissal_->remainingTime();
}

// The running burst ends first, even when the checks below then refuse a new one.
void ReminderConfettiController::show(const ReminderConfettiAnchor& anchor, QWidget* parent) {
    hide();
    if (!parent || !parent->isVisible() || !environment_.translucencyShows()) return;
    anchor_ = anchor;
    ReminderConfettiScene scene;
    scene.corner = anchor.corner;
    scene.shape = anchor.shape;
    scene.expansion = anchor.expansion;
    scene.reduceMotion = environment_.reduceMotion && environment_.reduceMotion();
    auto* panel = new ReminderConfettiView(scene, environment_.uptime, environment_.dark && environment_.dark());
    // It shares the corner's bottom edge and its outer side edge, so it
    // never reaches past the screen edges the corner sits flush on.
    const int x = anchor.corner == PlayerCorner::right ? anchor.frame.x() + anchor.frame.width() - panel->width()
                                                       : anchor.frame.x();
    // Lines up the bottom edges: a corner at y 880 with height 200 and a window 404 high give 676.
    const int y = anchor.frame.y() + anchor.frame.height() - panel->height();
    panel->move(x, y);
    panel->winId();  // the native window, for its hints before it maps
    // windowHandle is null until the native window exists, hence the winId call before it.
    if (QWindow* window = panel->windowHandle()) {
        window->setTransientParent(parent->windowHandle());
        makeStickyOnAllDesktops(window);
        keepOutOfTaskbarAndPager(window);
    }
    panel_ = panel;
    panel->show();
    // Shown without the focus, like the corner: KWin would flag it.
    if (QWindow* window = panel->windowHandle()) declineAttentionRequest(window);
    dismissal_->start();
}

// Can be called with nothing showing. The pointer is cleared before the window is hidden, so code
// that runs during the hide finds no burst; deletion waits for the event loop.
void ReminderConfettiController::hide() {
    dismissal_->stop();
    if (ReminderConfettiView* panel = panel_) {
        panel_ = nullptr;
        panel->hide();
        panel->deleteLater();
    }
    anchor_.reset();
}

// An unchanged anchor leaves the burst running. A moved, resized or vanished one ends it, and a
// new anchor does not start a burst by itself.
void ReminderConfettiController::update(const std::optional<ReminderConfettiAnchor>& anchor) {
    if (!anchor_ && !anchor) return;
    if (anchor_ && anchor && *anchor_ == *anchor) return;
    hide();
}

}  // namespace perchlight
