#pragma once

#include <vector>

#include <QRegion>

namespace perchlight {

// The largest side, in device pixels, of an area a card paints at once for a
// timed update: few enough rows that neither the backdrop's copy nor the
// corner's blend of the card reaches the raster engine's thread pool (it takes
// a blend of more than about a hundred rows and wakes one thread per core).
inline constexpr int cardTimedAreaSide = 64;

// How to paint `region` so that no fill reaches the pool: the parts to paint
// one after the other (they do not overlap, cover the region together, and
// each fits in a square of `largestSide`), or none when the region is best
// painted at once. A small region (a timed update's few stretches, far apart
// or in a line along an edge, cut by the window's rounded outline into a row
// each) is cut into such parts; a large one (the whole card drawn anew, an
// expose) is painted at once, as cutting it would only repeat the work, and
// so is one whose bounding box is at most `atOnceSide` a side (at least
// `largestSide`: a little more lets an area the scene grew by a margin pass).
std::vector<QRegion> separatelyPaintedAreas(const QRegion& region, int largestSide, int atOnceSide);

}  // namespace perchlight
