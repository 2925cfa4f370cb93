#pragma once

#include <functional>

#include <QColor>
#include <QRegion>
#include <QWidget>

#include "cards/card_backdrop.h"
#include "cards/card_geometry.h"
#include "core/corner_geometry.h"

class QMenu;
class QPainter;
class QPainterPath;

namespace perchlight {

class CardButton;

// The base of a corner card: the corner square it fills, the card backdrop
// inside the corner outline (drawn once and reused), the outline as the only
// area that takes clicks, and the corner's options menu (the card's "…"
// button and its context menu show the same items, which the shell fills in).
// A card adds its own children and draws its own layers over the backdrop.
class CornerCardWidget : public QWidget {
    Q_OBJECT
public:
    void setCorner(PlayerCorner corner);
    void setShapeStyle(CornerShapeStyle shape);
    // The corner's colour scheme (the backdrop's base and the label colours).
    void setDark(bool dark);

    // Whether the desktop asks for less motion; the corner tells the shown
    // card at once and whenever the desktop setting changes.
    void setReduceMotion(bool reduce);
    bool reducesMotion() const { return reduceMotion_; }

    PlayerCorner corner() const { return layout_.corner; }
    CornerShapeStyle shapeStyle() const { return layout_.shape; }
    CornerLayout cornerLayout() const { return layout_; }
    bool isDark() const { return dark_; }

    using MenuFiller = std::function<void(QMenu&)>;
    void setMenuFiller(MenuFiller filler);
    // The menu the card would show now (empty when no filler is set).
    void fillMenu(QMenu& menu) const;

    // Whether a point of the card lies inside the corner outline.
    bool hits(QPointF point) const;

    QSize sizeHint() const override;

    // Paints `region` of the card (its own coordinates) into `image` as a
    // render of the card into a picture does: the backdrop and the card's
    // own layers at full opacity, the region's bounding box at the image's
    // top left, `image` sized for the box at its device pixel ratio. Skips
    // the widget machinery a render goes through (a paint event, a painter
    // redirected onto the picture), which costs a timed update's small areas
    // more than their drawing. False, leaving `image` alone, when the card
    // does not offer it or a child widget that draws reaches the region: a
    // render then draws the children too.
    bool paintAreaAlone(QImage& image, const QRegion& region);

protected:
    // `tint` washes the backdrop only when `washesWithTint`.
    CornerCardWidget(QColor tint, bool washesWithTint, QWidget* parent);

    // A card whose colour follows what it shows (the AI Usage card's provider).
    void setTint(QColor tint);

    // Called after the corner, shape or scheme changed: place the children again.
    virtual void relayout() = 0;
    // A card with motion stops or starts it here.
    virtual void reduceMotionChanged() {}
    // Draws the card's own layers over the backdrop, clipped to the outline
    // (and to paintArea()).
    virtual void paintContent(QPainter& painter) = 0;
    // The area being painted, in the card's coordinates: a paint of a few
    // small areas draws each on its own.
    QRect paintArea() const { return paintArea_; }
    // The parts of paintArea() that are painted: often far less than the
    // box (a timed update's two small stretches at either end of it), so
    // what lies in the box between them need not be laid out or drawn.
    const QRegion& paintRegion() const { return paintRegion_; }

    // Whether paintContent keeps to the outline by itself (clipping with
    // clipToOutline whatever may cross it): the outline's clip, set for every
    // area a paint draws, is then left out. Clipping to a curved outline
    // costs a small area far more than drawing it.
    virtual bool keepsToOutline() const { return false; }
    void clipToOutline(QPainter& painter) const;

    // Whether paintAreaAlone may draw a timed update's areas: a card whose
    // timed updates change only what it draws itself says so.
    virtual bool paintsAreasAlone() const { return false; }

    // An options button whose press opens the menu below it.
    CardButton* makeMenuButton(const QString& help);
    QColor primary(double opacity = 1.0) const;
    QColor secondary() const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showMenu(QRect anchor);
    void applyGeometry();
    // A paint event's region on a painter of the card.
    void paintRegionOn(QPainter& painter, const QRect& bounds, const QRegion& region);
    // The backdrop and the card's content within `area` (only within `clip` when given).
    void paintWithin(QPainter& painter, const QRect& area, const QRegion& region, const QPainterPath* clip);

    QColor tint_;
    bool washesWithTint_;
    CornerLayout layout_;
    bool dark_ = false;
    bool reduceMotion_ = false;
    MenuFiller menuFiller_;
    CardBackdrop backdrop_;
    QRect paintArea_;
    QRegion paintRegion_;
};

}  // namespace perchlight
