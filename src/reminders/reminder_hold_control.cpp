/*
 * Turns a mouse press or Space into a timed hold that completes a reminder. beginHold() starts the
 * clock, the event filter and the timer; holdTick() then advances the hold until it completes, and
 * every interruption goes through cancelHold(), which undoes all three. The input that began the
 * hold stays set until then, even after completion, so one long press cannot start a second hold.
 */
#include "reminders/reminder_hold_control.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "cards/card_accessibility.h"
#include "cards/card_keyboard.h"

namespace perchlight {

ReminderHoldControl::ReminderHoldControl(UptimeClock uptime, QWidget* parent)
    : QWidget(parent), uptime_(std::move(uptime)), timer_(new QTimer(this)) {
    // A press through assistive technology only gives the control the
    // keyboard; the user then holds Space, as the help text says.
    CardAccessibleTraits traits;
    traits.role = QAccessible::Button;
    traits.value = [this] { return accessibleValue(); };
    traits.actions = {{QAccessibleActionInterface::pressAction(), [this] { takeKeyboard(); }}};
    setCardAccessibleTraits(this, std::move(traits));
    viewport_.height = 78;
    timer_->setInterval(tickMilliseconds);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ReminderHoldControl::holdTick);
    // The control starts inert and accepts no hold until apply() enables it.
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    setAccessibleDescription(QStringLiteral("Completion unavailable"));
    setToolTip(QStringLiteral("Completion unavailable"));
}

ReminderHoldControl::~ReminderHoldControl() {
    if (watching_) qApp->removeEventFilter(this);
}

bool ReminderHoldControl::isTicking() const { return timer_->isActive(); }

void ReminderHoldControl::apply(const ReminderItem& item, const ReminderViewport& viewport, PlayerCorner corner,
                                bool enabled, const QString& refusal) {
    // The comparison has to come before the assignments below, which would make both sides equal.
    // Applying the same values again while enabled leaves a running hold alone, so a row may
    // refresh during one.
    if (item_ != item || !(viewport_ == viewport) || corner_ != corner || !enabled) cancelHold();
    item_ = item;
    viewport_ = viewport;
    corner_ = corner;
    enabled_ = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(QStringLiteral("Hold to complete ") + QString::fromStdString(item.title));
    // Disabled, assistive technology reads it as such and hears no promise of completion.
    setEnabled(enabled);
    const QString refused = refusal.isEmpty() ? QStringLiteral("Completion unavailable") : refusal;
    setAccessibleDescription(enabled ? QString::fromUtf8(helpText) : refused);
    setToolTip(enabled ? QStringLiteral("Hold for 2 seconds to complete; release to cancel") : refused);
}

QString ReminderHoldControl::accessibleValue() const {
    // A completed hold reads like an idle one, although it still waits for its release.
    if (!hold_.startedAt || hold_.isComplete) return QStringLiteral("Hold for 2 seconds");
    return QString::number(hold_.countdown()) + QStringLiteral(" seconds remaining");
}

// Walks up to the window and clips with each ancestor's rectangle, moved into this control's
// coordinates. For a control at (10, 20) in a parent 30 high, the offset is (-10, -20), so the
// parent covers y from -20 to 9 and only the control's top ten rows remain.
QRect ReminderHoldControl::visibleRect() const {
    QRect visible = rect();
    QPoint offset;
    for (const QWidget* widget = this; widget->parentWidget() && !widget->isWindow(); widget = widget->parentWidget()) {
        offset -= widget->pos();
        visible &= widget->parentWidget()->rect().translated(offset);
    }
    return visible;
}

bool ReminderHoldControl::inSameWindow(QObject* receiver) const {
    // The application filter also sees events sent to objects that are not widgets, for which the
    // cast below would be invalid.
    if (!receiver->isWidgetType()) return false;
    const QWidget* target = static_cast<QWidget*>(receiver)->window();
    const QWidget* own = window();
    if (target == own) return true;
    // A card hosted in a graphics scene: the view's window counts as ours.
    if (QGraphicsProxyWidget* proxy = own->graphicsProxyWidget(); proxy && proxy->scene()) {
        for (QGraphicsView* view : proxy->scene()->views()) {
            if (view->window() == target) return true;
        }
    }
    return false;
}

void ReminderHoldControl::mousePressEvent(QMouseEvent* event) {
    // Accepted even when no hold starts, so the press does not travel on to the parent widget.
    event->accept();
    if (!enabled_ || event->button() != Qt::LeftButton) return;
    if (!visibleRect().contains(event->position().toPoint())) return;
    setFocus(Qt::MouseFocusReason);
    beginHold(Input::mouse);
}

void ReminderHoldControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Coming back inside does not resume the hold; that takes a new press.
    if (input_ && !visibleRect().contains(event->position().toPoint())) cancelHold();
}

void ReminderHoldControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    cancelHold();
}

void ReminderHoldControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        if (event->isAutoRepeat()) return;
        if (pendingRelease_) {
            // The same instant as the release: the server's repeat pair; the hold goes on.
            const bool repeat = pendingRelease_->timestamp == event->timestamp();
            pendingRelease_.reset();
            if (repeat) return;
            // A press with another timestamp is a new one: after a release stamped 5000, a press
            // at 5000 continues the hold, while one at 5020 starts again from zero. The old hold
            // must end first, because beginHold() does nothing while an input is set.
            cancelHold();
        }
        beginHold(Input::keyboard);
    } else if (event->key() == Qt::Key_Escape) {
        cancelHold();
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ReminderHoldControl::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        if (event->isAutoRepeat()) return;
        // Without a keyboard hold there is no key repeat to wait for, so the release cancels at
        // once; this ends a mouse hold as well.
        if (input_ != Input::keyboard) {
            cancelHold();
        } else if (!pendingRelease_) {
            pendingRelease_ = PendingRelease{event->timestamp(), uptime_()};
            // A completed hold ticks no more; the tick decides the release.
            if (!timer_->isActive()) timer_->start();
        }
    } else {
        QWidget::keyReleaseEvent(event);
    }
}

bool ReminderHoldControl::takeKeyboard() {
    if (!enabled_ || !isVisible() || !window()->isVisible()) return false;
    borrowKeyboardForField(this);
    // Tells focusOutEvent() that the keyboard has to be given back when the focus leaves.
    borrowedKeyboard_ = true;
    setFocus(Qt::OtherFocusReason);
    return hasFocus();
}

void ReminderHoldControl::focusOutEvent(QFocusEvent* event) {
    cancelHold();
    if (borrowedKeyboard_) {
        // Cleared before the call, so a focus change caused by returning the keyboard cannot
        // return it twice.
        borrowedKeyboard_ = false;
        returnKeyboardFromField(this);
    }
    QWidget::focusOutEvent(event);
}

void ReminderHoldControl::hideEvent(QHideEvent* event) {
    cancelHold();
    QWidget::hideEvent(event);
}

void ReminderHoldControl::changeEvent(QEvent* event) {
    // A new parent can change both the window and the visible area that the hold depends on.
    if (event->type() == QEvent::ParentChange) cancelHold();
    QWidget::changeEvent(event);
}

bool ReminderHoldControl::eventFilter(QObject* watched, QEvent* event) {
    const bool cancels =
        event->type() == QEvent::Wheel ||
        (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
    if (cancels && inSameWindow(watched)) cancelHold();
    return false;  // the click or the scroll still takes effect
}

void ReminderHoldControl::beginHold(Input input) {
    // A second input during a hold is ignored, so pressing Space while the mouse button is down
    // does not restart the clock.
    if (!enabled_ || input_ || !isVisible() || !window()->isVisible()) return;
    input_ = input;
    hold_.begin(uptime_());
    publishHold();
    qApp->installEventFilter(this);
    watching_ = true;
    timer_->start();
}

void ReminderHoldControl::holdTick() {
    if (!enabled_ || !isVisible() || !window()->isVisible()) {
        cancelHold();
        return;
    }
    if (!input_) return;
    // Only a keyboard hold depends on focus and an active window; a mouse hold goes on without
    // them.
    if (*input_ == Input::keyboard && !(hasFocus() && window()->isActiveWindow())) {
        cancelHold();
        return;
    }
    // For a hold begun at 10.00 s with Space released at 11.98 s, ticks up to 12.03 s return here,
    // so it cannot complete at 12.00 s on a key already let go.
    if (pendingRelease_) {
        // No repeat followed the release in time: it was the key's own.
        // Until then the hold neither advances nor completes.
        if (uptime_() - pendingRelease_->at >= releaseGraceSeconds) cancelHold();
        return;
    }
    const bool completed = hold_.advance(uptime_());
    publishHold();
    if (completed) {
        // Stopped before the callback, which may call back into this control; no further tick then
        // reports the same completion.
        timer_->stop();
        if (onComplete) onComplete();
    }
}

// Can be called at any time, also when idle: the timer, input and filter are cleared in any case,
// but a change is published only if a hold had started or completed.
void ReminderHoldControl::cancelHold() {
    timer_->stop();
    input_.reset();
    pendingRelease_.reset();
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    if (!hold_.startedAt && !hold_.isComplete) return;
    hold_.cancel();
    publishHold();
}

// The delayed report holds copies of the hold and of the callback, so later changes to either do
// not affect it. With this control as its context, the report is dropped if the control is
// destroyed first.
void ReminderHoldControl::publishHold() {
    announceCardAccessibleValue(this);
    // After the current event, with the value as it is now.
    QTimer::singleShot(0, this, [this, value = hold_, report = onChange] {
        if (report) report(value);
    });
}

}  // namespace perchlight
