#pragma once

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the corner sits on a screen. Horizontally it keeps clear of panels
// and docks at the side (it uses the visible frame); vertically it sits on the
// screen's true bottom edge, raised by the inset, and never higher than the
// top of the visible frame allows.
namespace CornerPlacement {

// The inset in use: a negative inset counts as 0, a non-finite one as 20.
double effectiveInset(double inset);

// The bottom-left origin of the corner square, in a space whose origin is at
// the bottom left and whose y grows upwards (the frames are given in it too).
Point origin(Rect screenFrame, Rect visibleScreen, Size playerSize, PlayerCorner corner, double inset);

// Mirrors a rectangle top to bottom within a screen's vertical span. This is
// the one conversion between Qt's top-left screen coordinates and the y-up
// space of `origin`, and its own inverse; the screen itself maps onto itself.
Rect flipped(Rect rect, Rect screenFrame);

// The corner square in Qt's top-left coordinates, from a screen's geometry
// and its available geometry (without panels and docks).
Rect squareFrame(Rect screenGeometry, Rect availableGeometry, double side, PlayerCorner corner, double inset);
// The corner window: the square with its transparent margin on the sides
// that face into the screen (CornerGeometry::squareOriginInPanel).
Rect panelFrame(Rect screenGeometry, Rect availableGeometry, CornerShapeStyle style, PlayerCorner corner, double inset);

}  // namespace CornerPlacement

}  // namespace perchlight
