#pragma once

#include <vector>

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QTransform>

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

// One of those parts for a painter that scales (the corner's size, the
// screen's scale factor): cut on the device's pixels, so that the parts meet
// without a gap or an overlap and a card painted part by part equals the
// card painted whole.
struct DevicePaintArea {
    QPainterPath clip;  // the part's device pixels exactly, in the painter's coordinates
    QRect bounds;  // the painter's whole units covering them
};

// The device pixels a region of the painter's coordinates touches.
QRegion deviceRegionOf(const QRegion& region, const QTransform& toDevice);

// `deviceRegion` (device pixels) cut as `separatelyPaintedAreas` cuts it,
// each part given back in the painter's coordinates through `toDevice` (the
// painter's device transform); none when it is best painted at once, or when
// the transform does not keep rectangles upright.
std::vector<DevicePaintArea> devicePaintAreas(const QRegion& deviceRegion, const QTransform& toDevice, int largestSide,
                                              int atOnceSide);

}  // namespace perchlight
