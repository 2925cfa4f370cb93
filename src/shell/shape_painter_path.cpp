/*
 * Turns a shape into a Qt path element by element, in order, since each Qt call continues from the
 * point the last one left.
 */
#include "shell/shape_painter_path.h"

#include <variant>

namespace perchlight {

QPainterPath toPainterPath(const ShapePath& path) {
    QPainterPath result;
    for (const auto& element : path.elements) {
        if (const auto* move = std::get_if<ShapePath::MoveTo>(&element)) {
            result.moveTo(move->point.x, move->point.y);
        } else if (const auto* line = std::get_if<ShapePath::LineTo>(&element)) {
            result.lineTo(line->point.x, line->point.y);
        } else if (const auto* arc = std::get_if<ShapePath::ArcTo>(&element)) {
            // The arc is flattened as a path of its own, so front() is its run of points; the
            // first lineTo joins it to the current point.
            ShapePath single;
            single.elements.emplace_back(*arc);
            const auto lines = single.polylines(0.01);
            for (const Point& point : lines.front()) result.lineTo(point.x, point.y);
        } else {
            result.closeSubpath();
        }
    }
    return result;
}

}  // namespace perchlight
