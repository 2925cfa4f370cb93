#include "shell/media_card_host.h"

#include <QPropertyAnimation>

#include "core/corner_app.h"
#include "core/settings_page_id.h"
#include "media/artwork.h"
#include "media/empty_media_card.h"
#include "media/now_playing_service.h"
#include "shell/app_model.h"

namespace perchlight {

namespace {

constexpr int slideMilliseconds = 300;
constexpr int slideDistance = 56;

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
            if (service->tint().isValid()) values.tint = service->tint();
            if (service->commandError()) values.commandError = QString::fromStdString(*service->commandError());
        }
        values.commandsBusy = media->commandPending();
    }
    if (PictureInPictureFeature* pip = model.browserPictureInPicture()) {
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
    connect(&model_, &AppModel::changed, this, &MediaCardHost::refresh);
    connect(&model_, &AppModel::gestureFeedbackChanged, this, &MediaCardHost::refresh);
    refresh();
}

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
    if (player_) delete player_;
    playerIdentity_.clear();
    if (empty_) return;
    empty_ = new EmptyMediaCard(this);
    empty_->setMenuFiller(fillMenu_);
    empty_->move(0, 0);
    empty_->show();
}

void MediaCardHost::showPlayer(const PlayerCardValues& values) {
    if (empty_) delete empty_;
    const QString identity = identityOf(values.snapshot);
    const bool replacing = player_ && identity != playerIdentity_;
    if (replacing) delete player_;
    playerIdentity_ = identity;
    if (!player_) {
        player_ = new PlayerCard(this);
        player_->setActions(playerCardActions(model_));
        player_->setCornerMenuFiller(fillMenu_);
        player_->setValues(values);
        player_->show();
        const int direction = model_.media() && model_.media()->service() ? model_.media()->service()->browseDirection() : 0;
        if (replacing && direction != 0 && !reduceMotion_) {
            // The new player slides in from the side the user browsed towards.
            auto* slide = new QPropertyAnimation(player_, "pos", player_);
            slide->setDuration(slideMilliseconds);
            slide->setStartValue(QPoint(direction > 0 ? slideDistance : -slideDistance, 0));
            slide->setEndValue(QPoint(0, 0));
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
            slide_ = slide;
        } else {
            player_->move(0, 0);
        }
        return;
    }
    player_->setValues(values);
}

}  // namespace perchlight
