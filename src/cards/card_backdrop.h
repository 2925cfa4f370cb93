#pragma once

#include <cstddef>
#include <functional>

#include <QPixmap>
#include <QRect>

#include "platform/player_background.h"

class QPainter;

namespace perchlight {

// What a card draws over its backdrop that changes as rarely (a placeholder
// symbol), and a number that changes whenever it does.
struct BackdropOverlay {
    std::function<void(QPainter&)> paint;
    std::size_t key = 0;
};

// The backdrop behind a card's content, drawn once into a picture at the
// screen's device pixel ratio and reused for every redraw of the content (a
// ticking time, a moving bar), so a redraw costs one copy instead of the
// gradients, the artwork and the shadow again. The picture is drawn anew
// only when what the backdrop shows changes.
class CardBackdrop {
public:
    // Paints the backdrop into the square (0, 0, side, side) of the painter.
    void paint(QPainter& painter, const PlayerBackground& background, qreal devicePixelRatio);
    // Copies only the part under `dirty`, without a clip path: a timed update
    // then stays one small copy, where the raster engine hands large or
    // clipped drawing to its thread pool. `cutToOutline` leaves out what
    // falls outside the outline; `overlay` is drawn into the picture.
    void paint(QPainter& painter, const QRect& dirty, const PlayerBackground& background, qreal devicePixelRatio,
               bool cutToOutline = false, const BackdropOverlay& overlay = {});
    // Whether the last paint drew the picture anew (for tests of the cache).
    bool lastPaintRedrew() const { return lastPaintRedrew_; }

private:
    bool matches(const PlayerBackground& background, qreal devicePixelRatio) const;

    QPixmap pixmap_;
    PlayerBackground drawn_;
    bool cutToOutline_ = false;
    std::size_t overlayKey_ = 0;
    bool lastPaintRedrew_ = false;
};

}  // namespace perchlight
