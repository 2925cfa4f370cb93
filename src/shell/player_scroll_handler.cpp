/*
 * Takes wheel events from the panel's window and turns them into card switches, player actions or
 * card scrolls. handleScroll() is a row of gates: is the panel in use, is the point on the figure,
 * does a drag own the pointer, does the switch recogniser claim the event, can the card scroll.
 * What passes them goes to routeTrackpad() or routeWheel(). The recognisers remember earlier
 * events, so the gates that end the row also reset them, or half a gesture could resume later on
 * another card.
 */
#include "shell/player_scroll_handler.h"

#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "input/corner_pointer.h"
#include "shell/app_model.h"
#include "shell/corner_hosting_view.h"

namespace perchlight {

namespace {

// An app not listed counts as scrollable, but handleScroll() still wants a target for it unless it
// is the media card.
bool hasScrollGestures(CornerApp app) {
    switch (app) {
    case CornerApp::pomodoro:
    case CornerApp::systemStats:
    case CornerApp::timer: return false;
    default: return true;
    }
}

// The item a two-finger gesture over the media card stays on: the player
// and its track.
std::string mediaItemKey(const PlaybackSnapshot& snapshot) {
    // Player "a" with track "b" gives "a:b"; with neither known the key is "empty:", so a gesture
    // can be followed even then.
    return snapshot.playerID().value_or("empty") + ":" + snapshot.trackIdentifier.value_or("");
}

bool isTrackpadGesture(const ScrollEventFacts& facts) {
    return facts.precise && (facts.phase != ScrollPhase::none || facts.momentum);
}

}  // namespace

CardScrollTarget* cardScrollTarget(AppModel& model, CornerApp app) {
    FeatureService* service = nullptr;
    switch (app) {
    case CornerApp::reminders: service = model.reminders(); break;
    case CornerApp::aiUsage: service = model.aiUsage(); break;
    case CornerApp::agents: service = model.agents(); break;
    case CornerApp::calendar: service = model.calendar(); break;
    default: return nullptr;
    }
    // Gives null both for a missing service and for one that does not implement the interface, so
    // callers must expect null.
    return dynamic_cast<CardScrollTarget*>(service);
}

PlayerScrollHandler::PlayerScrollHandler(QWidget* panel, AppModel& model, QObject* parent)
    : QObject(parent), panel_(panel), model_(&model) {
    // The destructor still gets here through stop() and resetCardTargets(), perhaps after the
    // model is gone; the weak pointer then yields no target.
    QPointer<AppModel> weakModel(&model);
    cardTargets_ = [weakModel](CornerApp app) -> CardScrollTarget* {
        return weakModel ? cardScrollTarget(*weakModel, app) : nullptr;
    };
    if (panel) panel->installEventFilter(this);
    watchWindow();
}

PlayerScrollHandler::~PlayerScrollHandler() { stop(); }

// Final: nothing clears the flag, and watchWindow() and handleScroll() both check it. Calling it
// twice does no harm, as the destructor does after an explicit stop.
void PlayerScrollHandler::stop() {
    if (panel_) panel_->removeEventFilter(this);
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    stopped_ = true;
    appSwitchRecognizer_.reset();
    resetGestures();
}

// The panel's window exists only while it is shown and may be made anew.
void PlayerScrollHandler::watchWindow() {
    if (stopped_ || !panel_) return;
    QWindow* window = panel_->windowHandle();
    // Also covers a panel without a window yet: both are null, and the next Show or WinIdChange
    // event tries again.
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window) window->installEventFilter(this);
}

bool PlayerScrollHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && panel_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) watchWindow();
        return false;
    }
    if (watched == window_ && window_ && event->type() == QEvent::Wheel) {
        // Returning true from an event filter keeps the event from the window, and so from the
        // widgets in it.
        return handleScroll(static_cast<QWheelEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

CardScrollTarget* PlayerScrollHandler::target(CornerApp app) const {
    return cardTargets_ ? cardTargets_(app) : nullptr;
}

void PlayerScrollHandler::resetCardTargets() {
    // Goes through all apps, since the card that was tracking a gesture may no longer be the one
    // shown.
    for (const CornerApp app : allCornerApps) {
        if (CardScrollTarget* card = target(app)) card->resetTrackpadGesture();
    }
}

// Leaves the app switch recogniser alone: handleScroll() calls this while that recogniser is in
// the middle of a scroll of its own, which must go on. Callers that want it cleared too do so
// themselves.
void PlayerScrollHandler::resetGestures() {
    recognizer_.reset();
    wheelRecognizer_.reset();
    resetCardTargets();
    wheelTrack_.reset();
    gestureApp_.reset();
    gesturePlayerID_.reset();
}

// Forgets everything and returns false, so that the event passes on.
bool PlayerScrollHandler::giveUp() {
    resetGestures();
    appSwitchRecognizer_.reset();
    return false;
}

bool PlayerScrollHandler::handleScroll(QWheelEvent* event) {
    return handleScroll(scrollEventFacts(*event), event->position());
}

bool PlayerScrollHandler::handleScroll(const ScrollEventFacts& facts, QPointF panelPoint) {
    if (stopped_ || !panel_ || !model_) return giveUp();
    AppModel& model = *model_;
    if (!panel_->isVisible() || !model.preferences().showPlayer()) return giveUp();
    const std::optional<CornerApp> visible = model.visibleApp();
    if (!visible) return giveUp();
    if (!cornerPointInPanel({panelPoint.x(), panelPoint.y()}, model.effectiveCorner(), model.effectiveCornerShape(),
                            model.cornerExpansion())) {
        return giveUp();
    }

    // Any real movement over the corner is the user taking over.
    if (!facts.momentum && (facts.deltaX != 0 || facts.deltaY != 0)) {
        if (SmartFocusFeature* smartFocus = model.smartFocus()) smartFocus->keepPresentedApp();
    }
    // A scroll is not a four-finger tap.
    if (!hosting_) hosting_ = panel_->findChild<CornerHostingView*>();
    if (hosting_) hosting_->cancelFavoriteDoubleTap();

    // Scrubbing the progress line or resizing the corner owns the pointer.
    if (model.isMediaScrubbing() || model.cornerDragExpansion()) {
        resetGestures();
        appSwitchRecognizer_.reset();
        return true;
    }

    // Asked before the card is looked at, so that switching also works over cards without scroll
    // gestures.
    const AppSwitchScrollRecognizer::Result result = appSwitchRecognizer_.consume(
        facts.deltaX, facts.deltaY, facts.precise, facts.inverted, facts.phase, facts.momentum, facts.modifiers,
        model.preferences().appSwitchScroll(), facts.time);
    // A claimed event is swallowed even when it yields no step.
    if (result.kind != AppSwitchScrollRecognizer::Result::Kind::passThrough) {
        resetGestures();
        if (result.kind == AppSwitchScrollRecognizer::Result::Kind::switchApps) {
            model.selectAppByOffset(result.step);
        } else if (result.kind == AppSwitchScrollRecognizer::Result::Kind::switchFavorites) {
            model.selectFavoriteByOffset(result.step);
        }
        return true;
    }

    const CornerApp app = *visible;
    // The media card is driven through the model and needs no target.
    if (!hasScrollGestures(app) || (app != CornerApp::media && !target(app))) {
        resetGestures();
        return false;
    }
    // An empty gestureApp_ differs from every app, so the first scroll after a reset comes through
    // here too.
    if (gestureApp_ != app) {
        recognizer_.reset();
        wheelRecognizer_.reset();
        resetCardTargets();
        gestureApp_ = app;
    }
    return isTrackpadGesture(facts) ? routeTrackpad(facts, app) : routeWheel(facts, app);
}

// A gesture that began on "a:1" is refused once the key is "a:2", until the next began phase
// stores a new key. After a reset nothing is stored, so an update without a beginning is refused
// as well.
bool PlayerScrollHandler::followsItem(const std::string& key, ScrollPhase phase) {
    if (phase == ScrollPhase::began) gesturePlayerID_ = key;
    return gesturePlayerID_ == key;
}

bool PlayerScrollHandler::routeTrackpad(const ScrollEventFacts& facts, CornerApp app) {
    if (facts.phase == ScrollPhase::began) wheelRecognizer_.reset();

    if (app == CornerApp::media) {
        const std::optional<PlaybackSnapshot> snapshot = model_->currentSnapshot();
        if (!snapshot) return false;
        if (!followsItem(mediaItemKey(*snapshot), facts.phase)) {
            // A new track or player took over mid-gesture: the rest of it is
            // swallowed without reaching the player.
            recognizer_.reset();
            return true;
        }
        if (const std::optional<PlayerGestureAction> action = recognizer_.consume(
                facts.deltaX, facts.deltaY, facts.phase, facts.precise, facts.momentum, facts.inverted)) {
            model_->perform(*action);
        }
        return true;
    }

    // Not null here: handleScroll() lets a card other than media through only if it has a target.
    CardScrollTarget* card = target(app);
    // A card that names no item takes every event of the gesture.
    if (const std::optional<std::string> key = card->gestureItemKey()) {
        if (!followsItem(*key, facts.phase)) return true;
    }
    card->trackpadScroll(facts.deltaX, facts.deltaY, facts.phase, facts.precise, facts.momentum, facts.inverted);
    return true;
}

bool PlayerScrollHandler::routeWheel(const ScrollEventFacts& facts, CornerApp app) {
    // The tail of a phased scroll whose start went elsewhere.
    if (facts.momentum || facts.phase == ScrollPhase::ended || facts.phase == ScrollPhase::cancelled) return true;
    const auto held = facts.modifiers;
    if (held.contains(AppSwitchShortcut::Modifiers::control()) ||
        held.contains(AppSwitchShortcut::Modifiers::option()) ||
        held.contains(AppSwitchShortcut::Modifiers::command())) {
        // A modified wheel means something else (zooming, another switch key).
        wheelRecognizer_.reset();
        return false;
    }
    // Taken once per wheel sequence, before the event is consumed, so that later steps can be
    // compared with the track the sequence began on.
    if (wheelRecognizer_.beginsSequence(facts.time)) wheelTrack_ = model_->currentSnapshot();

    CardScrollTarget* card = app == CornerApp::media ? nullptr : target(app);
    const bool continuous = card && card->scrollsContinuously();
    const std::optional<CornerWheelAction> action =
        wheelRecognizer_.consume(facts.deltaX, facts.deltaY, facts.precise, facts.inverted,
                                 held.contains(AppSwitchShortcut::Modifiers::shift()), continuous, facts.time);
    // No step has come of it yet, but the event belongs to the wheel sequence and is swallowed.
    if (!action) return true;

    if (card) {
        card->wheel(*action);
        return true;
    }
    switch (action->kind) {
    case CornerWheelAction::Kind::horizontal: model_->perform(PlayerGestureAction::browse(action->step)); break;
    case CornerWheelAction::Kind::vertical: {
        // Only while the track the wheel began on still plays.
        const std::optional<PlaybackSnapshot> current = model_->currentSnapshot();
        // Without a track at the start or now there is nothing to compare, and the step is
        // dropped.
        if (wheelTrack_ && current && wheelTrack_->matchesTrack(*current)) {
            // A step of 2 seeks by twice seekSeconds, and the sign of the step gives the
            // direction.
            model_->perform(PlayerGestureAction::seek(action->step * PlayerGestureRecognizer::seekSeconds));
        }
        break;
    }
    case CornerWheelAction::Kind::scroll: break;
    }
    return true;
}

}  // namespace perchlight
