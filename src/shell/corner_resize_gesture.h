#pragma once

#include <optional>
#include <string_view>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// The drag maths of the corner's resize grip. Points are in the grip's own
// coordinates (origin top left, y down), the grip covering the corner square.
struct CornerResizeGesture {
    static constexpr double clickDistance = 4;  // a press that strays less is a click

    double expansion = 1;  // 0 … 1, reached so far
    Point origin;
    PlayerCorner corner = PlayerCorner::right;
    double initialExpansion = 1;
    double travel = 0;  // diagonal pointer travel that changes the expansion by 1
    double distance = 0;  // farthest the pointer has been from the origin

    // None when an input is not finite or the side is 48 points or less.
    static std::optional<CornerResizeGesture> begin(Point at, PlayerCorner corner, double expansion, double side);
    // Follows the pointer: moving up and away from the screen corner enlarges.
    // False, changing nothing, for a point that is not finite.
    bool move(Point to);
    bool isClick() const { return distance < clickDistance; }
};

// What releasing (or a key step) at a value does.
struct CornerResizeCommit {
    enum class Kind { ignore, minimize, store };
    Kind kind = Kind::ignore;
    double fraction = 1;  // to store, when `store`
    friend bool operator==(const CornerResizeCommit&, const CornerResizeCommit&) = default;
};
// Not finite: ignored; 0.01 or less: minimise, keeping the stored size;
// larger: stored (at most 1) and the corner restored.
CornerResizeCommit cornerResizeCommit(double value);

// A keyboard or accessibility step of ±0.05 from an expansion, kept in 0 … 1.
inline constexpr double cornerResizeKeyStep = 0.05;
double steppedExpansion(double expansion, double step);

// Where the grip takes the pointer: inside the figure of the visible square
// and, unless minimised (when the whole mark is the grip), in the grip strip.
bool cornerResizeTakesPointer(Point point, double side, PlayerCorner corner, CornerShapeStyle style, bool minimized,
                              double expansion);
// The grip's hit area as an outline: the mark's figure when minimised, else
// the grip strip.
ShapePath cornerResizeHitShape(Rect rect, PlayerCorner corner, CornerShapeStyle style, bool minimized,
                               double expansion);

// The short stroke drawn in the grip strip, through its centre along its
// height, 5/22 of the height either side.
struct GripStroke {
    Point from;
    Point to;
    static constexpr double lineWidth = 2.5;
    static constexpr double opacity = 0.65;
};
std::optional<GripStroke> cornerGripStroke(double side, PlayerCorner corner, double expansion);

std::string_view cornerResizeToolTip(bool minimized);
// The accessibility value: the side of the visible square.
double cornerResizeAccessibleValue(double side, double expansion);

}  // namespace perchlight
