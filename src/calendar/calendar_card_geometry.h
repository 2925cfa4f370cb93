#pragma once

#include <optional>
#include <utility>

#include "cards/card_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// The Calendar card's rows, top to bottom.
enum class CalendarCardRow {
    nowButton,
    dayLabel,
    allDayMarker,
    eventTime,
    eventTimeRange,
    eventTitle,
    bottomLine,
    statusTitle,
    statusMessage,
    statusButton,
    toolbar,
};

struct CalendarRowFrame {
    double width = 0;
    Point center;  // in the card's square, y down, mirrored for the right corner
};

// The width a row may use at height y: the figure's width there less 8
// points (straight: y − 12 wide; rounded: 12 points inside the arc), held
// within 24 and the content width. Rounded rows sit 24 points higher.
double calendarRowWidth(double y, CornerShapeStyle shape);
CalendarRowFrame calendarRowFrame(CalendarCardRow row, CornerLayout layout);

// The day strip: a day fraction f sits at edge fraction 0.015 + 0.97 f, on
// the progress edge 1.5 points inside the outline.
inline constexpr double calendarStripOutset = -1.5;
double calendarStripEdgeFraction(double dayFraction);
std::optional<Point> calendarStripPoint(double dayFraction, CornerLayout layout);
// The now tick: 6 points across the edge, centred on the now point.
std::optional<std::pair<Point, Point>> calendarNowTick(double nowFraction, CornerLayout layout);

}  // namespace perchlight
