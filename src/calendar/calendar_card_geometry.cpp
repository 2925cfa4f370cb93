/*
 * Turns a card row or a fraction of the day into coordinates for a given corner layout. For rows,
 * a fixed table supplies the heights, the corner's shape gives the width at that height, and both
 * go to the shared label placement. For the strip, a day fraction is first squeezed away from the
 * edge's ends and then mapped to a point, which the current-time tick reuses to find its
 * direction.
 */
#include "calendar/calendar_card_geometry.h"

#include <algorithm>
#include <cmath>

namespace perchlight {
namespace {

struct RowSpec {
    // Smaller than centerY in every row that has it, so the width is taken higher up, where the
    // corner is narrower.
    std::optional<double> measuredAt;  // none: a fixed or full width
    double fixedWidth;
    double centerY;
};

RowSpec rowSpecOf(CalendarCardRow row) {
    switch (row) {
    case CalendarCardRow::nowButton: return {std::nullopt, 18, 54};
    case CalendarCardRow::dayLabel: return {76, 0, 80};
    case CalendarCardRow::allDayMarker: return {91, 0, 96};
    case CalendarCardRow::eventTime: return {103, 0, 110};
    case CalendarCardRow::eventTimeRange: return {122, 0, 130};
    case CalendarCardRow::eventTitle: return {138, 0, 155};
    case CalendarCardRow::bottomLine: return {174, 0, 183};
    case CalendarCardRow::statusTitle: return {104, 0, 113};
    case CalendarCardRow::statusMessage: return {133, 0, 154};
    case CalendarCardRow::statusButton: return {173, 0, 183};
    // The zero width is replaced by the full content width in calendarRowFrame.
    case CalendarCardRow::toolbar: return {std::nullopt, 0, 209};
    }
    return {};
}

}  // namespace

double calendarRowWidth(double y, CornerShapeStyle shape) {
    const bool rounded = shape == CornerShapeStyle::rounded;
    const double shifted = rounded ? y - 24 : y;
    // Below y = 36 the rounded root would be of a negative number; the max keeps NaN out of the
    // clamp. At y = 103 the root is about 143.9, giving 135.9 before the cap, against 83 for the
    // other shape.
    const double raw =
        rounded ? std::sqrt(std::max(0.0, 188.0 * 188.0 - (200 - shifted) * (200 - shifted))) : shifted - 12;
    return std::clamp(raw - 8, 24.0, cornerContentWidth(shape));
}

CalendarRowFrame calendarRowFrame(CalendarCardRow row, CornerLayout layout) {
    const RowSpec rowSpec = rowSpecOf(row);
    double width = rowSpec.fixedWidth;
    if (rowSpec.measuredAt) {
        width = calendarRowWidth(*rowSpec.measuredAt, layout.shape);
    } else if (row == CalendarCardRow::toolbar) {
        width = cornerContentWidth(layout.shape);
    }
    return {width, cornerLabelCenter(layout, width, rowSpec.centerY)};
}

// Midnight lands at 0.015 and the day's end at 0.985; noon stays at 0.5.
double calendarStripEdgeFraction(double dayFraction) { return 0.015 + 0.97 * dayFraction; }

std::optional<Point> calendarStripPoint(double dayFraction, CornerLayout layout) {
    const double side = CornerGeometry::side(layout.shape);
    return CornerGeometry::progressPoint(calendarStripEdgeFraction(dayFraction), Rect{0, 0, side, side}, layout.corner,
                                         layout.shape, calendarStripOutset);
}

std::optional<std::pair<Point, Point>> calendarNowTick(double nowFraction, CornerLayout layout) {
    const auto at = calendarStripPoint(nowFraction, layout);
    // Neighbours on both sides give the strip's direction; at either end of the day one of them is
    // the point itself.
    const auto before = calendarStripPoint(std::max(nowFraction - 0.001, 0.0), layout);
    const auto after = calendarStripPoint(std::min(nowFraction + 0.001, 1.0), layout);
    if (!at || !before || !after) return std::nullopt;
    const double dx = after->x - before->x;
    const double dy = after->y - before->y;
    // The floor avoids dividing by zero when the neighbours coincide.
    const double length = std::max(std::hypot(dx, dy), 0.001);
    // The direction turned by 90 degrees and scaled to 3, so the tick crosses the strip with a
    // length of 6.
    const double vx = -dy * 3 / length;
    const double vy = dx * 3 / length;
    return std::pair{Point{at->x - vx, at->y - vy}, Point{at->x + vx, at->y + vy}};
}

}  // namespace perchlight
