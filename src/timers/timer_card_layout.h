#pragma once

#include "cards/card_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the Timer card puts its rows in the corner square (origin top left,
// y down), each frame placed by its centre through the shared card helpers so
// that the right-hand corner mirrors the left-hand one.
struct TimerCardLayout {
    double side = 224;
    bool alignsTrailing = true;  // right-hand corner: texts align to the frame's trailing edge
    Rect statusFrame;  // 80 wide
    Rect countdownFrame;  // 120 × 44
    Rect editorFrame;  // 108 (120 rounded) × 44, centred content
    Rect warningButtonFrame;  // 142 wide; the button keeps its natural width inside
    Rect controlsFrame;  // the card content width × 28
};

TimerCardLayout timerCardLayout(CornerLayout layout);

// The minutes editor: minus, the field over its unit, plus.
struct TimerEditorParts {
    Rect minus;  // 24 × 24
    Rect field;  // editor width − 56, 34 high
    Rect unit;  // "min" under the field
    Rect plus;  // 24 × 24
};
TimerEditorParts timerEditorParts(const TimerCardLayout& layout);

// The warning button at its natural width inside its frame.
Rect timerWarningButtonRect(const TimerCardLayout& layout, double naturalWidth);

// The control row: reset, start/pause, then the options menu at the far end.
struct TimerControlsRow {
    Rect reset;  // 24 × 24
    Rect startPause;  // 74 × 26
    Rect menu;  // 22 × 24
};
TimerControlsRow timerControlsRow(const TimerCardLayout& layout);

}  // namespace perchlight
