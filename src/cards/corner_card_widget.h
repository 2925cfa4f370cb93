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
