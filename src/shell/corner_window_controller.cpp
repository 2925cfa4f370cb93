#include "shell/corner_window_controller.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include "calendar/calendar_controller.h"
#include "core/corner_geometry.h"
#include "input/corner_pointer.h"
#include "platform/compositing_watch.h"
#include "platform/corner_drawing.h"
#include "platform/global_pointer.h"
#include "platform/x11_input_shape.h"
#include "platform/motion_preference.h"
#include "platform/x11_window_hints.h"
#include "reminders/reminders_controller.h"
#include "shell/app_model.h"
#include "shell/corner_app_badge.h"
#include "shell/corner_app_badge_layout.h"
#include "shell/corner_hosting_view.h"
#include "shell/corner_screen_placement.h"
#include "shell/player_scroll_handler.h"
#include "shell/player_view.h"
#include "shell/shell_log.h"
#include "agents/agents_service.h"
#include "shell/agents_service_feature.h"
#include "shell/linux_app_services.h"
#include "systemstats/system_stats_monitor.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_service.h"
#include "usage/ai_usage_service.h"

namespace perchlight {

CornerWindowController::Environment CornerWindowController::Environment::system(GlobalPointerSource* pointer,
                                                                                DesktopColorScheme* colorScheme,
                                                                                DesktopMotionPreference* motion) {
    Environment environment;
    environment.pointer = pointer;
    environment.uptime = systemUptimeClock();
    environment.pointerPosition = [] { return QCursor::pos(); };
    environment.colorScheme = colorScheme;
    environment.motion = motion;
    return environment;
}

MinimizedStatusProviders standardMarkProviders(AppModel& model) {
    MinimizedStatusProviders providers;
    providers.set(CornerApp::media, [&model](Date date) { return mediaMarkStatus(model.currentSnapshot(), date); });
    providers.set(CornerApp::pomodoro, [&model](Date date) {
        PomodoroService* service = model.pomodoro() ? model.pomodoro()->service() : nullptr;
        if (!service) return unavailableMarkStatus(unavailableMarkText(CornerApp::pomodoro));
        return pomodoroMarkStatus(service->state(), date);
    });
    providers.set(CornerApp::timer, [&model](Date) {
        CountdownTimerService* service = model.timer() ? model.timer()->service() : nullptr;
        if (!service) return unavailableMarkStatus(unavailableMarkText(CornerApp::timer));
        // The countdown is read at the service's own date, as its card is.
        return timerMarkStatus(service->state(), service->date());
    });
    providers.set(CornerApp::agents, [&model](Date) {
        AgentsService* service = AgentsServiceFeature::of(model.agents());
        if (!service) return unavailableMarkStatus(unavailableMarkText(CornerApp::agents));
        return agentsMarkStatus(service->isConnected(), service->selected());
    });
    providers.set(CornerApp::aiUsage, [&model](Date date) {
        AIUsageService* service = AIUsageServiceFeature::of(model.aiUsage());
        if (!service) return unavailableMarkStatus(unavailableMarkText(CornerApp::aiUsage));
        return aiUsageMarkStatus(service->selection().provider, service->snapshot(), date);
    });
    providers.set(CornerApp::calendar, [&model](Date) {
        CalendarController* calendar = model.calendar() ? model.calendar()->controller() : nullptr;
        if (!calendar) return unavailableMarkStatus(unavailableMarkText(CornerApp::calendar));
        // Against the calendar's own clock, as the card reads it.
        return calendarMarkStatus(*calendar);
    });
    providers.set(CornerApp::reminders, [&model](Date) {
        RemindersController* controller = model.reminders() ? model.reminders()->controller() : nullptr;
        if (!controller) return unavailableMarkStatus(unavailableMarkText(CornerApp::reminders));
        return remindersMarkStatus(controller->authorization(), controller->collection(), controller->errorMessage());
    });
    providers.set(CornerApp::systemStats, [&model](Date) {
        SystemStatsMonitor* monitor = model.systemStats() ? model.systemStats()->service() : nullptr;
        if (!monitor) return unavailableMarkStatus(unavailableMarkText(CornerApp::systemStats));
        return systemStatsMarkStatus(model.preferences().systemStats(), monitor->snapshot());
    });
    return providers;
}

CornerWindowController::CornerWindowController(AppModel& model, Environment environment, QObject* parent)
    : QObject(parent), model_(model), environment_(std::move(environment)) {
    if (!environment_.uptime) environment_.uptime = systemUptimeClock();
    if (!environment_.pointerPosition) environment_.pointerPosition = [] { return QCursor::pos(); };

    panel_ = new QWidget(nullptr,
                         Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    panel_->setWindowTitle(QStringLiteral("Perchlight Corner"));
    panel_->setObjectName(QStringLiteral("Perchlight.Corner"));
    panel_->setAttribute(Qt::WA_TranslucentBackground);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_NoSystemBackground);
    // The panel never takes the focus, and Qt shows tooltips only over the
    // active window unless told otherwise: the cards' help would never show.
    panel_->setAttribute(Qt::WA_AlwaysShowToolTips);
    const int side = static_cast<int>(CornerGeometry::panelSide(model_.effectiveCornerShape()));
    panel_->resize(side, side);

    MinimizedStatusProviders marks =
        environment_.marks ? std::move(*environment_.marks) : standardMarkProviders(model_);
    // The hosting view is the panel's content and owns the root view; it
    // turns touchpad taps and clicks into switches. The scroll router watches
    // every wheel event of the panel.
    std::unique_ptr<TrackpadContactReader> reader = environment_.makeTrackpad ? environment_.makeTrackpad() : nullptr;
    hosting_ = new CornerHostingView(model_, panel_, std::move(reader));
    view_ = new PlayerView(model_, std::move(environment_.cards), std::move(marks), environment_.colorScheme);
    hosting_->setRootView(view_);
    if (DesktopMotionPreference* motion = environment_.motion) {
        view_->setReduceMotion(motion->reducesMotion());
        connect(motion, &DesktopMotionPreference::reducesMotionChanged, view_, &PlayerView::setReduceMotion);
    }
    scrollHandler_ = new PlayerScrollHandler(panel_, model_, this);
    DesktopMotionPreference* motion = environment_.motion;
    confetti_ = new ReminderConfettiController(
        {environment_.uptime, environment_.compositing, [motion] { return motion && motion->reducesMotion(); },
         [this] { return view_->isDark(); }},
        this);
    // A completion of the list on the card bursts over the corner.
    if (RemindersController* reminders = model_.reminders() ? model_.reminders()->controller() : nullptr) {
        connect(reminders, &RemindersController::completed, this, [this](const ReminderItem& item) {
            const std::optional<ReminderConfettiAnchor> anchor = makeConfettiAnchor();
            if (anchor && anchor->listID && *anchor->listID == item.listID) confetti_->show(*anchor, panel_);
        });
    }
    connect(view_, &PlayerView::overlayAreaChanged, this, [this] {
        if (!tornDown_ && panel_->isVisible()) updateShapeMask();
    });

    QPointer<CornerWindowController> self(this);
    model_.onManualCornerMinimization = [self](bool minimized) {
        if (self) self->manualMinimization(minimized);
    };

    // Without a compositor the panel's window is cut to the figure; the watch
    // answers without asking the X server at every change of the model.
    compositing_ = new CompositingWatch(this);
    connect(compositing_, &CompositingWatch::changed, this, [this] {
        if (!tornDown_ && panel_->isVisible()) updateShapeMask();
    });

    collapse_ = new QTimer(this);
    collapse_->setSingleShot(true);
    collapse_->setTimerType(Qt::PreciseTimer);
    connect(collapse_, &QTimer::timeout, this, [this] {
        scheduledCollapse_.reset();
        refreshHoverNow();
    });

    mappingCheck_ = new QTimer(this);
    mappingCheck_->setSingleShot(true);
    mappingCheck_->setInterval(environment_.mappingCheckDelayMs);
    connect(mappingCheck_, &QTimer::timeout, this, &CornerWindowController::checkMapping);

    // Queued, so that placement sees a change once it is fully applied, and
    // once for all the changes of one pass: placing asks the X server about
    // the pointer, and a player's report can change the model several times.
    connect(&model_, &AppModel::changed, this, [this] {
        if (placementQueued_) return;
        placementQueued_ = true;
        QMetaObject::invokeMethod(this, &CornerWindowController::updatePlacement, Qt::QueuedConnection);
    });
    // Any menu of the app holds the corner open while it is up, and so does
    // a card's popover, which also keeps the card Smart Focus previews.
    CornerInteractionTracker& interactions = model_.interactions();
    interactions.trackMenusOf(qApp);
    connect(&interactions, &CornerInteractionTracker::interactionBegan, this, &CornerWindowController::refreshHoverNow);
    connect(&interactions, &CornerInteractionTracker::interactionEnded, this, &CornerWindowController::refreshHoverNow);
    connect(&interactions, &CornerInteractionTracker::popoverWillShow, this, [this] {
        if (SmartFocusFeature* smartFocus = model_.smartFocus()) smartFocus->keepPresentedApp();
    });
    // The panel's enter and leave events, and releases of a press that
    // began on it, drive the pointer engine.
    qApp->installEventFilter(this);
    if (environment_.pointer) {
        connect(environment_.pointer, &GlobalPointerSource::buttonsReleased, this,
                &CornerWindowController::refreshHoverNow);
    }
    updatePlacement();
}

CornerWindowController::~CornerWindowController() {
    tearDown();
    delete panel_;
}

void CornerWindowController::updatePlacement() {
    placementQueued_ = false;
    if (tornDown_) return;
    if (model_.preferences().showPlayer() && model_.visibleApp()) {
        const ScreenInfo* screen = screenForDisplay(model_.screens(), model_.preferences().displayID());
        if (!screen) return;  // no screen: left as it is
        const QRect frame = cornerPanelGeometry(*screen, model_.effectiveCornerShape(), model_.effectiveCorner(),
                                                model_.preferences().inset());
        if (panel_->geometry() != frame) {
            view_->cancelGestures();
            panel_->setGeometry(frame);
            view_->setGeometry(panel_->rect());
        }
        if (!panel_->isVisible()) {
            // Before every show, not once: a window manager forgets a window's
            // desktop and sticky state when it is unmapped, and shows it again
            // on the current desktop only. Some honour the hints only as
            // requests about a mapped window (KWin), so they are asked again
            // right after the show and once the window is mapped.
            panel_->winId();  // the native window, so its desktop hints can be set before mapping
            askForDesktopHints();
            updateInputShape();  // mapped already taking clicks only on the figure
            panel_->show();
            hintsAwaitMapping_ = true;
            askForDesktopHints();
            // A window manager still starting can lose the request, though
            // it announced itself before this app watched.
            if (!remapping_) mappingTries_ = 0;
            mappingCheck_->start();
        }
        updateInputShape();
        updateShapeMask();
        confetti_->update(makeConfettiAnchor());
        if (hoverInputs() != hoverSeen_) refreshHoverNow();
        return;
    }
    view_->cancelGestures();
    confetti_->hide();
    panel_->hide();
    hintsAwaitMapping_ = false;
    refreshHoverNow();
}

// Without a compositing manager the panel's transparent pixels would show
// black, so the window is cut to the visible figure instead (edges then
// lose their smoothing and the shadow, which only a compositor can show).
void CornerWindowController::updateShapeMask() {
    QRegion region;
    if (!compositing_->isRunning() && panel_->windowHandle() &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        const CornerShapeStyle shape = model_.effectiveCornerShape();
        const double side = CornerGeometry::side(shape);
        const PlayerCorner corner = model_.effectiveCorner();
        const Point origin = CornerGeometry::squareOriginInPanel(corner);
        const Rect visible =
            CornerMinimization::rect({origin.x, origin.y, side, side}, corner, model_.cornerExpansion());
        region = QRegion(CornerShape{corner, shape}.path(toQRectF(visible)).toFillPolygon().toPolygon());
        // The app badge lies across the outer edge, half outside the figure.
        if (const auto app = model_.appSwitchBadge(); app && model_.preferences().showPlayer()) {
            const CornerAppBadgeLayout layout = cornerAppBadgeLayout(*app, corner, shape);
            QTransform transform;
            transform.translate(origin.x + layout.center.x, origin.y + layout.center.y);
            transform.rotate(layout.rotationDegrees);
            const QRectF capsule =
                view_->badge()->capsuleRect().isEmpty() ? QRectF(-50, -12, 100, 24) : view_->badge()->capsuleRect();
            QPainterPath outline;
            outline.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            region += QRegion(transform.map(outline.toFillPolygon()).toPolygon());
        }
        // The timers' lines and the warning light reach outside the figure.
        const QPainterPath overlays = view_->overlayArea().translated(view_->pos());
        for (const QPolygonF& polygon : overlays.toFillPolygons())
            region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    }
    if (region == shapeMask_) return;
    shapeMask_ = region;
    if (region.isEmpty()) {
        panel_->clearMask();
    } else {
        panel_->setMask(region);
    }
}

// The figure as drawn now (the minimised mark, a drag's preview) takes the
// clicks; the app badge lying across the edge takes none. A press that
// began on the figure keeps the pointer grabbed, so scrubbing and resize
// drags go on outside it.
void CornerWindowController::updateInputShape() {
    QWindow* window = panel_->windowHandle();
    const QRegion region =
        cornerInputRegion(model_.effectiveCorner(), model_.effectiveCornerShape(), model_.cornerExpansion());
    const WId id = window ? window->winId() : 0;
    if (region == inputRegion_ && id == shapedWindow_) return;
    inputRegion_ = region;
    shapedWindow_ = setInputShape(window, region) ? id : 0;
}

void CornerWindowController::windowManagerArrived() {
    if (tornDown_) return;
    mappingTries_ = 0;
    mappingCheck_->start();
}

bool CornerWindowController::shownByWindowManager(QWindow* window) const {
    if (environment_.managedByWindowManager) return environment_.managedByWindowManager(window);
    // Without a window manager a mapped window is shown as it is.
    return !windowManagerRunning() || managedByWindowManager(window).value_or(true);
}

void CornerWindowController::checkMapping() {
    constexpr int mappingTriesMax = 3;
    QWindow* window = panel_->windowHandle();
    if (tornDown_ || !panel_->isVisible() || !window) return;
    if (shownByWindowManager(window)) {
        if (mappingTries_ > 0) qCDebug(shellLog) << "the window manager shows the corner now";
        return;
    }
    if (mappingTries_ >= mappingTriesMax) {
        qCWarning(shellLog) << "the window manager has not shown the corner after" << mappingTries_
                            << "requests to map it";
        return;
    }
    ++mappingTries_;
    qCDebug(shellLog) << "the running window manager does not manage the shown corner; mapping it again, try"
                      << mappingTries_ << "of" << mappingTriesMax;
    remapping_ = true;
    panel_->hide();
    updatePlacement();  // shows it again, and checks again later
    remapping_ = false;
}

void CornerWindowController::askForDesktopHints() {
    QWindow* window = panel_->windowHandle();
    if (!window) return;
    if (environment_.keepOnAllDesktops) {
        environment_.keepOnAllDesktops(window);
        return;
    }
    standApartFromApplicationWindows(window);
    makeStickyOnAllDesktops(window);
    keepOutOfTaskbarAndPager(window);
    declineAttentionRequest(window);
}

void CornerWindowController::refreshHoverNow() { refreshHover(environment_.pointerPosition(), environment_.uptime()); }

CornerWindowController::HoverInputs CornerWindowController::hoverInputs() const {
    HoverInputs inputs;
    inputs.visible = panel_->isVisible();
    inputs.geometry = panel_->geometry();
    inputs.input = inputRegion_;
    inputs.expansion = model_.cornerExpansion();
    inputs.dragExpansion = model_.cornerDragExpansion();
    inputs.minimized = model_.isCornerMinimized();
    inputs.automaticMinimization = model_.preferences().minimizeWhenIdle();
    inputs.scrubbing = model_.isMediaScrubbing();
    inputs.timerEditing = model_.isTimerEditing();
    inputs.hovered = model_.isPlayerHovered();
    inputs.interacting = isInteracting();
    inputs.visibleApp = model_.visibleApp();
    if (SmartFocusFeature* smartFocus = model_.smartFocus()) inputs.presentedApp = smartFocus->presentedApp();
    return inputs;
}

bool CornerWindowController::pointerInside(QPoint point) const {
    if (!panel_->isVisible()) return false;
    const QPoint inPanel = point - panel_->geometry().topLeft();
    return cornerPointInPanel({double(inPanel.x()), double(inPanel.y())}, model_.effectiveCorner(),
                              model_.effectiveCornerShape(), model_.cornerExpansion())
        .has_value();
}

bool CornerWindowController::isBusy(bool inside, bool* buttonHeldOutside) const {
    if (buttonHeldOutside) *buttonHeldOutside = false;
    if (model_.isMediaScrubbing() || model_.isTimerEditing() || model_.cornerDragExpansion()) return true;
    if (isInteracting()) return true;
    const bool held =
        environment_.pointer && environment_.pointer->isAvailable() && environment_.pointer->anyButtonPressed();
    if (buttonHeldOutside) *buttonHeldOutside = held && !inside;
    return held;
}

void CornerWindowController::refreshHover(QPoint point, double uptime) {
    if (tornDown_) return;
    const bool visible = panel_->isVisible();
    bool inside = pointerInside(point);
    const bool resizing = model_.cornerDragExpansion().has_value();
    bool buttonHeldOutside = false;
    const bool busy = isBusy(inside, &buttonHeldOutside);
    minimization_.update(model_.preferences().minimizeWhenIdle(), visible, inside, busy, resizing, uptime);
    if (model_.isCornerMinimized() != minimization_.isMinimized) {
        hosting_->resetTouchTracking();
        model_.setCornerMinimized(minimization_.isMinimized);
        if (visible) updateInputShape();
    }
    // The visible square follows the new minimised state.
    inside = pointerInside(point);
    // A release outside the figure crosses nothing the panel would see.
    if (buttonHeldOutside && !environment_.pointer->isWatching()) environment_.pointer->watchForRelease();

    hosting_->setPointerInside(inside);

    const bool hovered = inside || model_.isMediaScrubbing() || model_.isTimerEditing() || resizing;
    if (model_.isPlayerHovered() != hovered) model_.setPlayerHovered(hovered);
    if (SmartFocusFeature* smartFocus = model_.smartFocus()) smartFocus->updateInteraction(busy, inside);
    hoverSeen_ = hoverInputs();

    const std::optional<double> deadline = minimization_.deadline;
    if (deadline == scheduledCollapse_) return;
    collapse_->stop();
    scheduledCollapse_ = deadline;
    if (deadline) {
        const double delay = std::max(*deadline - uptime, 0.0);
        collapse_->start(static_cast<int>(std::ceil(delay * 1000)));
    }
}

void CornerWindowController::manualMinimization(bool minimized) {
    // Brings the record of the setting up to date first, so that the next
    // pointer refresh keeps the hand-made state.
    minimization_.update(model_.preferences().minimizeWhenIdle(), panel_->isVisible(), false, true, false,
                         environment_.uptime());
    minimization_.setManuallyMinimized(minimized);
}

bool CornerWindowController::isInteracting() const { return model_.interactions().isActive(); }

bool CornerWindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The application's filter sees the panel's native window too.
    if (type == QEvent::Expose && hintsAwaitMapping_ && watched == panel_->windowHandle() && panel_->isVisible() &&
        panel_->windowHandle()->isExposed()) {
        hintsAwaitMapping_ = false;
        askForDesktopHints();
    } else if (watched == panel_ && (type == QEvent::Enter || type == QEvent::Leave)) {
        refreshHoverNow();
    } else if (type == QEvent::MouseButtonRelease && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == panel_) {
        // A drag that began on the corner may end anywhere.
        refreshHoverNow();
    }
    return false;
}

std::optional<ReminderConfettiAnchor> CornerWindowController::makeConfettiAnchor() const {
    if (!panel_->isVisible() || model_.isCornerMinimized() || model_.visibleApp() != CornerApp::reminders) {
        return std::nullopt;
    }
    const RemindersController* reminders = model_.reminders() ? model_.reminders()->controller() : nullptr;
    // The square itself, wherever the window's margin lies.
    const PlayerCorner corner = model_.effectiveCorner();
    const Point origin = CornerGeometry::squareOriginInPanel(corner);
    const int side = static_cast<int>(CornerGeometry::side(model_.effectiveCornerShape()));
    const QRect square(panel_->geometry().topLeft() + QPoint(static_cast<int>(origin.x), static_cast<int>(origin.y)),
                       QSize(side, side));
    return ReminderConfettiAnchor{square, corner, model_.effectiveCornerShape(), model_.cornerExpansion(),
                                  reminders ? reminders->collection().selectedID() : std::nullopt};
}

void CornerWindowController::prepareForSleep() {
    if (tornDown_) return;
    view_->cancelGestures();
    hosting_->stopTrackpad();
}

void CornerWindowController::tearDown() {
    if (tornDown_) return;
    model_.onManualCornerMinimization = nullptr;
    if (environment_.pointer) {
        disconnect(environment_.pointer, nullptr, this, nullptr);
        environment_.pointer->stopWatching();
    }
    disconnect(&model_, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    collapse_->stop();
    scheduledCollapse_.reset();
    disconnect(&model_.interactions(), nullptr, this, nullptr);
    model_.interactions().clear();
    view_->cancelGestures();
    hosting_->tearDown();
    scrollHandler_->stop();
    confetti_->hide();
    panel_->hide();
    tornDown_ = true;
}

}  // namespace perchlight
