#pragma once

#include <string_view>
#include <vector>

#include "cards/card_geometry.h"
#include "core/geometry.h"
#include "reminders/reminder_completion_hold.h"
#include "reminders/reminder_viewport.h"

namespace perchlight {

// Where the Reminders card places its parts, in the corner square (y down,
// mirrored for the right corner). Rows are placed in the rows area: as wide
// as the square and as tall as the viewport, its top 112 points (straight)
// or 88 (rounded) below the square's top.

inline constexpr double reminderRowHeight = ReminderViewport::rowHeight;
// The rows area's height in normal use.
inline constexpr double reminderViewportHeight = 88;

double reminderRowsAreaTop(CornerShapeStyle shape);
// The rows area (and every centre-area state) in the square.
Rect reminderCentreArea(CornerShapeStyle shape);

// A row's width at its top y in the rows area, so that it fits the slanted
// or curved inner edge; rows above the area count as at 0.
double reminderRowWidth(double top, CornerShapeStyle shape);

struct ReminderRowPlacement {
    int index = 0;
    double top = 0;  // in the rows area
    double width = 0;
    Point center;  // in the rows area

    friend bool operator==(const ReminderRowPlacement&, const ReminderRowPlacement&) = default;
};

// The rows that can be seen, for `itemCount` items: the viewport's visible
// range less indices beyond the items, each placed 8 points from the
// screen-edge side.
std::vector<ReminderRowPlacement> reminderRowPlacements(const ReminderViewport& viewport, int itemCount,
                                                        CornerLayout layout);

// The list badge ("2/3"): its centre; the text hugs the screen-edge side.
Point reminderBadgeCenter(std::string_view text, CornerLayout layout);
// The badge's frame width (its text aligns to the screen-edge side in it).
double reminderBadgeFrameWidth(CornerShapeStyle shape);

// The open button's frame: 12 points from the screen-edge side; in the
// rounded corner it ends on the inner arc.
Rect reminderOpenButtonFrame(CornerLayout layout);

// The all-clear mark's centre in the centre area (28 × 28).
Point reminderAllClearCenter(CornerLayout layout);

// The bottom bar's frame: the content width, 18 high.
Rect reminderBottomBarFrame(CornerLayout layout);

// The shake of a row while its hold runs: an offset and a rotation in
// degrees, growing from 0.45 to 2.55 points over the two seconds.
struct ReminderRowWobble {
    double x = 0;
    double y = 0;
    double degrees = 0;
};
ReminderRowWobble reminderRowWobble(const ReminderCompletionHold& hold, bool reduceMotion);
double reminderWobbleAmplitude(double elapsed);

}  // namespace perchlight
