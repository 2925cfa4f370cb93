/*
 * Computes the wedge's outline and the small rectangles that cover what changes between two
 * progress values, so that a repaint can be kept to them. Both rest on the pivot in the bottom
 * corner and on timerFillEdgeEnd, which gives the point where the moving edge ends for a given
 * progress. Progress is clamped to 0…1 before it is turned into points.
 */
#include "timers/timer_fill_areas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perchlight {

namespace {

// The finite test comes first because clamp would let NaN through. Infinity becomes 0 as well, not
// 1.
double clampedProgress(double progress) { return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0; }

// Starts inside out, so the first point added sets all four sides. Call outset only after at least
// one add.
struct Bounds {
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;

    void add(Point point) {
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    Rect outset(double margin) const {
        return {minX - margin, minY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin};
    }
};

Point along(Point from, Point to, double t) { return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}; }

}  // namespace

Point timerFillPivot(Rect rect, PlayerCorner corner) {
    return {corner == PlayerCorner::right ? rect.maxX() : rect.minX(), rect.maxY()};
}

Point timerFillEdgeEnd(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style) {
    const double p = clampedProgress(progress);
    const double sigma = corner == PlayerCorner::right ? 1 : -1;
    const Point pivot = timerFillPivot(rect, corner);
    if (style == CornerShapeStyle::straight) {
        // From the far end of the bottom edge straight up to the top of the screen-side edge.
        return {pivot.x - sigma * rect.width * (1 - p), rect.maxY() - rect.height * p};
    }
    // Halfway, the angle is 225 degrees, where cosine and sine are both about -0.707: the point
    // lies 0.707 of the width above the pivot and as far to its inner side. Sigma mirrors only x.
    const double angle = std::numbers::pi + std::numbers::pi / 2 * p;
    return {pivot.x + sigma * rect.width * std::cos(angle), pivot.y + rect.width * std::sin(angle)};
}

std::vector<Point> timerFillOutline(double progress, Rect rect, PlayerCorner corner, CornerShapeStyle style) {
    if (!(progress > 0)) return {};
    const double p = clampedProgress(progress);
    std::vector<Point> outline{timerFillPivot(rect, corner), timerFillEdgeEnd(0, rect, corner, style)};
    if (style == CornerShapeStyle::rounded) {
        // Steps of 0.02 radians: well under a tenth of a point off the arc.
        const double step = 0.02 / (std::numbers::pi / 2);
        // The strict comparison leaves the end point to the line after the loop, so it isn't added
        // twice. A step is about 0.0127 of progress, so 0.02 gets one point in between.
        for (int i = 1; i * step < p; ++i) outline.push_back(timerFillEdgeEnd(i * step, rect, corner, style));
    }
    outline.push_back(timerFillEdgeEnd(p, rect, corner, style));
    return outline;
}

std::optional<std::vector<Rect>> timerFillChangeAreas(double from, double to, Rect rect, PlayerCorner corner,
                                                      CornerShapeStyle style, double margin, double largestSide) {
    const double start = clampedProgress(std::min(from, to));
    const double end = clampedProgress(std::max(from, to));
    // An empty list means nothing moved, whereas nullopt below means the change doesn't fit in
    // small areas. Callers need to tell the two apart.
    if (start == end) return std::vector<Rect>{};

    const Point pivot = timerFillPivot(rect, corner);
    const Point first = timerFillEdgeEnd(start, rect, corner, style);
    const Point last = timerFillEdgeEnd(end, rect, corner, style);
    // The slice's width at the inner edge, where it is widest (a rounded
    // edge bulges between the two ends, by its midpoint).
    Bounds tip;
    tip.add(first);
    tip.add(last);
    if (style == CornerShapeStyle::rounded) tip.add(timerFillEdgeEnd((start + end) / 2, rect, corner, style));
    const double gap = std::max(tip.maxX - tip.minX, tip.maxY - tip.minY);
    // What a piece may span once the margins and the slice's own width are taken off. With
    // largestSide 64, margin 2 and gap 4, room is 56, and a reach of 224 gives four pieces.
    const double room = largestSide - 2 * margin - gap;
    if (room < 1) return std::nullopt;

    // Equal steps along the edge, each step's extent on either axis within the room left.
    const double reach = std::max({std::abs(first.x - pivot.x), std::abs(first.y - pivot.y), std::abs(last.x - pivot.x),
                                   std::abs(last.y - pivot.y)});
    const int pieces = std::max(1, static_cast<int>(std::ceil(reach / room)));
    std::vector<Rect> areas;
    areas.reserve(static_cast<std::size_t>(pieces));
    // Runs from the inner edge back to the pivot, each piece covering the slice between two
    // fractions of its length.
    for (int i = pieces; i > 0; --i) {
        const double outer = static_cast<double>(i) / pieces;
        const double inner = static_cast<double>(i - 1) / pieces;
        Bounds piece;
        piece.add(along(pivot, first, outer));
        piece.add(along(pivot, last, outer));
        piece.add(along(pivot, first, inner));
        piece.add(along(pivot, last, inner));
        // The four corner points miss the bulge of a rounded edge beyond the straight line between
        // its ends, so the outermost piece also takes in the tip's bounds.
        if (i == pieces) {
            piece.minX = std::min(piece.minX, tip.minX);
            piece.minY = std::min(piece.minY, tip.minY);
            piece.maxX = std::max(piece.maxX, tip.maxX);
            piece.maxY = std::max(piece.maxY, tip.maxY);
        }
        areas.push_back(piece.outset(margin));
    }
    return areas;
}

}  // namespace perchlight
