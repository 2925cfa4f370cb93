#pragma once

#include <optional>
#include <string>

#include "core/corner_geometry.h"
#include "core/date.h"
#include "core/geometry.h"
#include "timers/countdown_timer_state.h"

namespace perchlight {

// What the countdown's progress line along the corner's inner edge shows.
struct TimerProgressLine {
    static constexpr double lineWidth = 2;
    double outset = 7;  // from the corner's inner edge
    double fraction = 0;  // filled share of the edge, 0 at the start
    double opacity = 1;  // half while paused
};

// Outset 12 beside the Pomodoro's segments (at 5√2 ≈ 7.07), else 7.
TimerProgressLine timerProgressLine(const CountdownTimerState& state, Date date, bool alongsidePomodoro);

// "12:30 remaining", plus ", paused" on the progress line while paused.
std::string timerProgressAccessibilityValue(const CountdownTimerState& state, Date date);
std::string timerWarningAccessibilityValue(const CountdownTimerState& state, Date date);

// Where and how large the warning light sits, by corner state and outline.
struct WarningLightPlacement {
    double edgeFraction = 0.8;  // along the inner edge from its end on the screen's bottom edge
    double riseDistance = 38;  // E
    double startDepth = 20;  // B: how far inside the edge it starts
    double scale = 1;
};

WarningLightPlacement warningLightPlacement(bool minimized, CornerShapeStyle style);

// The light's distance out of the edge for a reveal g: a smoothstep scaled to
// E less the start depth (−B at 0, E − B at 1).
double warningLightRise(double reveal, const WarningLightPlacement& placement);

// One turn of the beam every 1.8 seconds, phased by the clock alone; still at
// 0.5 radians with reduced motion.
double warningBeamAngle(Date date, bool reduceMotion);

struct WarningBeam {
    double offsetX = 0;  // 7 sin a
    double opacity = 0;  // 0.35 + 0.325 (1 + cos a)
};

WarningBeam warningBeam(double angle);

// The unit normal pointing out of the panel at an edge point, from the edge
// point p0 and a point p1 slightly further along the edge (none: zero). View
// coordinates with y growing downwards.
Point warningLightNormal(Point p0, std::optional<Point> p1, PlayerCorner corner);

// Everything one frame of the warning light needs.
struct WarningLightFrame {
    bool visible = false;  // only while the countdown is in its warning period
    Point center;
    double scale = 1;
    WarningBeam beam;
};

// One frame of the light drawn in `frame` (the square of the corner's current
// side, in the light view's own coordinates).
WarningLightFrame warningLightFrame(const CountdownTimerState& state, Date date, Rect frame, PlayerCorner corner,
                                    CornerShapeStyle style, bool minimized, bool reduceMotion);

}  // namespace perchlight
