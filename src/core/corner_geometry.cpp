/*
 * Computes the corner figure's outline, its hit area and the progress edge along its inner side,
 * for both corners and both shapes. The maths is laid out for the right corner and mirrored
 * horizontally for the left. progressPath is the base of the edge functions: progressPoint takes
 * the end of such a path, and progressFraction turns a point back into a fraction using the same
 * insets and margins, so those must change together. The functions hold no state and answer
 * unusable input with an empty path, nullopt or false.
 */
#include "core/corner_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"

namespace perchlight {

namespace {
// These pairs serve both writing and reading, so changing a text here also changes which stored
// values are recognised.
constexpr EnumTexts<PlayerCorner, 2> playerCornerTexts{{{PlayerCorner::left, "left"}, {PlayerCorner::right, "right"}}};
constexpr EnumTexts<CornerShapeStyle, 2> cornerShapeStyleTexts{
    {{CornerShapeStyle::straight, "straight"}, {CornerShapeStyle::rounded, "rounded"}}};
}  // namespace

std::string_view toString(PlayerCorner corner) { return enumText(playerCornerTexts, corner); }

std::optional<PlayerCorner> playerCornerFromString(std::string_view text) {
    return enumFromText(playerCornerTexts, text);
}

void to_json(nlohmann::json& json, PlayerCorner corner) { enumToJson(playerCornerTexts, json, corner); }

void from_json(const nlohmann::json& json, PlayerCorner& corner) {
    corner = enumFromJson(playerCornerTexts, json, "unknown corner");
}

std::string_view toString(CornerShapeStyle style) { return enumText(cornerShapeStyleTexts, style); }

std::optional<CornerShapeStyle> cornerShapeStyleFromString(std::string_view text) {
    return enumFromText(cornerShapeStyleTexts, text);
}

std::string_view cornerShapeStyleTitle(CornerShapeStyle style) {
    return style == CornerShapeStyle::straight ? "Straight" : "Rounded";
}

void to_json(nlohmann::json& json, CornerShapeStyle style) { enumToJson(cornerShapeStyleTexts, json, style); }

void from_json(const nlohmann::json& json, CornerShapeStyle& style) {
    style = enumFromJson(cornerShapeStyleTexts, json, "unknown corner shape");
}

namespace CornerGeometry {

namespace {

constexpr double pi = std::numbers::pi;
// How far the progress edge keeps from the figure's sides.
constexpr double edgeInset = 6;
// How far the edge stops short of the figure's two tips: a coordinate offset on the straight
// shape, an arc length on the rounded one.
constexpr double edgeEndMargin = 12;

bool isFinite(Rect rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

double clampUnit(double value) { return std::clamp(value, 0.0, 1.0); }

// Arc length divided by radius gives the angle to leave free at each end: a 200-point square gives
// 12 / 194, about 0.062 radians. The cap of pi / 8 keeps at least half of the quarter turn for the
// edge on small figures. The outset is left out on purpose of the radius, so a fraction means the
// same angle at any outset. Both sides must exceed edgeInset.
double roundedEndMargin(Rect rect) {
    return std::min(edgeEndMargin / std::min(rect.width - edgeInset, rect.height - edgeInset), pi / 8);
}

}  // namespace

double side(CornerShapeStyle style) { return style == CornerShapeStyle::straight ? 224 : 200; }

double panelSide(CornerShapeStyle style) { return side(style) + panelMargin; }

Point squareOriginInPanel(PlayerCorner corner) {
    return {corner == PlayerCorner::right ? panelMargin : 0.0, panelMargin};
}

ShapePath path(Rect rect, PlayerCorner corner, CornerShapeStyle style) {
    ShapePath path;
    // Written as a negated comparison so that NaN sizes are rejected too.
    if (!(rect.width > 0) || !(rect.height > 0)) return path;
    const bool right = corner == PlayerCorner::right;
    // The unit figure in [0, 1]², its right angle at (1, 1), mapped into the rectangle.
    const auto map = [&](double x, double y) {
        // For the left corner x is counted back from maxX, which puts the right angle at the
        // bottom left without a second set of coordinates.
        return Point{right ? rect.minX() + rect.width * x : rect.maxX() - rect.width * x,
                     rect.minY() + rect.height * y};
    };
    path.elements.emplace_back(ShapePath::MoveTo{map(0, 1)});
    if (style == CornerShapeStyle::straight) {
        path.elements.emplace_back(ShapePath::LineTo{map(1, 0)});
    } else {
        // The arc is centred on the right angle and runs from the bottom tip to the upper one; the
        // negative x radius mirrors it for the left corner.
        path.elements.emplace_back(
            ShapePath::ArcTo{map(1, 1), right ? rect.width : -rect.width, rect.height, pi, 3 * pi / 2});
    }
    path.elements.emplace_back(ShapePath::LineTo{map(1, 1)});
    path.elements.emplace_back(ShapePath::Close{});
    return path;
}

bool contains(Point point, Rect rect, PlayerCorner corner, CornerShapeStyle style) {
    if (!(rect.width > 0) || !(rect.height > 0) || !point.isFinite()) return false;
    if (point.x < rect.minX() || point.x > rect.maxX() || point.y < rect.minY() || point.y > rect.maxY()) return false;
    // Both values are distances from the right angle as shares of the sides. A point at 0.6 and
    // 0.6 is outside the triangle (1.2) but inside the quarter disc (0.36 + 0.36 = 0.72).
    const double a = (corner == PlayerCorner::right ? rect.maxX() - point.x : point.x - rect.minX()) / rect.width;
    const double b = (rect.maxY() - point.y) / rect.height;
    return style == CornerShapeStyle::straight ? a + b <= 1 : a * a + b * b <= 1;
}

ShapePath progressPath(Rect rect, PlayerCorner corner, CornerShapeStyle style, double outset, double from,
                       double through) {
    ShapePath path;
    if (!isFinite(rect) || !std::isfinite(outset) || !std::isfinite(from) || !std::isfinite(through)) return path;
    // Also guarantees that roundedEndMargin divides by more than 6.
    if (rect.width <= 2 * edgeInset || rect.height <= 2 * edgeInset) return path;
    const double start = clampUnit(from);
    // When `through` lies before `from`, the path shrinks to a single spot at the start but is not
    // empty.
    const double end = std::max(start, clampUnit(through));
    const bool right = corner == PlayerCorner::right;

    if (style == CornerShapeStyle::straight) {
        // Splits the outset evenly over x and y, since the edge of a square rises at 45 degrees:
        // an outset of 10 moves it about 7.07 left and 7.07 up.
        const double q = outset / std::numbers::sqrt2;
        const Point a{rect.minX() + edgeEndMargin - q, rect.maxY() - edgeInset - q};
        const Point b{rect.maxX() - edgeInset - q, rect.minY() + edgeEndMargin - q};
        const auto at = [&](double f) {
            const Point p{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
            // Reflects x about the rectangle's middle for the left corner.
            return right ? p : Point{rect.minX() + rect.maxX() - p.x, p.y};
        };
        path.elements.emplace_back(ShapePath::MoveTo{at(start)});
        path.elements.emplace_back(ShapePath::LineTo{at(end)});
        return path;
    }

    const double rx = rect.width - edgeInset + outset;
    const double ry = rect.height - edgeInset + outset;
    // A strongly negative outset can use up the radius: -200 on a 200-point square leaves 194 -
    // 200 = -6, so there is no edge.
    if (rx <= 0 || ry <= 0) return path;
    const double margin = roundedEndMargin(rect);
    // What remains of the quarter turn after a margin at both ends, about 1.447 radians for a
    // 200-point square.
    const double sweep = pi / 2 - 2 * margin;
    const ShapePath::ArcTo arc{{right ? rect.maxX() : rect.minX(), rect.maxY()},
                               right ? rx : -rx,
                               ry,
                               pi + margin + start * sweep,
                               pi + margin + end * sweep};
    path.elements.emplace_back(ShapePath::MoveTo{arc.pointAt(arc.startAngle)});
    path.elements.emplace_back(arc);
    return path;
}

std::optional<Point> progressPoint(double fraction, Rect rect, PlayerCorner corner, CornerShapeStyle style,
                                   double outset) {
    // Asking for the edge from 0 makes its last point the answer, so a marker placed here sits on
    // the drawn edge.
    const ShapePath path = progressPath(rect, corner, style, outset, 0, fraction);
    if (path.isEmpty()) return std::nullopt;
    return path.currentPoint();
}

std::optional<double> progressFraction(Point point, Rect rect, PlayerCorner corner, CornerShapeStyle style,
                                       double outset) {
    if (!point.isFinite()) return std::nullopt;
    const auto a = progressPoint(0, rect, corner, style, outset);
    const auto b = progressPoint(1, rect, corner, style, outset);
    // The rounded branch does not use the two points, but their presence proves that the rectangle
    // and outset are usable and the radii below positive.
    if (!a || !b) return std::nullopt;

    double fraction = 0;
    if (style == CornerShapeStyle::rounded) {
        const double across = corner == PlayerCorner::right ? rect.maxX() - point.x : point.x - rect.minX();
        // Dividing by the radii of the progress arc makes the angle match the one progressPath
        // uses, even when the rectangle is not square. Points past the right angle's sides are
        // held at 0, which keeps the angle between 0 and pi / 2.
        const double u = std::max(0.0, across / (outset + rect.width - edgeInset));
        const double v = std::max(0.0, (rect.maxY() - point.y) / (outset + rect.height - edgeInset));
        const double margin = roundedEndMargin(rect);
        // Undoes the margin and sweep of progressPath: equal u and v give pi / 4, which is
        // fraction 0.5.
        fraction = (std::atan2(v, u) - margin) / (pi / 2 - 2 * margin);
    } else {
        const double dx = b->x - a->x;
        const double dy = b->y - a->y;
        // Projects the point at right angles onto the line from a to b, as a share of its length.
        fraction = ((point.x - a->x) * dx + (point.y - a->y) * dy) / (dx * dx + dy * dy);
    }
    // In an 18-point square the straight edge's ends coincide, so the division is 0 / 0 and there
    // is no fraction.
    if (!std::isfinite(fraction)) return std::nullopt;
    return clampUnit(fraction);
}

}  // namespace CornerGeometry

}  // namespace perchlight
