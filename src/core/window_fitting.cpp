#include "core/window_fitting.h"

#include <algorithm>

namespace perchlight {

namespace {

// The start of a frame of `size` (before it, `before` of it is frame) kept
// inside [areaStart, areaStart + areaSize).
double frameStartWithin(double start, double size, double areaStart, double areaSize) {
    if (size >= areaSize) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaSize - size);
}

}  // namespace

Rect keptWithin(const Rect& available, const Rect& content, const FrameMargins& frame) {
    const double frameWidth = content.width + frame.left + frame.right;
    const double frameHeight = content.height + frame.top + frame.bottom;
    const double left = frameStartWithin(content.x - frame.left, frameWidth, available.x, available.width);
    const double top = frameStartWithin(content.y - frame.top, frameHeight, available.y, available.height);
    return {left + frame.left, top + frame.top, content.width, content.height};
}

Rect fittedWindow(const Rect& available, const Size& wanted, const FrameMargins& frame,
                  const std::optional<Point>& remembered, const Size& smallest) {
    const double roomWidth = available.width - frame.left - frame.right;
    const double roomHeight = available.height - frame.top - frame.bottom;
    const double width = std::max(std::min(wanted.width, roomWidth), std::min(smallest.width, wanted.width));
    const double height = std::max(std::min(wanted.height, roomHeight), std::min(smallest.height, wanted.height));
    Rect content{0, 0, width, height};
    if (remembered && remembered->isFinite()) {
        content.x = remembered->x;
        content.y = remembered->y;
    } else {
        // The content centred; where its title bar would then leave the area, moved down into it.
        content.x = available.midX() - width / 2;
        content.y = available.midY() - height / 2;
    }
    return keptWithin(available, content, frame);
}

}  // namespace perchlight
