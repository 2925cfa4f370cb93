#pragma once

#include <QPainterPath>

namespace perchlight {

// The outline of a line stroked along a path with round caps, for windows
// that must be cut to what they paint (no compositor to show translucency).
QPainterPath strokedArea(const QPainterPath& line, double width);

}  // namespace perchlight
