#pragma once

#include <vector>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the corner sits on a screen. Horizontally it keeps clear of panels
// and docks at the side (it uses the visible frame); vertically it sits on the
// screen's bottom edge, or on top of a panel that holds that edge beneath it,
// raised by the inset, and never higher than the top of the visible frame
// allows. A panel that holds the bottom edge elsewhere (a centred dock that
// stops short of the corner) leaves it on the edge: the visible frame alone
// cannot tell the two apart, so the panels come as their own rectangles.
// A panel that keeps no strut (one that hides itself) counts as one that
// does, with the area it takes when shown: the corner sits above it, or
// beside it at the side, where it reaches the corner's column or rows.
namespace CornerPlacement {

// The panels of one screen the corner keeps clear of, in Qt's top-left
// coordinates, each clipped to the screen.
struct Panels {
    // Along the bottom edge: those with a strut, and those without one.
    std::vector<Rect> bottom;
    // Along the left and right edges without a strut (a strut's side is out
    // of the available area already).
    std::vector<Rect> left;
    std::vector<Rect> right;
};

// The inset in use: a negative inset counts as 0, a non-finite one as 20.
double effectiveInset(double inset);

// The bottom-left origin of the corner square, in a space whose origin is at
// the bottom left and whose y grows upwards (the frames are given in it too).
// `panelHeight` is how far a panel beneath the square reaches up from the
// screen's bottom edge (see `bottomPanelHeight`); not finite or negative counts as 0.
Point origin(Rect screenFrame, Rect visibleScreen, Size playerSize, PlayerCorner corner, double inset,
             double panelHeight = 0);

// How far up from the screen's bottom edge the panels reach that lie beneath
// the horizontal span [minX, maxX]: the highest top of those that overlap the
// span and the screen, measured from the screen's bottom; 0 for none.
// Qt's top-left coordinates; each panel is clipped to the screen first.
double bottomPanelHeight(Rect screenFrame, const std::vector<Rect>& bottomPanels, double minX, double maxX);

// Mirrors a rectangle top to bottom within a screen's vertical span. This is
// the one conversion between Qt's top-left screen coordinates and the y-up
// space of `origin`, and its own inverse; the screen itself maps onto itself.
Rect flipped(Rect rect, Rect screenFrame);

// The corner square in Qt's top-left coordinates, from a screen's geometry,
// its available geometry (without the panels that keep a strut) and the
// panels known along its edges (none where the desktop does not tell). A side
// panel beside the square's rows narrows the available area as a strut
// would; the square is then placed again once, on the bottom panels under
// its new column.
Rect squareFrame(Rect screenGeometry, Rect availableGeometry, double side, PlayerCorner corner, double inset,
                 const Panels& panels = {});
// The corner window: the square with its transparent margin on the sides
// that face into the screen (CornerGeometry::squareOriginInPanel).
Rect panelFrame(Rect screenGeometry, Rect availableGeometry, CornerShapeStyle style, PlayerCorner corner, double inset,
                const Panels& panels = {});

}  // namespace CornerPlacement

}  // namespace perchlight
