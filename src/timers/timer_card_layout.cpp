/*
 * Places the Timer card's rows in the corner square, then divides those rows into buttons and
 * fields. timerCardLayout has to run first, because the other functions measure from the frames it
 * returns; a row that moves therefore takes its parts with it.
 */
#include "timers/timer_card_layout.h"

namespace perchlight {

namespace {

constexpr double statusHeight = 12;
constexpr double warningButtonHeight = 20;
constexpr double fieldHeight = 34;

}  // namespace

TimerCardLayout timerCardLayout(CornerLayout layout) {
    const bool rounded = layout.shape == CornerShapeStyle::rounded;
    TimerCardLayout result;
    result.side = cornerPanelSize(layout.shape).width;
    result.alignsTrailing = layout.corner == PlayerCorner::right;
    // Here and below, the width given to cornerLabelCenter is the width of the frame itself, so
    // change the two together.
    result.statusFrame = Rect::centredAt(cornerLabelCenter(layout, 80, 96), 80, statusHeight);
    result.countdownFrame = Rect::centredAt(cornerLabelCenter(layout, 120, 137), 120, 44);
    const double editorWidth = rounded ? 120 : 108;
    result.editorFrame = Rect::centredAt(cornerLabelCenter(layout, editorWidth, 137), editorWidth, 44);
    result.warningButtonFrame = Rect::centredAt(cornerLabelCenter(layout, 142, 174), 142, warningButtonHeight);
    const double controlsWidth = cornerContentWidth(layout.shape);
    result.controlsFrame = Rect::centredAt(cornerLabelCenter(layout, controlsWidth, 204), controlsWidth, 28);
    return result;
}

TimerEditorParts timerEditorParts(const TimerCardLayout& layout) {
    const Rect frame = layout.editorFrame;
    // 56 is a 24-point button and a 4-point gap on either side, which leaves the field 64 of 120,
    // or 52 of 108.
    const double stackWidth = frame.width - 56;
    const double mid = frame.midY();
    TimerEditorParts parts;
    parts.minus = {frame.minX(), mid - 12, 24, 24};
    parts.plus = {frame.maxX() - 24, mid - 12, 24, 24};
    const double stackX = frame.minX() + 28;
    parts.field = {stackX, frame.minY(), stackWidth, fieldHeight};
    parts.unit = {stackX, frame.minY() + fieldHeight, stackWidth, frame.height - fieldHeight};
    return parts;
}

Rect timerWarningButtonRect(const TimerCardLayout& layout, double naturalWidth) {
    const Rect frame = layout.warningButtonFrame;
    // A title wider than the frame is cut to the frame's width. At a natural width of 100, the
    // right-hand corner's button starts 42 points into the 142-point frame.
    const double width = naturalWidth < frame.width ? naturalWidth : frame.width;
    const double x = layout.alignsTrailing ? frame.maxX() - width : frame.minX();
    return {x, frame.minY(), width, frame.height};
}

TimerControlsRow timerControlsRow(const TimerCardLayout& layout) {
    const Rect frame = layout.controlsFrame;
    const double mid = frame.midY();
    TimerControlsRow row;
    row.reset = {frame.minX(), mid - 12, 24, 24};
    row.startPause = {frame.minX() + 24 + 8, mid - 13, 74, 26};
    // Measured from the far end, so spare width falls between start/pause and the menu. Below 128
    // points the two would overlap.
    row.menu = {frame.maxX() - 22, mid - 12, 22, 24};
    return row;
}

}  // namespace perchlight
