#pragma once

#include "cards/card_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the Pomodoro card puts its pieces in the corner square (origin top
// left, y down). Frames are positioned by their centres from the shared card
// helpers, so the right-hand corner mirrors the left-hand one; content aligns
// to the frame's leading edge on the left and its trailing edge on the right.
struct PomodoroCardLayout {
    double side = 224;
    bool alignsTrailing = true;  // right-hand corner
    Rect badgeFrame;  // the session badge sits at its leading/trailing end
    Rect titleFrame;
    Rect timeFrame;
    Rect hintFrame;
    Rect controlsFrame;
    double controlsSpacerLimit = 0;  // how far the row's flexible space may grow; < 0 without limit
};

PomodoroCardLayout pomodoroCardLayout(CornerLayout layout);

// The session badge's capsule for a text size inside the badge frame.
Rect pomodoroBadgeRect(const PomodoroCardLayout& layout, Size textSize);

// The controls row: restart, start/pause, skip, flexible space, options menu
// and today's count, in this order in both corners.
struct PomodoroControlsRow {
    Rect restart;  // 24 × 24
    Rect startPause;  // 28 × 28
    Rect skip;  // 24 × 24
    Rect menu;  // 22 × 24
    Rect today;  // the count's natural width
};

PomodoroControlsRow pomodoroControlsRow(const PomodoroCardLayout& layout, double todayWidth);

}  // namespace perchlight
