#pragma once

// Points that desktops send in the display server's own pixels (a tray
// host's click position), in Qt's logical coordinates. Under a scale factor
// (QT_SCALE_FACTOR, or one Qt takes from the screen's DPI) the two differ:
// Qt keeps each screen's top-left corner where the display server has it and
// divides the distance from there by the screen's device pixel ratio.
// Pure, apart from `logicalPointOfDevicePixel(QPoint)`, which reads the
// system's screens (main thread).

#include <vector>

#include <QPoint>
#include <QPointF>
#include <QRect>

namespace perchlight {

// A screen as Qt lays it out, with its device pixel ratio.
struct ScaledScreen {
    QRect geometry;  // logical
    double devicePixelRatio = 1;
};

// The screen's rectangle in the display server's pixels: the same top-left
// corner, its size times the ratio (taken as 1 when not positive).
QRect devicePixelRectOf(const ScaledScreen& screen);
// A point in the display server's pixels in the screen's logical
// coordinates, unrounded.
QPointF logicalPointOnScreen(QPoint devicePoint, const ScaledScreen& screen);

// `devicePoint` in the logical coordinates of the screen whose pixels hold
// it; on none, by the first screen's ratio (the primary one's), and as sent
// when there is no screen.
QPoint logicalPointOfDevicePixel(QPoint devicePoint, const std::vector<ScaledScreen>& screens);
QPoint logicalPointOfDevicePixel(QPoint devicePoint);  // on the system's screens, primary first

}  // namespace perchlight
