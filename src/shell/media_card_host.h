#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "media/empty_media_card.h"
#include "media/player_card.h"

class QMenu;
class QVariantAnimation;

namespace perchlight {

class AppModel;

// The values the media card shows, as the root model holds them now.
PlayerCardValues playerCardValues(const AppModel& model, bool dark);
// The card's actions, each one an operation of the root model.
PlayerCardActions playerCardActions(AppModel& model);

// The corner's media card: the player card while the model has a snapshot,
// the empty media card otherwise. It follows the model's changes itself. The
// player card is made anew for each player (a new player starts without a
// scrub). Each change of card fades the new one in while the old one fades
// out; after a browse the new player also comes in from the side the user
// browsed towards while the old one leaves on the other side.
class MediaCardHost final : public QWidget {
    Q_OBJECT

public:
    // `dark` tells the corner's colour scheme now; `fillMenu` appends the
    // corner's shared items for the media card to a menu.
    MediaCardHost(AppModel& model, std::function<bool()> dark, std::function<void(QMenu&)> fillMenu,
                  QWidget* parent = nullptr);

    PlayerCard* playerCard() const { return player_; }
    EmptyMediaCard* emptyCard() const { return empty_; }
    // The card shown before, while it leaves.
    QWidget* leavingCard() const { return leaving_; }
    // The strength a card is drawn at now (1 outside a change of card).
    static double cardOpacity(const QWidget* card);
    void setReduceMotion(bool on);

    QSize sizeHint() const override;

private:
    void refresh();
    void showPlayer(const PlayerCardValues& values);
    void showEmpty();
    void replaceCard(QWidget* leaving, QWidget* entering);
    void applyTransition(double progress);
    void finishTransition();

    AppModel& model_;
    std::function<bool()> dark_;
    std::function<void(QMenu&)> fillMenu_;
    bool reduceMotion_ = false;
    QPointer<PlayerCard> player_;
    QPointer<EmptyMediaCard> empty_;
    QString playerIdentity_;
    QPointer<QWidget> leaving_;
    QPointer<QWidget> entering_;
    int leavingOffset_ = 0;
    int enteringOffset_ = 0;
    QVariantAnimation* transition_ = nullptr;
};

}  // namespace perchlight
