#pragma once

#include <vector>

#include <QGraphicsProxyWidget>
#include <QRect>

namespace perchlight {

// A card's item in the corner's scene. The scene merges the updates an item
// asks for into their bounding box, and the item draws the card through an
// offscreen picture of the area (at the corner's idle opacity): two small
// areas at the card's two ends would be a box of most of the card, large
// enough for the raster engine to hand its fills to its thread pool and wake
// one thread per core. This item draws a small exposed region area by area
// instead, so one paint of the view, and one flush to the display, carries a
// timed update's several small areas. A corner card that offers it draws
// each of those areas into a small picture of the item's own, blended as a
// render's picture is, without a render's paint event and redirection.
class CardSceneItem : public QGraphicsProxyWidget {
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Draws `region` of the card (its coordinates, the painter's as well)
    // as a render of it at less than full opacity does; false when the card
    // cannot draw it alone.
    bool paintAlone(QPainter& painter, QWidget& card, const QRegion& region);

    std::vector<uchar> pixels_;  // the small picture's, kept between paints
};

// Asks for the repaint of several small areas of `card` (in its own
// coordinates) at once: in the corner's scene straight from the views that
// show it, past the scene's merging; alone as one region of the card.
void updateCardAreas(QWidget& card, const std::vector<QRect>& areas);

}  // namespace perchlight
