/*
 * Walks a path's elements in order, either to find where the path ends or to flatten it into lists
 * of points. Both walks depend on the order of the elements, since a line or a close takes its
 * start from what came before.
 */
#include "core/geometry.h"

#include <algorithm>

namespace perchlight {

Point ShapePath::currentPoint() const {
    Point current;
    Point subpathStart;
    for (const auto& element : elements) {
        if (const auto* move = std::get_if<MoveTo>(&element)) {
            current = subpathStart = move->point;
        } else if (const auto* line = std::get_if<LineTo>(&element)) {
            current = line->point;
        } else if (const auto* arc = std::get_if<ArcTo>(&element)) {
            current = arc->pointAt(arc->endAngle);
        } else {
            // Closing returns to the latest MoveTo, so that point is remembered beside the current
            // one.
            current = subpathStart;
        }
    }
    return current;
}

std::vector<std::vector<Point>> ShapePath::polylines(double maxArcStep) const {
    std::vector<std::vector<Point>> result;
    // Zero, a negative step or NaN falls back to 0.02, as the step divides the sweep below.
    const double step = maxArcStep > 0 ? maxArcStep : 0.02;
    for (const auto& element : elements) {
        if (const auto* move = std::get_if<MoveTo>(&element)) {
            result.push_back({move->point});
            continue;
        }
        if (result.empty()) result.emplace_back();
        auto& line = result.back();
        if (const auto* to = std::get_if<LineTo>(&element)) {
            line.push_back(to->point);
        } else if (const auto* arc = std::get_if<ArcTo>(&element)) {
            const double sweep = arc->endAngle - arc->startAngle;
            // Rounded up so no segment exceeds the step: a quarter turn (1.5708) at 0.02 gives
            // 78.54, so 79 segments. At least one keeps the division by `segments` valid for an
            // empty sweep.
            const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
            line.push_back(arc->pointAt(arc->startAngle));
            for (int i = 1; i <= segments; ++i) line.push_back(arc->pointAt(arc->startAngle + sweep * i / segments));
        } else if (!line.empty()) {
            line.push_back(line.front());
        }
    }
    return result;
}

}  // namespace perchlight
