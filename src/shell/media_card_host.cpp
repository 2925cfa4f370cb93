/*
 * Keeps one current media card in step with the root model and crossfades whenever that card has
 * to be replaced. A model signal leads to refresh, which sizes the host and goes to showEmpty or
 * showPlayer; these keep the card they have or build a new one and hand both to replaceCard. A
 * single animation from 0 to 1 then drives applyTransition, and finishTransition deletes the old
 * card, whether the animation ended by itself or was cut short. The free functions copy model
 * state into card values and wrap model operations as callbacks.
 */
#include "shell/media_card_host.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <cmath>

#include "core/corner_app.h"
#include "core/settings_page_id.h"
#include "media/artwork.h"
#include "media/empty_media_card.h"
#include "media/now_playing_service.h"
#include "shell/app_model.h"
#include "shell/card_transition.h"

namespace perchlight {

namespace {

// A snapshot without a player ID gives "empty" too, so successive players that lack an ID count as
// one and share a card.
QString identityOf(const std::optional<PlaybackSnapshot>& snapshot) {
    return QString::fromStdString(snapshot ? snapshot->playerID().value_or("empty") : "empty");
}

}  // namespace

PlayerCardValues playerCardValues(const AppModel& model, bool dark) {
    PlayerCardValues values;
    if (const auto snapshot = model.currentSnapshot()) values.snapshot = *snapshot;
    values.tint = systemOrangeColor();
    if (MediaFeature* media = model.media()) {
        if (NowPlayingService* service = media->service()) {
            values.artwork = service->artwork();
            // An invalid tint leaves the orange set above in place, as does a missing media
            // feature or service.
            if (service->tint().isValid()) values.tint = service->tint();
            if (service->commandError()) values.commandError = QString::fromStdString(*service->commandError());
        }
        values.commandsBusy = media->commandPending();
    }
    if (PictureInPictureFeature* pip = model.browserPictureInPicture()) {
        // The media service's error wins; a picture in picture error shows only when there is
        // none.
        if (!values.commandError && pip->error()) values.commandError = QString::fromStdString(*pip->error());
        values.pictureInPictureBusy = pip->isBusy();
    }
    values.source = model.playerName();
    values.corner = model.effectiveCorner();
    values.shapeStyle = model.effectiveCornerShape();
    values.artworkTint = model.preferences().artworkTint();
    values.playerIndex = model.playerIndex();
    values.playerCount = model.playerCount();
    values.feedback = model.gestureFeedback();
    values.canCloseChromeTab = model.canCloseChromeTab();
    values.canOpenPictureInPicture = model.canOpenPictureInPicture();
    values.dark = dark;
    return values;
}

PlayerCardActions playerCardActions(AppModel& model) {
    // The callbacks hold a guarded pointer because a card may still call them after the model is
    // destroyed; each then does nothing.
    QPointer<AppModel> owner(&model);
    PlayerCardActions actions;
    actions.onBrowse = [owner](int step) {
        if (owner) owner->perform(PlayerGestureAction::browse(step));
    };
    actions.onControl = [owner](MediaCommand command) {
        if (owner) owner->send(command);
    };
    actions.onOpenSource = [owner] {
        if (owner) owner->openPlayerApp();
    };
    actions.onSeek = [owner](double position, const PlaybackSnapshot& track) {
        if (owner) owner->seekTo(position, track);
    };
    actions.onScrubbing = [owner](bool scrubbing) {
        // Only a change of state reaches the model, so repeated reports of the same scrub state
        // are dropped here.
        if (owner && owner->isMediaScrubbing() != scrubbing) owner->setMediaScrubbing(scrubbing);
    };
    actions.onCloseChromeTab = [owner] {
        if (owner) owner->showChromeTabs();
    };
    actions.onPictureInPicture = [owner] {
        if (owner) owner->openPictureInPicture();
    };
    actions.onControlHelp = [owner] {
        if (owner) owner->openSettings(SettingsPageID::players);
    };
    return actions;
}

MediaCardHost::MediaCardHost(AppModel& model, std::function<bool()> dark, std::function<void(QMenu&)> fillMenu,
                             QWidget* parent)
    : QWidget(parent), model_(model), dark_(std::move(dark)), fillMenu_(std::move(fillMenu)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The animation must exist before the first refresh below, because that refresh builds a card
    // and replaceCard stops the animation even when nothing is leaving.
    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    connect(transition_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyTransition(value.toDouble()); });
    connect(transition_, &QVariantAnimation::finished, this, &MediaCardHost::finishTransition);
    connect(&model_, &AppModel::changed, this, &MediaCardHost::refresh);
    connect(&model_, &AppModel::gestureFeedbackChanged, this, &MediaCardHost::refresh);
    refresh();
}

// A transition already running keeps its timing, since replaceCard reads the flag only when it
// starts one. The refresh passes the flag to a player card at once.
void MediaCardHost::setReduceMotion(bool on) {
    reduceMotion_ = on;
    refresh();
}

QSize MediaCardHost::sizeHint() const {
    const int side = static_cast<int>(CornerGeometry::side(model_.effectiveCornerShape()));
    return {side, side};
}

void MediaCardHost::refresh() {
    const int side = static_cast<int>(CornerGeometry::side(model_.effectiveCornerShape()));
    if (size() != QSize(side, side)) resize(side, side);
    const bool dark = dark_ ? dark_() : false;
    if (!model_.currentSnapshot()) {
        showEmpty();
        empty_->setCorner(model_.effectiveCorner());
        empty_->setShapeStyle(model_.effectiveCornerShape());
        empty_->setDark(dark);
        return;
    }
    PlayerCardValues values = playerCardValues(model_, dark);
    values.reduceMotion = reduceMotion_;
    showPlayer(values);
}

void MediaCardHost::showEmpty() {
    if (empty_) return;
    QWidget* leaving = player_;
    // The member is cleared before the fade, so playerCard() gives null while the old card is
    // still visible as leavingCard().
    player_ = nullptr;
    playerIdentity_.clear();
    empty_ = new EmptyMediaCard(this);
    empty_->setMenuFiller(fillMenu_);
    empty_->show();
    replaceCard(leaving, empty_);
}

void MediaCardHost::showPlayer(const PlayerCardValues& values) {
    const QString identity = identityOf(values.snapshot);
    // The same player is updated in place, so a new track or a pause causes no fade and keeps the
    // card's own state.
    if (player_ && identity == playerIdentity_) {
        player_->setValues(values);
        return;
    }
    // At most one of player_ and empty_ is set here. On the first refresh both are null, so
    // leaving is null and replaceCard places the card without animating.
    QWidget* leaving = player_ ? static_cast<QWidget*>(player_) : empty_;
    empty_ = nullptr;
    playerIdentity_ = identity;
    player_ = new PlayerCard(this);
    player_->setActions(playerCardActions(model_));
    player_->setCornerMenuFiller(fillMenu_);
    player_->setValues(values);
    // A child added to a widget that is already visible stays hidden until it is shown explicitly.
    player_->show();
    replaceCard(leaving, player_);
}

double MediaCardHost::cardOpacity(const QWidget* card) {
    const auto* effect = card ? qobject_cast<const QGraphicsOpacityEffect*>(card->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1;
}

namespace {

// The effect is created on the first call and reused on later ticks; the card owns it.
void setCardOpacity(QWidget* card, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(card);
        card->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace

// The first card is simply there; every later one replaces the one before
// with a transition (a player's on the media card's own timing).
void MediaCardHost::replaceCard(QWidget* leaving, QWidget* entering) {
    // If B is still replacing A when C arrives, A is deleted and B jumps to full strength at
    // position 0, so B then leaves from a settled state.
    finishTransition();  // a card still leaving from an earlier change goes at once
    if (!leaving) {
        entering->move(0, 0);
        return;
    }
    const int direction = model_.media() ? model_.media()->browseDirection() : 0;
    const CardTransition transition = playerCardTransition(reduceMotion_, direction);
    // Only players move; the empty card only fades.
    const auto offsetOf = [&](const QWidget* card) {
        return qobject_cast<const PlayerCard*>(card) ? transition.offset : 0;
    };
    leaving_ = leaving;
    entering_ = entering;
    // The offsets have opposite signs: with an offset of 40 the new player moves from 40 to 0
    // while the old one moves from 0 to -40.
    leavingOffset_ = -offsetOf(leaving);
    enteringOffset_ = offsetOf(entering);
    // Clicks pass through the old card while it fades, so its buttons can't act for a player that
    // is no longer shown.
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving->stackUnder(entering);
    transition_->setDuration(transition.milliseconds);
    transition_->setEasingCurve(transition.curve);
    // The starting state is applied by hand so that the new card isn't at full strength before the
    // first tick.
    applyTransition(0);
    transition_->start();
}

// The progress arrives already eased. At 0.25 with offsets 40 and -40, the entering card has
// opacity 0.25 at x 30 and the leaving one 0.75 at x -10.
void MediaCardHost::applyTransition(double progress) {
    if (entering_) {
        setCardOpacity(entering_, progress);
        entering_->move(static_cast<int>(std::lround(enteringOffset_ * (1 - progress))), 0);
    }
    if (leaving_) {
        setCardOpacity(leaving_, 1 - progress);
        leaving_->move(static_cast<int>(std::lround(leavingOffset_ * progress)), 0);
    }
}

// Calling this with no transition under way is harmless: stopping a stopped animation, deleting
// null and clearing a null pointer change nothing.
void MediaCardHost::finishTransition() {
    transition_->stop();
    // The guarded pointer becomes null by itself on deletion, whereas entering_ lives on as the
    // current card and has to be cleared by hand below.
    delete leaving_;
    if (entering_) {
        // Drawn plainly again: an effect renders the card off screen first.
        entering_->setGraphicsEffect(nullptr);
        entering_->move(0, 0);
    }
    entering_ = nullptr;
}

}  // namespace perchlight
