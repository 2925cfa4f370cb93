#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/geometry.h"

namespace perchlight {

// The bottom corner of the screen that holds the corner figure.
enum class PlayerCorner { left, right };
inline constexpr std::array<PlayerCorner, 2> allPlayerCorners{PlayerCorner::left, PlayerCorner::right};
std::string_view toString(PlayerCorner corner);  // "left", "right"
std::optional<PlayerCorner> playerCornerFromString(std::string_view text);
void to_json(nlohmann::json& json, PlayerCorner corner);
void from_json(const nlohmann::json& json, PlayerCorner& corner);

// The figure: a right triangle (straight) or a quarter disc (rounded).
enum class CornerShapeStyle { straight, rounded };
inline constexpr std::array<CornerShapeStyle, 2> allCornerShapeStyles{CornerShapeStyle::straight,
                                                                      CornerShapeStyle::rounded};
std::string_view toString(CornerShapeStyle style);  // "straight", "rounded"
std::optional<CornerShapeStyle> cornerShapeStyleFromString(std::string_view text);
std::string_view cornerShapeStyleTitle(CornerShapeStyle style);  // "Straight", "Rounded"
void to_json(nlohmann::json& json, CornerShapeStyle style);
void from_json(const nlohmann::json& json, CornerShapeStyle& style);

// The shared maths of the corner figure. Rectangles and points have their
// origin at the top left, y down; the figure's right angle sits at the
// rectangle's bottom right (right corner) or bottom left (left corner).
namespace CornerGeometry {

// The figure's square: 224 points for the straight shape, 200 for the rounded one.
double side(CornerShapeStyle style);
// The transparent margin the corner window keeps beside the square for the
// figure's shadow, on the sides that face into the screen only (the top and
// the inner side): window managers pull a window that reaches past the
// screen's edges back onto it, which would leave a strip between the figure
// and the screen's corner.
inline constexpr double panelMargin = 16;
double panelSide(CornerShapeStyle style);  // 240 or 216: the square and one margin
// The square's top left in the corner window (origin top left, y down):
// (16, 16) at the right corner, (0, 16) at the left one. Every conversion
// between the window and the square goes through it.
Point squareOriginInPanel(PlayerCorner corner);

// The outline; empty for an empty rectangle.
ShapePath path(Rect rect, PlayerCorner corner, CornerShapeStyle style);
// Whether a point lies in the figure; points on the outline count as inside.
bool contains(Point point, Rect rect, PlayerCorner corner, CornerShapeStyle style);

// The progress edge runs along the figure's inner side, slightly inside it,
// from its end on the bottom edge (fraction 0) to its end on the screen-side
// edge (fraction 1); a positive outset moves it outwards by that many points.
// The part from `from` through `through` (never backwards); empty when the
// rectangle is 12 points or less on a side or an input is not finite.
ShapePath progressPath(Rect rect, PlayerCorner corner, CornerShapeStyle style, double outset, double from,
                       double through);
// The point at a fraction, or none when there is no edge.
std::optional<Point> progressPoint(double fraction, Rect rect, PlayerCorner corner, CornerShapeStyle style,
                                   double outset);
// The fraction (0...1) of the edge nearest a point, for scrubbing.
std::optional<double> progressFraction(Point point, Rect rect, PlayerCorner corner, CornerShapeStyle style,
                                       double outset);

}  // namespace CornerGeometry

}  // namespace perchlight
