/*
 * Turns touchpad contacts and window events over the corner into card switches. Contacts arrive as
 * raw frames from the reader or, while it is not running, as the window's touch events; both paths
 * end in one recognition step that feeds a three-finger and a four-finger recogniser and then
 * moves the model on. Pointer evaluations start and stop the reader. A filter on the native window
 * also decides whether a press, and the release after it, is swallowed as the click of a tap.
 * Tear-down ends all this for good.
 */
#include "shell/corner_hosting_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "input/corner_pointer.h"
#include "input/evdev_trackpad_reader.h"
#include "input/experimental_app_swipe_monitor.h"
#include "shell/app_model.h"
#include "shell/corner_resize_view.h"

namespace perchlight {

namespace {

// The buttons a touchpad makes of a tap: one finger the primary button,
// three fingers the middle one (libinput's standard map).
bool isTapButton(Qt::MouseButton button) { return button == Qt::LeftButton || button == Qt::MiddleButton; }

AppSwitchTouch::Phase touchPhase(QEventPoint::State state) {
    switch (state) {
    case QEventPoint::State::Pressed: return AppSwitchTouch::Phase::began;
    case QEventPoint::State::Updated: return AppSwitchTouch::Phase::moved;
    case QEventPoint::State::Stationary: return AppSwitchTouch::Phase::stationary;
    case QEventPoint::State::Released: return AppSwitchTouch::Phase::ended;
    default: return AppSwitchTouch::Phase::cancelled;
    }
}

}  // namespace

// The cursor position and the double-click interval are functions, so each use reads the current
// value. Qt gives the interval in milliseconds: 400 becomes 0.4 seconds.
CornerHostingView::CornerHostingView(AppModel& model, QWidget* panel, std::unique_ptr<TrackpadContactReader> reader)
    : QWidget(panel),
      model_(model),
      trackpad_(reader ? std::move(reader) : std::make_unique<EvdevTrackpadReader>()),
      uptime_(systemUptimeClock()),
      cursorPosition_([] { return QPointF(QCursor::pos()); }),
      doubleClickInterval_([] { return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0; }) {
    setObjectName(QStringLiteral("cornerHostingView"));
    // Touchpad touches come as touch events only where the platform has them.
    setAttribute(Qt::WA_AcceptTouchEvents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (panel) {
        // A panel that already has a layout keeps it and gains this view; one without gets a
        // layout free of margins.
        if (QLayout* layout = panel->layout()) {
            layout->addWidget(this);
        } else {
            auto* content = new QVBoxLayout(panel);
            content->setContentsMargins(0, 0, 0, 0);
            content->addWidget(this);
        }
    }
    wireSwipeMonitor();
    // The native window may not exist yet. Then nothing is watched until a later show event looks
    // again.
    watchWindow();
}

CornerHostingView::~CornerHostingView() {
    if (watched_) watched_->removeEventFilter(this);
    // The monitor is reached through the model and not owned here, so the callbacks into this view
    // are taken back.
    if (ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe()) {
        monitor->onSwitch = nullptr;
        monitor->onSequenceEnded = nullptr;
    }
    trackpad_->stop();
}

void CornerHostingView::setRootView(QWidget* root) {
    if (root_ == root) return;
    // Deletion waits for the event loop, so a handler of the old root that is still on the stack
    // can finish.
    if (root_) root_->deleteLater();
    root_ = root;
    if (root) layout()->addWidget(root);
}

void CornerHostingView::wireSwipeMonitor() {
    ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe();
    if (!monitor) return;
    // The monitor keeps these callbacks, so they hold a guarded pointer and do nothing once the
    // view is gone.
    QPointer<CornerHostingView> self(this);
    monitor->onSwitch = [self](int step) {
        if (self) self->switchBySwipe(step);
    };
    // Repeats the last pointer evaluation. If the pointer left during the swipe, the reader was
    // kept only for the swipe's sake and can now stop.
    monitor->onSequenceEnded = [self] {
        if (self) self->setPointerInside(self->pointerInside_);
    };
}

// The panel's window exists only while it is shown and may be made anew
// (a change of window flags does that), so look again whenever the view is
// shown or moved.
void CornerHostingView::watchWindow() {
    if (tornDown_) return;
    QWindow* window = this->window()->windowHandle();
    if (window == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = window;
    if (window) window->installEventFilter(this);
}

bool CornerHostingView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::WinIdChange: watchWindow(); break;
    default: break;
    }
    return QWidget::event(event);
}

bool CornerHostingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && watched) return handleWindowEvent(event);
    return QWidget::eventFilter(watched, event);
}

bool CornerHostingView::isEligible() const {
    if (model_.cornerDragExpansion()) return false;
    if (!window()->isVisible()) return false;
    if (model_.effectiveApps().ordered().size() < 2) return false;
    return model_.visibleApp().has_value();
}

bool CornerHostingView::favoriteTapsEnabled() const {
    if (!isEligible()) return false;
    const Preferences& preferences = model_.preferences();
    if (!preferences.fourFingerDoubleTap()) return false;
    // Counts only favourites available among the enabled apps. With a single one left there is no
    // next favourite to go to.
    return preferences.favoriteApps().available(model_.effectiveApps().enabled).size() > 1;
}

std::optional<Point> CornerHostingView::cornerPoint(QPointF panelPoint) const {
    // The current expansion is part of the test, so the area that reacts follows the figure as it
    // shrinks or grows.
    return cornerPointInPanel({panelPoint.x(), panelPoint.y()}, model_.effectiveCorner(), model_.effectiveCornerShape(),
                              model_.cornerExpansion());
}

std::optional<Point> CornerHostingView::pointerOnCorner() const {
    if (!window()->isVisible()) return std::nullopt;
    return cornerPoint(window()->mapFromGlobal(cursorPosition_()));
}

// Compares a snapshot of everything a four-finger tap depends on with the previous one. The first
// call has no snapshot to match, so it interrupts the gesture as well.
void CornerHostingView::refreshFavoriteContext() {
    const Preferences& preferences = model_.preferences();
    FavoriteTapContext context{
        preferences.fourFingerDoubleTap(), preferences.favoriteApps(),   model_.effectiveApps(), model_.visibleApp(),
        model_.effectiveCorner(),          model_.effectiveCornerShape()};
    if (favoriteTapContext_ && *favoriteTapContext_ == context) return;
    // What a pending four-finger tap would act on changed: forget it.
    favoriteGesture_.interrupt();
    favoriteTapContext_ = std::move(context);
}

bool CornerHostingView::swipeKeepsContactStream() const {
    ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe();
    return monitor && monitor->recognizer().keepsContactStream();
}

void CornerHostingView::keepPresentedApp() {
    if (SmartFocusFeature* smartFocus = model_.smartFocus()) smartFocus->keepPresentedApp();
}

// Safe to repeat with the same value. Inside an eligible corner it starts the reader, outside it
// stops it, and a swipe still running keeps the reader but drops the tap state. The monitor is
// configured first, because the decision below asks its recogniser.
void CornerHostingView::setPointerInside(bool inside) {
    if (tornDown_) return;
    refreshFavoriteContext();
    const bool eligible = isEligible();
    if (ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe()) {
        monitor->configure(model_.preferences().experimentalAppSwipe(), eligible);
    }
    if (inside && eligible) {
        // Evaluations keep coming while the pointer rests here. The running test covers a reader
        // that started, the flag one that failed to.
        if (!trackpad_->isRunning() && !trackpadAttempted_) {
            trackpadAttempted_ = true;
            QPointer<CornerHostingView> self(this);
            // A failed start is not retried until the pointer leaves.
            trackpad_->start([self](const std::vector<TrackpadContact>& contacts, std::uint64_t device, double time) {
                if (self) self->handleFrame(contacts, device, time);
            });
        }
    } else if (eligible && swipeKeepsContactStream()) {
        // A swipe that began over the corner still runs: keep reading.
        resetTouchTracking();
    } else {
        stopTrackpad();
    }
    // Kept for the monitor's end-of-sequence callback, which evaluates the same value again.
    pointerInside_ = inside;
}

void CornerHostingView::stopTrackpad() {
    if (ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe()) monitor->resetRecognizer();
    trackpad_->stop();
    // Clearing the flag is what allows another start attempt the next time the pointer is inside.
    trackpadAttempted_ = false;
    resetTouchTracking();
}

void CornerHostingView::tearDown() {
    cancelCornerResize(this);
    if (watched_) watched_->removeEventFilter(this);
    watched_ = nullptr;
    if (ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe()) {
        monitor->configure(false, false);
        monitor->stopTap();
        monitor->setStatus(ExperimentalAppSwipeMonitor::Status::off);
        // Cleared before the reader stops below, so that resetting the recogniser cannot call back
        // into this view.
        monitor->onSwitch = nullptr;
        monitor->onSequenceEnded = nullptr;
    }
    stopTrackpad();
    // From here on pointer evaluations and window lookups return at once, so a late show event
    // cannot bring the filter or the reader back.
    tornDown_ = true;
}

void CornerHostingView::resetTouchTracking() {
    appGesture_.cancel();
    favoriteGesture_.cancel();
    contactFrames_.reset();
    contactDevice_.reset();
}

// Unlike resetTouchTracking, this keeps the contact frames and the device, so the contact stream
// itself carries on.
void CornerHostingView::cancelDoubleTaps() {
    appGesture_.cancel();
    favoriteGesture_.cancel();
}

void CornerHostingView::cancelFavoriteDoubleTap() { favoriteGesture_.cancel(); }

void CornerHostingView::switchBySwipe(int step) {
    // The fingers of a swipe must not count towards a tap too, so both recognisers let go before
    // the card changes.
    appGesture_.cancel();
    favoriteGesture_.interrupt();
    model_.selectAppByOffset(step);
    refreshFavoriteContext();
}

void CornerHostingView::handleFrame(const std::vector<TrackpadContact>& contacts, std::uint64_t device,
                                    double timestamp) {
    // Read once per frame, so the swipe and the taps below judge the same pointer position.
    const std::optional<Point> pointer = pointerOnCorner();

    // The experimental swipe reads the same frames, over the corner or not.
    ExperimentalAppSwipeMonitor* monitor = model_.experimentalAppSwipe();
    if (monitor && monitor->enabled() && monitor->available() && monitor->hasTap()) {
        if (monitor->device() != device) {
            // Contacts from another touchpad do not continue the old sequence. Switching the
            // recogniser off and on makes it start over.
            monitor->frames().reset();
            monitor->recognizer().setEnabled(false);
            monitor->recognizer().setEnabled(true);
            monitor->device() = device;
        }
        if (auto touches = monitor->frames().consume(contacts, timestamp)) {
            monitor->recognizer().consume(*touches, uptime_(), pointer.has_value() && isEligible());
        } else {
            // The frame gave no usable touches, so the sequence is dropped rather than continued
            // across the gap.
            monitor->recognizer().setEnabled(false);
            monitor->recognizer().setEnabled(true);
            monitor->frames().reset();
        }
    }

    // The swipe step comes first, so the stream test here already reflects this frame. The running
    // test matters because the end of a swipe can stop the reader through setPointerInside.
    if (!trackpad_->isRunning() || !isEligible() || !pointer) {
        resetTouchTracking();
        if (!swipeKeepsContactStream()) stopTrackpad();
        return;
    }
    // An empty contactDevice_ differs from every device, so the first frame after a reset also
    // comes through here and records its source.
    if (contactDevice_ != device) {
        cancelDoubleTaps();
        contactFrames_.reset();
        contactDevice_ = device;
    }
    const std::optional<std::vector<AppSwitchTouch>> touches = contactFrames_.consume(contacts, timestamp);
    if (!touches) {
        // This forgets the device too, so the next frame begins as if from a new touchpad.
        resetTouchTracking();
        return;
    }
    recognize(*touches, pointer);
}

void CornerHostingView::handleTouches(QTouchEvent* event) {
    // The raw frames are authoritative while the reader runs.
    if (trackpad_->isRunning()) return;
    // Only touchpad touches are taps on the corner; a touch screen's touches
    // are left to the widgets.
    if (!event->device() || event->device()->type() != QInputDevice::DeviceType::TouchPad) return;
    const std::optional<Point> pointer = pointerOnCorner();
    if (!isEligible() || !pointer) {
        // Touches off the corner leave nothing behind that a later touch on it could complete.
        resetTouchTracking();
        return;
    }
    std::vector<AppSwitchTouch> touches;
    touches.reserve(event->points().size());
    for (const QEventPoint& point : event->points()) {
        // Normalised coordinates do not depend on the window's size; the middle is (0.5, 0.5).
        const QPointF position = point.normalizedPosition();
        touches.push_back({point.id(), {position.x(), position.y()}, touchPhase(point.state())});
    }
    recognize(touches, pointer);
}

// Both input paths end here with a pointer on the corner. At most one switch results from a call:
// a completed favourite tap wins over the three-finger tap, and the winner cancels the other
// recogniser so that the same fingers cannot switch again.
void CornerHostingView::recognize(const std::vector<AppSwitchTouch>& touches, std::optional<Point> pointer) {
    const double now = uptime_();
    const double interval = doubleClickInterval_();
    const Point at = pointer.value_or(Point{});
    refreshFavoriteContext();

    bool favorite = false;
    if (favoriteTapsEnabled()) {
        favorite = favoriteGesture_.consume(touches, now, at, interval);
    } else {
        // A tap begun before favourites were turned off must not complete after they come back.
        favoriteGesture_.cancel();
    }
    // Always fed, so that its state follows the fingers even when the
    // favourite tap completes in this frame.
    const bool app = appGesture_.consume(touches, now, at, interval);

    if (favorite) {
        appGesture_.cancel();
        model_.selectFavoriteByOffset(1);
    } else if (app) {
        favoriteGesture_.cancel();
        model_.selectNextApp();
    }
    // The selection may have changed the visible card, so the snapshot is brought up to date now
    // rather than at the next touch.
    refreshFavoriteContext();
}

// Returning false lets the event go on to the widgets. Apart from tap clicks and their releases,
// events are only observed.
bool CornerHostingView::handleWindowEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: keepPresentedApp(); return false;

    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: handleTouches(static_cast<QTouchEvent*>(event)); return false;
    case QEvent::TouchCancel:
        handleTouches(static_cast<QTouchEvent*>(event));
        // A cancelled sequence may end without released points, so the state is dropped here.
        // While the reader runs, the state belongs to its frames and stays.
        if (!trackpad_->isRunning()) resetTouchTracking();
        return false;

    case QEvent::Wheel:
    case QEvent::NativeGesture:
        // Scrolling or pinching over the corner is not a four-finger tap.
        favoriteGesture_.cancel();
        return false;

    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        // The platform follows the second press of a double click with a
        // double-click event of its own; it shares the press's fate.
        if (event->type() == QEvent::MouseButtonDblClick && lastPress_ && lastPress_->button == button &&
            lastPress_->timestamp == mouse->timestamp()) {
            // Judging the event afresh would report one physical press to the recognisers twice.
            return lastPress_->swallowed;
        }
        const std::optional<Point> point = cornerPoint(mouse->position());
        if (point && (button == Qt::LeftButton || button == Qt::RightButton)) keepPresentedApp();
        bool swallow = false;
        // A right click or Ctrl with the primary button is no tap: tracking ends and the press
        // goes through.
        if (button == Qt::RightButton || (button == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier))) {
            resetTouchTracking();
            // Clears what an earlier swallowed press may have left, so that this press, which goes
            // through, also gets its release.
            if (button == Qt::LeftButton) suppressesTapRelease_ = false;
        } else if (isTapButton(button)) {
            if (isEligible() && point) {
                const double now = uptime_();
                const bool running = trackpad_->isRunning();
                swallow = appGesture_.mouseDown(now, running);
                // The call stands left of the ||, so the four-finger recogniser hears of the press
                // even when the three-finger one has already claimed it.
                if (favoriteTapsEnabled()) swallow = favoriteGesture_.mouseDown(now, running) || swallow;
                suppressesTapRelease_ = swallow;
            } else {
                resetTouchTracking();
            }
        }
        // Kept for the double-click event that may follow with the same button and timestamp.
        lastPress_ = PressDecision{button, mouse->timestamp(), swallow};
        return swallow;
    }

    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (!isTapButton(button)) return false;
        // Read and cleared together, so one swallowed press costs one release at most.
        const bool suppressed = suppressesTapRelease_;
        suppressesTapRelease_ = false;
        // Both recognisers are told of the release before the results are combined; a
        // short-circuit would leave the second one unaware.
        const bool appRelease = appGesture_.mouseUp();
        const bool favoriteRelease = favoriteGesture_.mouseUp();
        return suppressed || appRelease || favoriteRelease;
    }

    default: return false;
    }
}

void cancelCornerResize(QWidget* view) {
    if (!view) return;
    if (auto* grip = qobject_cast<CornerResizeView*>(view)) grip->resetGesture(false);
    // findChildren leaves out the view itself, hence the separate check above.
    for (CornerResizeView* grip : view->findChildren<CornerResizeView*>()) grip->resetGesture(false);
}

}  // namespace perchlight
