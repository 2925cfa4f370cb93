/*
 * Works out where the Reminders card's rows, buttons, marks and bar go in the corner square, from
 * point offsets that mostly differ between the straight and the rounded shape. Row placement takes
 * the visible range and the scroll offset from the viewport, then fits each width to the inner
 * edge at that row's top. Nothing is kept between calls, so the results depend on the arguments
 * alone.
 */
#include "reminders/reminders_card_geometry.h"

#include <algorithm>
#include <cmath>

namespace perchlight {
namespace {

bool isRounded(CornerShapeStyle shape) { return shape == CornerShapeStyle::rounded; }

// The radius of the arc the rounded corner's content keeps inside.
constexpr double kInnerArcRadius = 188;

}  // namespace

double reminderRowsAreaTop(CornerShapeStyle shape) { return isRounded(shape) ? 88 : 112; }

Rect reminderCentreArea(CornerShapeStyle shape) {
    const double side = CornerGeometry::side(shape);
    return {0, reminderRowsAreaTop(shape), side, reminderViewportHeight};
}

double reminderRowWidth(double top, CornerShapeStyle shape) {
    const double y = std::max(top, 0.0);
    // The straight edge gives one point of width for each point down: a row at 0 is 88 wide, one
    // at 44 is 132.
    if (!isRounded(shape)) return std::clamp(y + 88, 64.0, 200.0);
    // The half-chord of the inner arc at the row's top edge, less the inset.
    const double rise = 200 - (y + 88);
    // At y 0 the rise is 112, so √(188² − 112²) − 8 gives about 143. The max keeps the root's
    // argument from going below zero.
    const double chord = std::sqrt(std::max(kInnerArcRadius * kInnerArcRadius - rise * rise, 0.0)) - 8;
    return std::clamp(std::max(chord, 0.0), 64.0, 176.0);
}

std::vector<ReminderRowPlacement> reminderRowPlacements(const ReminderViewport& viewport, int itemCount,
                                                        CornerLayout layout) {
    std::vector<ReminderRowPlacement> rows;
    const ReminderViewport::Range range = viewport.visibleIndices();
    const double side = CornerGeometry::side(layout.shape);
    for (int index = range.first; index < range.end; ++index) {
        if (index < 0 || index >= itemCount) continue;
        // A row partly scrolled off the top gets a negative top here, which reminderRowWidth
        // counts as 0.
        const double top = index * reminderRowHeight - viewport.offset + viewport.topPadding();
        const double width = reminderRowWidth(top, layout.shape);
        const double x = layout.corner == PlayerCorner::left ? 8 + width / 2 : side - 8 - width / 2;
        rows.push_back({index, top, width, {x, top + reminderRowHeight / 2}});
    }
    return rows;
}

Point reminderBadgeCenter(std::string_view text, CornerLayout layout) {
    return {CornerGeometry::side(layout.shape) / 2, cornerLabelWidth(text, layout)};
}

double reminderBadgeFrameWidth(CornerShapeStyle shape) { return CornerGeometry::side(shape) - 16; }

Rect reminderOpenButtonFrame(CornerLayout layout) {
    // The rounded frame runs from 12 points in to where the inner arc
    // crosses its top edge (66 points down): √(188² − (200 − 66)²) − 12.
    const double width =
        isRounded(layout.shape) ? std::sqrt(kInnerArcRadius * kInnerArcRadius - 134.0 * 134.0) - 12 : 67;
    const double y = isRounded(layout.shape) ? 75 : 99;
    const Point center = mirroredPoint(12 + width / 2, y, layout.corner, layout.shape);
    return {center.x - width / 2, center.y - 9, width, 18};
}

Point reminderAllClearCenter(CornerLayout layout) { return mirroredPoint(68, 44, layout.corner, layout.shape); }

Rect reminderBottomBarFrame(CornerLayout layout) {
    const double width = cornerContentWidth(layout.shape);
    const Point center = cornerLabelCenter(layout, width, 209);
    return {center.x - width / 2, center.y - 9, width, 18};
}

double reminderWobbleAmplitude(double elapsed) {
    // p stops at 1 after two seconds: 1 second gives 2.1 × 0.25 + 0.45 = 0.975 points, 2 seconds
    // or more give 2.55.
    const double p = std::min(elapsed * 0.5, 1.0);
    return 2.1 * p * p + 0.45;
}

ReminderRowWobble reminderRowWobble(const ReminderCompletionHold& hold, bool reduceMotion) {
    if (!hold.startedAt || hold.isComplete || reduceMotion) return {};
    const double e = hold.elapsed;
    // The square term quickens the shake: the phase runs at 24 radians a second at the start and
    // 64 after two seconds.
    const double phase = (e * 10 + 24) * e;
    const double amplitude = reminderWobbleAmplitude(e);
    const double x = std::sin(phase) * amplitude;
    const double y = std::cos(phase * 1.3) * amplitude * 0.45;
    return {x, y, x * 0.7};
}

}  // namespace perchlight
