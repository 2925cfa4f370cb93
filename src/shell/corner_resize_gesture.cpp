/*
 * Turns pointer positions into a size fraction and works out where the grip lies, without touching
 * any widget. A drag starts with begin, which fixes its origin and scale; move then recomputes the
 * expansion from that origin for each point, and isClick tells a click from a resize at release.
 * The hit tests and the stroke both take the strip from CornerMinimization::gripRect, so what is
 * drawn and what is clickable move together.
 */
#include "shell/corner_resize_gesture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/corner_minimization.h"

namespace perchlight {

namespace {

double clampedUnit(double value) { return std::clamp(value, 0.0, 1.0); }

Rect squareOf(double side) { return {0, 0, side, side}; }

}  // namespace

std::optional<CornerResizeGesture> CornerResizeGesture::begin(Point at, PlayerCorner corner, double expansion,
                                                              double side) {
    if (!at.isFinite() || !std::isfinite(expansion) || !std::isfinite(side)) return std::nullopt;
    // A square no larger than the mark leaves no travel, and move divides by it.
    if (side <= CornerMinimization::side) return std::nullopt;
    CornerResizeGesture gesture;
    gesture.origin = at;
    gesture.corner = corner;
    gesture.initialExpansion = clampedUnit(expansion);
    gesture.expansion = gesture.initialExpansion;
    // The visible square's side grows by √2 times the distance its diagonal
    // edge moves, so with the triangle the inner edge follows the pointer.
    gesture.travel = (side - CornerMinimization::side) / std::numbers::sqrt2;
    return gesture;
}

bool CornerResizeGesture::move(Point to) {
    if (!to.isFinite()) return false;
    const double dx = to.x - origin.x;
    const double dy = to.y - origin.y;
    // Keeps the farthest distance, so a drag that comes back to its start does not turn into a
    // click.
    distance = std::max(distance, std::hypot(dx, dy));
    // Projects the movement onto the diagonal leading away from the screen corner. With a side of
    // 224, travel is 176/√2, about 124.5; moving by (-44, -44) at the right corner projects to
    // 88/√2, about 62.2, and so adds 0.5 to the initial expansion.
    const double projected = (corner == PlayerCorner::left ? dx - dy : -dx - dy) / std::numbers::sqrt2;
    expansion = clampedUnit(initialExpansion + projected / travel);
    return true;
}

CornerResizeCommit cornerResizeCommit(double value) {
    if (!std::isfinite(value)) return {};
    // Negative values end here as well, so the store below needs only an upper limit.
    if (value <= CornerMinimization::iconThreshold) return {CornerResizeCommit::Kind::minimize, 1};
    return {CornerResizeCommit::Kind::store, std::min(value, 1.0)};
}

// 0.98 and a step of 0.05 give 1; 0.03 and -0.05 give 0, which cornerResizeCommit answers with
// minimise.
double steppedExpansion(double expansion, double step) { return clampedUnit(expansion + step); }

bool cornerResizeTakesPointer(Point point, double side, PlayerCorner corner, CornerShapeStyle style, bool minimized,
                              double expansion) {
    const Rect visible = CornerMinimization::rect(squareOf(side), corner, expansion);
    if (!CornerGeometry::contains(point, visible, corner, style)) return false;
    if (minimized) return true;
    const Rect grip = CornerMinimization::gripRect(squareOf(side), corner, expansion);
    return point.x >= grip.minX() && point.x <= grip.maxX() && point.y >= grip.minY() && point.y <= grip.maxY();
}

ShapePath cornerResizeHitShape(Rect rect, PlayerCorner corner, CornerShapeStyle style, bool minimized,
                               double expansion) {
    if (minimized) return CornerGeometry::path(CornerMinimization::rect(rect, corner, expansion), corner, style);
    const Rect grip = CornerMinimization::gripRect(rect, corner, expansion);
    ShapePath path;
    // The view hides the grip when it gets this empty path.
    if (grip.width <= 0 || grip.height <= 0) return path;
    path.elements = {ShapePath::MoveTo{{grip.minX(), grip.minY()}}, ShapePath::LineTo{{grip.maxX(), grip.minY()}},
                     ShapePath::LineTo{{grip.maxX(), grip.maxY()}}, ShapePath::LineTo{{grip.minX(), grip.maxY()}},
                     ShapePath::Close{}};
    return path;
}

std::optional<GripStroke> cornerGripStroke(double side, PlayerCorner corner, double expansion) {
    // Negated so that NaN gives no stroke either.
    if (!(expansion > 0)) return std::nullopt;
    const Rect grip = CornerMinimization::gripRect(squareOf(side), corner, expansion);
    // A strip 44 high gives a reach of 10 above and below its centre.
    const double reach = grip.height * 5 / 22;
    return GripStroke{{grip.midX(), grip.midY() - reach}, {grip.midX(), grip.midY() + reach}};
}

// The view reads the text through data() alone, so both texts must stay null-terminated.
std::string_view cornerResizeToolTip(bool minimized) {
    return minimized ? "Drag to choose a size, or click to restore your saved size."
                     : "Drag to resize. Release to save this size. Click to minimize; arrow keys adjust size.";
}

double cornerResizeAccessibleValue(double side, double expansion) {
    return CornerMinimization::rect(squareOf(side), PlayerCorner::right, expansion).width;
}

}  // namespace perchlight
