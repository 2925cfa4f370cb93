/*
 * Computes the card's geometry from the corner and its shape, with no painting or widgets
 * involved. The fixed frames come first; the badge and the controls row are placed from them once
 * the caller has measured the text, because both widths depend on it. Leftover room falls on the
 * inner side, so the content keeps to the outer edge in either corner.
 */
#include "timers/pomodoro_card_layout.h"

#include <algorithm>

namespace perchlight {

namespace {

constexpr double titleHeight = 14;
constexpr double hintHeight = 16;
constexpr double badgeHeight = 16;

}  // namespace

PomodoroCardLayout pomodoroCardLayout(CornerLayout layout) {
    const bool rounded = layout.shape == CornerShapeStyle::rounded;
    PomodoroCardLayout result;
    result.side = cornerPanelSize(layout.shape).width;
    result.alignsTrailing = layout.corner == PlayerCorner::right;

    // The badge sits where the shell puts a card's header label: a
    // three-character text gives the 54-point line (42 when rounded).
    const double badgeWidth = rounded ? 184 : 208;
    const double badgeY = std::max(5.0 * 3 + 38, 54.0) - (rounded ? 12 : 0);
    result.badgeFrame = Rect::centredAt({result.side / 2, badgeY}, badgeWidth, badgeHeight);

    result.titleFrame = Rect::centredAt(cornerLabelCenter(layout, 84, 116), 84, titleHeight);
    result.timeFrame = Rect::centredAt(cornerLabelCenter(layout, 112, 146), 112, 40);
    result.hintFrame = Rect::centredAt(cornerLabelCenter(layout, 140, 179), 140, hintHeight);
    const double controlsWidth = cornerContentWidth(layout.shape);
    result.controlsFrame = Rect::centredAt(cornerLabelCenter(layout, controlsWidth, 204), controlsWidth, 28);
    result.controlsSpacerLimit = rounded ? 8 : -1;
    return result;
}

Rect pomodoroBadgeRect(const PomodoroCardLayout& layout, Size textSize) {
    const double width = textSize.width + 12;
    const double height = textSize.height + 6;
    const Rect frame = layout.badgeFrame;
    // A 40-wide text makes a 52-wide pill: in a 208-wide frame starting at 8, x is 8 in the left
    // corner and 164 in the right.
    const double x = layout.alignsTrailing ? frame.maxX() - width : frame.minX();
    return {x, frame.midY() - height / 2, width, height};
}

PomodoroControlsRow pomodoroControlsRow(const PomodoroCardLayout& layout, double todayWidth) {
    constexpr double spacing = 4;
    constexpr double buttonGap = 2;
    const double buttonsWidth = 24 + buttonGap + 28 + buttonGap + 24;
    const double fixed = buttonsWidth + spacing + spacing + 22 + spacing + todayWidth;
    const Rect frame = layout.controlsFrame;
    // With a 40-wide count, fixed is 154, so a 180-wide frame leaves 26 of flexible space, cut to
    // 8 when that is the limit. A count too wide for the frame gives 0, and the row then runs past
    // the inner side.
    double spacer = std::max(frame.width - fixed, 0.0);
    if (layout.controlsSpacerLimit >= 0) spacer = std::min(spacer, layout.controlsSpacerLimit);
    const double rowWidth = fixed + spacer;
    // A row narrower than its frame keeps to the corner's outer side.
    double x = layout.alignsTrailing ? frame.maxX() - rowWidth : frame.minX();
    const double mid = frame.midY();
    // Places a rect at the current x and moves x on, so the calls below must stay in left-to-right
    // order.
    auto next = [&](double width, double height, double gapAfter) {
        const Rect rect{x, mid - height / 2, width, height};
        x += width + gapAfter;
        return rect;
    };
    PomodoroControlsRow row;
    row.restart = next(24, 24, buttonGap);
    row.startPause = next(28, 28, buttonGap);
    row.skip = next(24, 24, spacing + spacer + spacing);
    row.menu = next(22, 24, spacing);
    row.today = next(todayWidth, 12, 0);
    return row;
}

}  // namespace perchlight
