#pragma once

#include <functional>

#include <QWidget>

#include "core/corner_geometry.h"
#include "media/player_card_layout.h"

class QMenu;

namespace perchlight {

class CardButton;

// The card shown in the media card's place while nothing plays: "No media
// playing" with a hint, the corner's options button and the same items as
// its context menu, over the plain grey backdrop.
class EmptyMediaCard final : public QWidget {
    Q_OBJECT

public:
    explicit EmptyMediaCard(QWidget* parent = nullptr);

    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle shape);
    void setDark(bool dark);
    // Fills the options menu with the corner's shared items for the media card.
    using MenuFiller = std::function<void(QMenu&)>;
    void setMenuFiller(MenuFiller filler) { menuFiller_ = std::move(filler); }
    void fillMenu(QMenu& menu) const;

    const EmptyMediaCardLayout& layout() const { return layout_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void relayout();
    void showMenu(QRect anchor);

    PlayerCorner corner_ = PlayerCorner::right;
    CornerShapeStyle shape_ = CornerShapeStyle::straight;
    bool dark_ = false;
    EmptyMediaCardLayout layout_;
    CardButton* options_ = nullptr;
    MenuFiller menuFiller_;
};

}  // namespace perchlight
