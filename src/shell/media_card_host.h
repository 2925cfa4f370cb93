#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "media/empty_media_card.h"
#include "media/player_card.h"

class QMenu;
class QPropertyAnimation;

namespace perchlight {

class AppModel;

// The values the media card shows, as the root model holds them now.
PlayerCardValues playerCardValues(const AppModel& model, bool dark);
// The card's actions, each one an operation of the root model.
PlayerCardActions playerCardActions(AppModel& model);

// The corner's media card: the player card while the model has a snapshot,
// the empty media card otherwise. It follows the model's changes itself. The
// player card is made anew for each player (a new player starts without a
// scrub), sliding in from the side the user browsed towards.
class MediaCardHost final : public QWidget {
    Q_OBJECT

public:
    // `dark` tells the corner's colour scheme now; `fillMenu` appends the
    // corner's shared items for the media card to a menu.
    MediaCardHost(AppModel& model, std::function<bool()> dark, std::function<void(QMenu&)> fillMenu,
                  QWidget* parent = nullptr);

    PlayerCard* playerCard() const { return player_; }
    EmptyMediaCard* emptyCard() const { return empty_; }
    void setReduceMotion(bool on);

    QSize sizeHint() const override;

private:
    void refresh();
    void showPlayer(const PlayerCardValues& values);
    void showEmpty();

    AppModel& model_;
    std::function<bool()> dark_;
    std::function<void(QMenu&)> fillMenu_;
    bool reduceMotion_ = false;
    QPointer<PlayerCard> player_;
    QPointer<EmptyMediaCard> empty_;
    QString playerIdentity_;
    QPointer<QPropertyAnimation> slide_;
};

}  // namespace perchlight
