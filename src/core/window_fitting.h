#pragma once

#include <optional>

#include "core/geometry.h"

// Where the app's own windows go on a screen: inside the screen's available
// area (its work area, without panels), title bar included, whatever the
// screen's size and scale. Pure values in the screen's logical pixels; any
// thread; no failures.
namespace perchlight {

// What the window manager adds around a window's content (its title bar above).
struct FrameMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// The content rectangle of a window of `content` moved, size kept, so that
// its frame lies inside `available`; along an axis where the frame is larger
// than the area, the frame starts at the area's start (the title bar and the
// close button stay reachable).
Rect keptWithin(const Rect& available, const Rect& content, const FrameMargins& frame);

// The content rectangle of a window that wants `wanted`: that size where it
// fits with its frame, else the largest that does (never below `smallest`);
// at `remembered` (a content rectangle of an earlier session, its size not
// kept) or else centred, then brought inside the area, frame included.
Rect fittedWindow(const Rect& available, const Size& wanted, const FrameMargins& frame,
                  const std::optional<Point>& remembered, const Size& smallest = {320, 240});

}  // namespace perchlight
