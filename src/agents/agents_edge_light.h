#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "core/corner_geometry.h"

class QPainter;

namespace perchlight {

// The Agents card's edge light, drawn once and then copied: the track and,
// for each step of the light's run, the lit stretch, each into an image of
// the device pixels it covers, cut by the card's outline. A tick repaints a
// few small areas, and each area then copies a piece of two images instead
// of stroking the edge again; the pixels are those a stroke onto the card
// gives, as the images follow the card's device pixels. Main thread only.
class AgentsEdgeLight {
public:
    // What the pictures depend on besides the step.
    struct Look {
        PlayerCorner corner = PlayerCorner::right;
        CornerShapeStyle shape = CornerShapeStyle::straight;
        QRgb track = 0;  // the track's colour, with its opacity
        bool operator==(const Look&) const = default;
    };

    // Draws the track and, when `step` is set, the light at that step (of
    // AgentsCardTexts::edgeLightSteps) within `region`: only the tiles it
    // touches are copied, each once. False, drawing nothing, when the
    // painter's device pixels are not whole multiples of the card's points
    // (the caller then strokes the edge itself).
    bool paint(QPainter& painter, const QRegion& region, const Look& look, std::optional<int> step);

    // Pictures drawn over the light's life, for tests.
    int picturesDrawn() const { return picturesDrawn_; }

private:
    struct Picture {
        QPoint origin;  // in the card's points
        QImage image;  // at the device scale
        int tile = 1;  // the side of a tile, in points
        int columns = 0;
        std::vector<bool> drawn;  // per tile, row by row: whether it holds any pixel
    };
    Picture draw(const QPainterPath& path, const QPen& pen, const QPainterPath& outline, int scale);
    static void copy(QPainter& painter, const QRegion& region, const Picture& picture, int scale);

    // The pictures of one look at one device scale. A card may be drawn at
    // two scales in turn (on the screen and into a picture of it), so the
    // last few are kept.
    struct Pictures {
        Look look;
        int scale = 0;
        std::optional<Picture> track;
        std::map<int, Picture> steps;
    };
    Pictures& picturesFor(const Look& look, int scale);

    std::vector<Pictures> kept_;  // most recent last
    int picturesDrawn_ = 0;
};

}  // namespace perchlight
