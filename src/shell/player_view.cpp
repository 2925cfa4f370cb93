#include "shell/player_view.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QVariantAnimation>

#include "cards/card_scene_item.h"
#include "cards/corner_card_widget.h"
#include "platform/color_scheme.h"
#include "shell/app_model.h"
#include "shell/card_transition.h"
#include "shell/corner_app_badge.h"
#include "shell/corner_options_menu.h"
#include "shell/corner_resize_view.h"
#include "shell/minimized_corner_view.h"
#include "shell/smart_focus_feature.h"
#include "shell/smart_focus_overlay.h"
#include "smartfocus/smart_focus_coordinator.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_session_progress.h"
#include "timers/timer_session_progress.h"
#include "timers/timer_warning_light.h"

namespace perchlight {

namespace {

constexpr int hoverMilliseconds = 220;
// The stage reaches this far past the corner's square, so that the ends of
// the Pomodoro's segments (a little outside the rounded figure's square)
// are not cut off.
constexpr int stageBleed = 2;

QVariantAnimation* makeAnimation(QObject* owner, std::function<void(double)> apply) {
    auto* animation = new QVariantAnimation(owner);
    animation->setEasingCurve(cornerEaseInOut());
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant& value) { apply(value.toDouble()); });
    return animation;
}

// Scales an item about the screen corner of the square.
void placeScaled(QGraphicsItem* item, double naturalSide, double scale, double squareSide, PlayerCorner corner) {
    const double drawn = naturalSide * scale;
    // Setting even the same scale marks the whole item for repainting, and
    // this runs on every change of the model (a player's position report).
    if (item->scale() != scale) item->setScale(scale);
    item->setPos(corner == PlayerCorner::right ? squareSide - drawn : 0, squareSide - drawn);
}

}  // namespace

PlayerView::PlayerView(AppModel& model, CornerCardRegistry cards, MinimizedStatusProviders marks,
                       DesktopColorScheme* scheme, QWidget* parent)
    : QWidget(parent), model_(model), cards_(std::move(cards)), marks_(std::move(marks)), scheme_(scheme) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);

    scene_ = new QGraphicsScene(this);
    stage_ = new QGraphicsView(scene_, this);
    stage_->setFrameShape(QFrame::NoFrame);
    stage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stage_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stage_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    stage_->setBackgroundBrush(Qt::NoBrush);
    stage_->viewport()->setAutoFillBackground(false);
    stage_->setFocusPolicy(Qt::NoFocus);
    stage_->viewport()->installEventFilter(this);

    mark_ = new MinimizedCornerView;
    mark_->setStatusSource([this](CornerApp app, Date date) { return marks_.status(app, date); });
    mark_->setMenuFiller([this](QMenu& menu) {
        if (const auto app = model_.visibleApp()) fillMenu(menu, *app);
    });
    // Hidden until the corner first minimises: an embedded widget that is
    // shown gets a native window of its own at once (X requests and a round
    // trip on the way to the corner's first frame).
    mark_->hide();
    markItem_ = scene_->addWidget(mark_);
    markItem_->setZValue(1);

    badge_ = new CornerAppBadge;
    badgeItem_ = scene_->addWidget(badge_);
    badgeItem_->setZValue(2);
    badgeItem_->setAcceptedMouseButtons(Qt::NoButton);
    badgeItem_->setAcceptHoverEvents(false);

    grip_ = new CornerResizeView(this);
    grip_->onPreview = [this](std::optional<double> value) { model_.setCornerDragExpansion(value); };
    grip_->onCommit = [this](double value) {
        const CornerResizeCommit commit = cornerResizeCommit(value);
        if (commit.kind == CornerResizeCommit::Kind::ignore) return;
        const bool minimize = commit.kind == CornerResizeCommit::Kind::minimize;
        // Minimising keeps the stored size for the next restore.
        if (!minimize) model_.preferences().setCornerExpandedFraction(commit.fraction);
        if (model_.onManualCornerMinimization) model_.onManualCornerMinimization(minimize);
        model_.setCornerMinimized(minimize);
    };
    grip_->onToggle = [this] {
        const bool minimize = !model_.isCornerMinimized();
        if (model_.onManualCornerMinimization) model_.onManualCornerMinimization(minimize);
        model_.setCornerMinimized(minimize);
    };

    expansionAnimation_ = makeAnimation(this, [this](double value) {
        shownExpansion_ = value;
        applyState();
    });
    opacityAnimation_ = makeAnimation(this, [this](double value) {
        shownOpacity_ = value;
        applyState();
    });
    cardAnimation_ = makeAnimation(this, [this](double value) {
        cardFade_ = value;
        applyState();
    });

    connect(expansionAnimation_, &QVariantAnimation::finished, this, &PlayerView::overlayAreaChanged);
    connect(cardAnimation_, &QVariantAnimation::finished, this, &PlayerView::dropLeavingCard);
    createOverlays();

    connect(&model_, &AppModel::changed, this, &PlayerView::refresh);
    if (scheme_) {
        connect(scheme_, &DesktopColorScheme::prefersDarkChanged, this, [this] {
            // A card takes the scheme when it is made and when the model
            // changes, and the desktop's scheme is no part of the model (it
            // often arrives after the corner is built): the card shown in
            // the desktop's scheme is made anew in the new one.
            if (card_ && model_.preferences().appearance() == AppearanceMode::system) rebuildCard(cardApp_);
            refresh();
            if (card_) card_->update();
        });
    }
    shownExpansion_ = targetExpansion_ = model_.visibleApp() ? model_.cornerExpansion() : 1;
    refresh();
}

PlayerView::~PlayerView() {
    // The grip must not write into the model while the view goes away.
    grip_->onPreview = nullptr;
    grip_->onCommit = nullptr;
    grip_->onToggle = nullptr;
}

bool PlayerView::isDark() const {
    switch (model_.preferences().appearance()) {
    case AppearanceMode::dark: return true;
    case AppearanceMode::light: return false;
    case AppearanceMode::system: break;
    }
    return scheme_ && scheme_->prefersDark();
}

QRectF PlayerView::squareRect() const {
    const double side = CornerGeometry::side(model_.effectiveCornerShape());
    const Point origin = CornerGeometry::squareOriginInPanel(model_.effectiveCorner());
    return {origin.x, origin.y, side, side};
}

void PlayerView::resizeEvent(QResizeEvent*) {
    placeStage();
    placeOverlays();
}

// The scene's origin stays at the square's top left; the stage shows the
// square and its bleed.
void PlayerView::placeStage() {
    const QRect square = squareRect().toRect();
    const QRect stage = square.adjusted(-stageBleed, -stageBleed, stageBleed, stageBleed);
    if (stage_->geometry() != stage) stage_->setGeometry(stage);
    if (grip_->geometry() != square) grip_->setGeometry(square);
    const QRectF scene(-stageBleed, -stageBleed, square.width() + 2 * stageBleed, square.height() + 2 * stageBleed);
    if (scene_->sceneRect() != scene) scene_->setSceneRect(scene);
    if (pomodoroItem_) {
        pomodoroItem_->setPos(scene.topLeft());
        if (pomodoroProgress_->size() != scene.size().toSize()) pomodoroProgress_->resize(scene.size().toSize());
    }
}

// None takes clicks. The countdown's are panel-sized, so that they can reach
// outside the corner's square: the line lies just outside the outline and
// the light rises out of it. From the back: the light, the card stack, the
// countdown's line, the grip, the Smart Focus bar. The Pomodoro's segments belong to the card
// stack: drawn over the card (its shadow would cover their inner half) and
// under the app badge laid across the edge.
void PlayerView::createOverlays() {
    if (CountdownFeature* timer = model_.timer(); timer && timer->service()) {
        warningLight_ = new TimerWarningLight(*timer->service(), systemWallClock(), this);
        warningLight_->hide();
        warningLight_->lower();
        connect(warningLight_, &TimerWarningLight::rising, this, &PlayerView::overlayAreaChanged);
        timerProgress_ = new TimerSessionProgress(*timer->service(), this);
        timerProgress_->hide();
        connect(timerProgress_, &TimerSessionProgress::solidAreaChanged, this, &PlayerView::overlayAreaChanged);
    }
    if (PomodoroFeature* pomodoro = model_.pomodoro(); pomodoro && pomodoro->service()) {
        pomodoroProgress_ = new PomodoroSessionProgress(systemWallClock());
        pomodoroProgress_->hide();
        pomodoroItem_ = scene_->addWidget(pomodoroProgress_);
        pomodoroItem_->setZValue(1.5);
        pomodoroItem_->setAcceptedMouseButtons(Qt::NoButton);
        pomodoroItem_->setAcceptHoverEvents(false);
    }
    if (auto* focus = dynamic_cast<SmartFocusCoordinatorFeature*>(model_.smartFocus()); focus && focus->coordinator()) {
        smartFocus_ = focus->coordinator();
        smartFocusOverlay_ = new SmartFocusOverlay([c = smartFocus_] { return c->uptime(); }, this);
        smartFocusOverlay_->hide();
    }
}

void PlayerView::configureOverlays() {
    const bool cardShown = model_.visibleApp().has_value();
    const PlayerCorner corner = model_.effectiveCorner();
    const CornerShapeStyle shape = model_.effectiveCornerShape();
    const bool pomodoroEngaged = model_.isPomodoroEngaged();
    if (pomodoroProgress_) {
        const bool shown = cardShown && pomodoroEngaged;
        if (shown) {
            pomodoroProgress_->setState(model_.pomodoro()->service()->state());
            pomodoroProgress_->setCorner(corner);
            pomodoroProgress_->setShapeStyle(shape);
            pomodoroProgress_->setDark(isDark());
        }
        pomodoroProgress_->setVisible(shown);
    }
    if (timerProgress_) {
        const bool shown =
            cardShown && model_.effectiveApps().isEnabled(CornerApp::timer) && model_.timer()->isEngaged();
        if (shown) {
            timerProgress_->setCorner(corner);
            timerProgress_->setShapeStyle(shape);
            timerProgress_->setAlongsidePomodoro(pomodoroEngaged);
            warningLight_->setCorner(corner);
            warningLight_->setShapeStyle(shape);
            warningLight_->setMinimized(model_.isCornerMinimized());
            warningLight_->setReduceMotion(reduceMotion_);
        }
        timerProgress_->setVisible(shown);
        warningLight_->setVisible(shown);
    }
    if (smartFocusOverlay_) {
        smartFocusOverlay_->setPresentation(smartFocus_->presentation());
        smartFocusOverlay_->setCorner(corner);
        smartFocusOverlay_->setMinimized(model_.isCornerMinimized());
        smartFocusOverlay_->setReduceMotion(reduceMotion_);
        smartFocusOverlay_->setDark(isDark());
        smartFocusOverlay_->setVisible(cardShown && smartFocusOverlay_->isDrawing());
    }
}

QRectF PlayerView::overlayFrame() const {
    const QRectF square = squareRect();
    const double side = state_.side;
    const double left = model_.effectiveCorner() == PlayerCorner::right ? square.right() - side : square.left();
    return {left, square.bottom() - side, side, side};
}

void PlayerView::placeOverlays() {
    const QRectF frame = overlayFrame();
    for (QWidget* overlay : std::initializer_list<QWidget*>{warningLight_, timerProgress_, smartFocusOverlay_}) {
        if (overlay && overlay->geometry() != rect()) overlay->setGeometry(rect());
    }
    if (smartFocusOverlay_) smartFocusOverlay_->setFrame(frame);
    if (warningLight_) warningLight_->setFrame(frame);
    if (timerProgress_) timerProgress_->setFrame(frame);
    if (pomodoroProgress_) {
        pomodoroProgress_->setFrame(frame.translated(-pomodoroOrigin()));
        // Part of the card stack: it fades with the card and the mark and
        // shows at the idle opacity.
        const double card = state_.cardOpacity;
        const double mark = state_.markShown ? state_.markOpacity : 0;
        pomodoroProgress_->setOpacity(std::max(card, mark) * shownOpacity_);
    }
}

QPointF PlayerView::pomodoroOrigin() const { return squareRect().topLeft() - QPointF(stageBleed, stageBleed); }

QPainterPath PlayerView::overlayArea() const {
    QPainterPath area;
    if (warningLight_ && !warningLight_->isHidden()) area.addPath(warningLight_->solidArea());
    if (timerProgress_ && !timerProgress_->isHidden()) area.addPath(timerProgress_->solidArea());
    if (pomodoroProgress_ && !pomodoroProgress_->isHidden()) {
        area.addPath(pomodoroProgress_->solidArea().translated(pomodoroOrigin()));
    }
    return area;
}

void PlayerView::refresh() {
    const CornerShapeStyle shape = model_.effectiveCornerShape();
    const double side = CornerGeometry::side(shape);
    const int panel = static_cast<int>(CornerGeometry::panelSide(shape));
    if (size() != QSize(panel, panel)) resize(panel, panel);
    placeStage();

    const std::optional<CornerApp> visible = model_.visibleApp();
    if (visible != cardApp_ || (card_ && card_->size() != QSize(static_cast<int>(side), static_cast<int>(side)))) {
        rebuildCard(visible);
    }

    const bool dark = isDark();
    const PlayerCorner corner = model_.effectiveCorner();
    if (visible) {
        mark_->setAppearance({*visible, corner, shape, dark, model_.preferences().minimizeWhenIdle()});
        if (mark_->isVisible()) mark_->refresh();
    }
    badge_->resize(static_cast<int>(side), static_cast<int>(side));
    badge_->setAppearance(corner, shape, dark);
    const bool presenting = model_.smartFocus() && model_.smartFocus()->presentedApp().has_value();
    // A minimised corner shows only its mark: the badge would stick out of it.
    const bool badgeShown =
        showsAppBadge(model_.preferences().showPlayer(), model_.appSwitchBadge(), visible, presenting) &&
        !model_.isCornerMinimized();
    badge_->setApp(badgeShown ? model_.appSwitchBadge() : std::nullopt, reduceMotion_);

    // A resize drag follows the pointer without lag; everything else eases.
    const double expansion = visible ? model_.cornerExpansion() : 1;
    if (model_.cornerDragExpansion() || reduceMotion_) {
        expansionAnimation_->stop();
        targetExpansion_ = shownExpansion_ = expansion;
    } else {
        animateExpansion(expansion);
    }
    CornerViewInputs inputs;
    inputs.shape = shape;
    inputs.expansion = expansion;
    inputs.hovered = model_.isPlayerHovered();
    inputs.idleOpacity = model_.preferences().idleOpacity();
    animateOpacity(cornerViewState(inputs).idleOpacity);

    configureOverlays();
    configureGrip();
    applyState();
}

void PlayerView::animateExpansion(double target) {
    if (target == targetExpansion_) return;
    targetExpansion_ = target;
    expansionAnimation_->stop();
    expansionAnimation_->setDuration(hoverMilliseconds);
    expansionAnimation_->setStartValue(shownExpansion_);
    expansionAnimation_->setEndValue(target);
    expansionAnimation_->start();
}

void PlayerView::animateOpacity(double target) {
    if (target == targetOpacity_) return;
    targetOpacity_ = target;
    opacityAnimation_->stop();
    if (reduceMotion_) {
        shownOpacity_ = target;
        return;
    }
    opacityAnimation_->setDuration(hoverMilliseconds);
    opacityAnimation_->setStartValue(shownOpacity_);
    opacityAnimation_->setEndValue(target);
    opacityAnimation_->start();
}

void PlayerView::rebuildCard(std::optional<CornerApp> app) {
    // Another app's card fades in while the old one fades out; a card made
    // anew for the same app (a new size) and the first card are simply there.
    const bool switching = card_ && app != cardApp_;
    dropLeavingCard();
    if (cardItem_) {
        if (switching) {
            leavingItem_ = cardItem_;
            leavingCard_ = card_;
            leavingFrom_ = cardFade_;
            leavingItem_->setAcceptedMouseButtons(Qt::NoButton);
            leavingItem_->setAcceptHoverEvents(false);
        } else {
            dropItem(cardItem_, card_);
        }
    }
    cardItem_ = nullptr;
    card_ = nullptr;
    cardApp_ = app;
    if (app) {
        const CornerCardContext context{model_, *app, [this] { return isDark(); },
                                        [this, app = *app](QMenu& menu) { fillMenu(menu, app); },
                                        [this] { return reduceMotion_; }};
        card_ = cards_.make(context, nullptr);
        if (auto* card = qobject_cast<CornerCardWidget*>(card_)) card->setReduceMotion(reduceMotion_);
        const int side = static_cast<int>(CornerGeometry::side(model_.effectiveCornerShape()));
        card_->resize(side, side);
        // Drawn area by area when a card asks for a few small ones at once.
        cardItem_ = new CardSceneItem;
        cardItem_->setWidget(card_);
        scene_->addItem(cardItem_);
        cardItem_->setZValue(0);
    }
    cardAnimation_->stop();
    if (!switching) {
        cardFade_ = 1;
        return;
    }
    const CardTransition transition = cornerCardTransition(reduceMotion_);
    cardFade_ = 0;
    cardAnimation_->setDuration(transition.milliseconds);
    cardAnimation_->setEasingCurve(transition.curve);
    cardAnimation_->setStartValue(0.0);
    cardAnimation_->setEndValue(1.0);
    cardAnimation_->start();
}

void PlayerView::dropItem(QGraphicsProxyWidget* item, QWidget* widget) {
    scene_->removeItem(item);
    item->setWidget(nullptr);
    delete item;
    delete widget;
}

void PlayerView::dropLeavingCard() {
    if (!leavingItem_) return;
    dropItem(leavingItem_, leavingCard_);
    leavingItem_ = nullptr;
    leavingCard_ = nullptr;
}

void PlayerView::configureGrip() {
    const auto visible = model_.visibleApp();
    CornerResizeView::Configuration configuration;
    configuration.corner = model_.effectiveCorner();
    configuration.style = model_.effectiveCornerShape();
    configuration.minimized = model_.isCornerMinimized();
    configuration.expansion = model_.cornerExpansion();
    configuration.enabled = model_.preferences().showPlayer() && visible.has_value() && !model_.isMediaScrubbing() &&
                            !model_.isTimerEditing();
    configuration.automatic = model_.preferences().minimizeWhenIdle();
    configuration.dark = isDark();
    grip_->configure(configuration);
    grip_->raise();
}

void PlayerView::applyState() {
    CornerViewInputs inputs;
    inputs.shape = model_.effectiveCornerShape();
    inputs.expansion = shownExpansion_;
    inputs.dragExpansion = model_.cornerDragExpansion();
    inputs.minimized = model_.isCornerMinimized();
    inputs.hasVisibleApp = cardApp_.has_value();
    inputs.hovered = model_.isPlayerHovered();
    inputs.idleOpacity = model_.preferences().idleOpacity();
    state_ = cornerViewState(inputs);
    // While easing between the card and the mark, both follow the shown size.
    if (!inputs.dragExpansion && shownExpansion_ != targetExpansion_) {
        const double e = shownExpansion_;
        state_.cardOpacity =
            inputs.minimized ? std::min(4 * e, 1.0) : std::max(state_.cardOpacity, std::min(4 * e, 1.0));
        state_.markShown = inputs.hasVisibleApp && e < 0.25;
        state_.markOpacity = state_.markShown ? std::max(0.0, 1 - 4 * e) : 0;
    }

    const PlayerCorner corner = model_.effectiveCorner();
    const double side = state_.fullSide;
    if (cardItem_) {
        const double opacity = state_.cardOpacity * shownOpacity_ * cardFade_;
        placeScaled(cardItem_, side, state_.cardScale, side, corner);
        cardItem_->setOpacity(opacity);
        cardItem_->setVisible(opacity > 0);
        cardItem_->setAcceptedMouseButtons(state_.cardTakesInput ? Qt::AllButtons : Qt::NoButton);
    }
    if (leavingItem_) {
        const double opacity = state_.cardOpacity * shownOpacity_ * leavingFrom_ * (1 - cardFade_);
        placeScaled(leavingItem_, side, state_.cardScale, side, corner);
        leavingItem_->setOpacity(opacity);
        leavingItem_->setVisible(opacity > 0);
    }
    placeScaled(badgeItem_, side, state_.cardScale, side, corner);
    badgeItem_->setOpacity(state_.cardOpacity * shownOpacity_);

    const bool mark = state_.markShown && state_.markOpacity > 0;
    placeScaled(markItem_, MinimizedCornerView::markSide, state_.markScale, side, corner);
    markItem_->setOpacity(state_.markOpacity * shownOpacity_);
    markItem_->setAcceptedMouseButtons(state_.markTakesInput ? Qt::AllButtons : Qt::NoButton);
    if (markItem_->isVisible() != mark) markItem_->setVisible(mark);

    grip_->setStrokeOpacity(shownOpacity_);
    placeOverlays();
}

void PlayerView::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    if (auto* card = qobject_cast<CornerCardWidget*>(card_)) card->setReduceMotion(on);
    refresh();
}

void PlayerView::cancelGestures() { grip_->resetGesture(false); }

void PlayerView::fillMenu(QMenu& menu, CornerApp app) { CornerOptionsMenuItems::forApp(model_, app).addTo(menu); }

bool PlayerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != stage_->viewport() || event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    openContextMenu(*menuEvent, menuEvent->pos());
    return true;
}

void PlayerView::contextMenuEvent(QContextMenuEvent* event) {
    // The grip passes right clicks on to what is drawn beneath it.
    openContextMenu(*event, stage_->viewport()->mapFrom(this, event->pos()));
}

// A graphics proxy passes a context-menu event on only while it holds the
// scene's focus, and a scene has none in a window that never takes focus
// (the corner panel): hand the event to the widget drawn under the pointer
// here. The topmost card or mark that takes clicks there gets it first; one
// that ignores it (a point outside its outline) passes it on.
void PlayerView::openContextMenu(const QContextMenuEvent& event, QPoint stagePoint) {
    const QPointF scenePoint = stage_->mapToScene(stagePoint);
    for (QGraphicsItem* item : stage_->items(stagePoint)) {
        auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item);
        if (!proxy || !proxy->widget() || !proxy->isVisible() || !(proxy->acceptedMouseButtons() & Qt::RightButton)) {
            continue;
        }
        QWidget* widget = proxy->widget();
        const QPoint local = proxy->mapFromScene(scenePoint).toPoint();
        QWidget* target = widget->childAt(local);
        if (!target) target = widget;
        QContextMenuEvent forwarded(event.reason(), target->mapFrom(widget, local), event.globalPos(),
                                    event.modifiers());
        QCoreApplication::sendEvent(target, &forwarded);  // climbs to the card while ignored
        if (forwarded.isAccepted()) return;
    }
}

}  // namespace perchlight
