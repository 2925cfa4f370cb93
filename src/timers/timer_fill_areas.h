#pragma once

#include <optional>
#include <vector>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the Timer card's red wedge changes when its progress moves from one
// value to another: the thin slice between the two positions of its moving
// edge, which runs from the pivot on the card's outer corner to the inner
// edge. Its bounding box is most of the card, so it is handed on as several
// small areas along the edge, each at most `largestSide` on a side with
// `margin` around the slice for antialiasing, the one at the inner edge first.
// No value when the slice is too wide to cover that way (a large jump): the
// whole card is then repainted. An empty list when nothing moved.
std::optional<std::vector<Rect>> timerFillChangeAreas(double from, double to, Rect rect, PlayerCorner corner,
                                                      CornerShapeStyle style, double margin, double largestSide);

// The wedge as the card draws it: a polygon whose rounded rim passes through
// points at fixed angles from where it starts, so that as it grows only its
// moving end changes (points spread evenly over the rim would all shift a
// little at every step, and with them pixels all along the rim). Empty at no
// progress.
std::vector<Point> timerFillOutline(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style);

// The wedge's pivot and the end of its moving edge at a progress (clamped to
// 0…1), as the wedge is drawn.
Point timerFillPivot(Rect rect, PlayerCorner corner);
Point timerFillEdgeEnd(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style);

}  // namespace perchlight
