#pragma once

#include <QPixmap>

#include "platform/player_background.h"

class QPainter;

namespace perchlight {

// The backdrop behind a card's content, drawn once into a picture at the
// screen's device pixel ratio and reused for every redraw of the content (a
// ticking time, a moving bar), so a redraw costs one copy instead of the
// gradients, the artwork and the shadow again. The picture is drawn anew
// only when what the backdrop shows changes.
class CardBackdrop {
public:
    // Paints the backdrop into the square (0, 0, side, side) of the painter.
    void paint(QPainter& painter, const PlayerBackground& background, qreal devicePixelRatio);
    // Whether the last paint drew the picture anew (for tests of the cache).
    bool lastPaintRedrew() const { return lastPaintRedrew_; }

private:
    bool matches(const PlayerBackground& background, qreal devicePixelRatio) const;

    QPixmap pixmap_;
    PlayerBackground drawn_;
    bool lastPaintRedrew_ = false;
};

}  // namespace perchlight
