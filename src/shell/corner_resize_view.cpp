/*
 * Handles the mouse, keyboard and painting of the resize grip and reports the outcome through
 * three callbacks. The owner passes the state in with configure; the view never changes its own
 * expansion, but hands new values to onPreview and onCommit and waits to be configured again. A
 * press creates the gesture, moves preview it, and the release toggles or commits. Every way a
 * drag can end goes through resetGesture, which also removes the application-wide event filter
 * that is installed only while dragging.
 */
#include "shell/corner_resize_view.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include "platform/corner_drawing.h"
#include "shell/corner_resize_accessible.h"

namespace perchlight {

CornerResizeView::CornerResizeView(QWidget* parent) : QWidget(parent) {
    installCornerResizeAccessible();  // before the name is announced
    setObjectName(QStringLiteral("cornerResizeGrip"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("Corner size"));
    setFocusPolicy(Qt::NoFocus);
    // The default configuration is disabled, so this hides the grip until configure enables it.
    updateHitArea();
}

CornerResizeView::~CornerResizeView() { watchForCancellation(false); }

void CornerResizeView::configure(const Configuration& configuration) {
    const Configuration& old = configuration_;
    const bool shapeChanged = configuration.corner != old.corner || configuration.style != old.style ||
                              configuration.minimized != old.minimized || configuration.automatic != old.automatic;
    // Deferred because configure may be running inside the owner's own update, where a call to
    // onPreview would re-enter it.
    if (!configuration.enabled || shapeChanged) resetGesture(true);
    const bool changed = !(configuration == configuration_);
    const bool resized = configuration.expansion != configuration_.expansion;
    // The name old refers to configuration_ itself, so the comparisons must come before this line.
    // The accessibility event must come after it, so that a client reading the value back gets the
    // new one.
    configuration_ = configuration;
    if (resized && QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, cornerResizeAccessibleValue(width(), configuration.expansion));
        QAccessible::updateAccessibility(&change);
    }
    setFocusPolicy(configuration.enabled ? Qt::ClickFocus : Qt::NoFocus);
    const QString tip = QString::fromUtf8(cornerResizeToolTip(configuration.minimized).data());
    // Done before the early return below: a first configuration equal to the defaults counts as
    // unchanged but still needs its tip.
    if (toolTip() != tip) {
        setToolTip(tip);
        setAccessibleDescription(tip);
    }
    if (!changed) return;
    updateHitArea();
    update();
}

void CornerResizeView::updateHitArea() {
    QRegion region;
    if (configuration_.enabled && width() > 0 && height() > 0) {
        const QPainterPath hit = painterPath(cornerResizeHitShape(
            {0, 0, static_cast<double>(width()), static_cast<double>(height())}, configuration_.corner,
            configuration_.style, configuration_.minimized, configuration_.expansion));
        region = QRegion(hit.toFillPolygon().toPolygon());
    }
    // An empty mask would mean "no mask", so a grip without a hit area hides.
    if (region.isEmpty()) {
        // Hiding runs hideEvent, which resets the gesture at once. When configure disables the
        // grip or changes its shape, the gesture is already gone by then, so onPreview is not
        // called from inside the update.
        setVisible(false);
        return;
    }
    setMask(region);
    setCursor(gesture_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    setVisible(true);
}

void CornerResizeView::resizeEvent(QResizeEvent*) { updateHitArea(); }

// The mask is rounded to whole pixels, so a press is checked again against the exact figure.
bool CornerResizeView::takesPointer(QPointF point) const {
    return cornerResizeTakesPointer({point.x(), point.y()}, width(), configuration_.corner, configuration_.style,
                                    configuration_.minimized, configuration_.expansion);
}

void CornerResizeView::resetGesture(bool deferred) {
    watchForCancellation(false);
    if (!gesture_) return;
    // Cleared before the callback, so onPreview sees no drag and a nested reset returns at the
    // check above.
    gesture_.reset();
    if (deferred) {
        QPointer<CornerResizeView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->onPreview) self->onPreview(std::nullopt);
        });
    } else if (onPreview) {
        onPreview(std::nullopt);
    }
    if (configuration_.enabled) setCursor(Qt::OpenHandCursor);
}

void CornerResizeView::setStrokeOpacity(double opacity) {
    if (opacity == strokeOpacity_) return;
    strokeOpacity_ = opacity;
    update();
}

// Commits an absolute value, not the step: from 0.5 a step of 0.05 commits 0.55. The configuration
// stays as it is, so a second step taken before the next configure starts from 0.5 again. True
// means the step was accepted, even with no onCommit set.
bool CornerResizeView::adjust(double step) {
    if (!configuration_.enabled || gesture_) return false;
    if (onCommit) onCommit(steppedExpansion(configuration_.expansion, step));
    return true;
}

bool CornerResizeView::press() {
    if (!configuration_.enabled || gesture_) return false;
    if (onToggle) onToggle();
    return true;
}

void CornerResizeView::mousePressEvent(QMouseEvent* event) {
    // Right and Control clicks belong to the card's context menu beneath.
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier) || !configuration_.enabled ||
        !takesPointer(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const auto gesture = CornerResizeGesture::begin({event->position().x(), event->position().y()},
                                                    configuration_.corner, configuration_.expansion, width());
    // Too small a square starts no drag, yet the press stays accepted and does not reach the card.
    if (!gesture) return;
    gesture_ = gesture;
    if (onPreview) onPreview(gesture_->expansion);
    setCursor(Qt::ClosedHandCursor);
    // Escape goes to whichever widget has the focus, so the whole application is watched during a
    // drag.
    watchForCancellation(true);
}

void CornerResizeView::mouseMoveEvent(QMouseEvent* event) {
    if (!gesture_) {
        event->ignore();
        return;
    }
    if (gesture_->move({event->position().x(), event->position().y()}) && onPreview) onPreview(gesture_->expansion);
}

void CornerResizeView::mouseReleaseEvent(QMouseEvent* event) {
    if (!gesture_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The release point counts as a last move. If the pointer never strayed 4 or more from the
    // origin, the release toggles; otherwise it commits the expansion reached. A point that is not
    // finite does neither, but the drag still ends. Should a callback lead to a configure that
    // ends the gesture, the reset below finds none and the deferred one clears the preview.
    if (gesture_->move({event->position().x(), event->position().y()})) {
        if (gesture_->isClick()) {
            if (onToggle) onToggle();
        } else if (onCommit) {
            onCommit(gesture_->expansion);
        }
    }
    // The value is stored before the preview is cleared.
    resetGesture(false);
}

void CornerResizeView::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

void CornerResizeView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: press(); return;  // consumed either way
    // During a drag eventFilter takes Escape first; without one this just consumes the key.
    case Qt::Key_Escape: resetGesture(false); return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        if (!adjust(-cornerResizeKeyStep)) event->ignore();
        return;
    case Qt::Key_Right:
    case Qt::Key_Up:
        if (!adjust(cornerResizeKeyStep)) event->ignore();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void CornerResizeView::focusOutEvent(QFocusEvent* event) {
    // Losing the focus abandons the drag: the preview is cleared and nothing is committed.
    resetGesture(false);
    QWidget::focusOutEvent(event);
}

// Hiding the grip, or the panel that holds it, ends a drag at once.
void CornerResizeView::hideEvent(QHideEvent*) { resetGesture(false); }

void CornerResizeView::watchForCancellation(bool on) {
    if (on == watching_) return;
    watching_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool CornerResizeView::eventFilter(QObject* watched, QEvent* event) {
    if (!gesture_) return false;
    // The application filter also sees objects that are not widgets, such as native windows; they
    // pass through.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return false;  // other windows pass through
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        resetGesture(false);
        return true;  // swallowed
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        resetGesture(false);
        return false;  // still reaches the menu
    }
    return false;
}

void CornerResizeView::paintEvent(QPaintEvent*) {
    if (!configuration_.enabled) return;
    const auto stroke = cornerGripStroke(width(), configuration_.corner, configuration_.expansion);
    if (!stroke) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(strokeOpacity_);
    // The secondary label colour of the corner's scheme.
    QColor color = configuration_.dark ? QColor(235, 235, 245) : QColor(60, 60, 67);
    // The alpha is 0.6 × 0.65 = 0.39, and the painter's opacity multiplies it again: at 0.7 the
    // stroke is drawn at about 0.27.
    color.setAlphaF(static_cast<float>(0.6 * GripStroke::opacity));
    painter.setPen(QPen(color, GripStroke::lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(stroke->from.x, stroke->from.y), QPointF(stroke->to.x, stroke->to.y));
}

}  // namespace perchlight
