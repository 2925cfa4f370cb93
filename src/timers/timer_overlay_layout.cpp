/*
 * Turns a countdown state and a date into the numbers and texts that the overlay widgets draw and
 * read out, keeping nothing between calls. For the warning light, warningLightFrame runs the whole
 * chain: the placement picks a spot on the inner edge, two neighbouring edge points give the
 * direction out of the panel, and the reveal becomes a distance along it. The beam depends on the
 * date alone, so it keeps turning after the rise has ended.
 */
#include "timers/timer_overlay_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perchlight {

TimerProgressLine timerProgressLine(const CountdownTimerState& state, Date date, bool alongsidePomodoro) {
    TimerProgressLine line;
    line.outset = alongsidePomodoro ? 12 : 7;
    line.fraction = state.progress(date);
    line.opacity = state.runState == CountdownRunState::paused ? 0.5 : 1;
    return line;
}

std::string timerProgressAccessibilityValue(const CountdownTimerState& state, Date date) {
    std::string value = state.countdown(date) + " remaining";
    if (state.runState == CountdownRunState::paused) value += ", paused";
    return value;
}

std::string timerWarningAccessibilityValue(const CountdownTimerState& state, Date date) {
    return state.countdown(date) + " remaining";
}

WarningLightPlacement warningLightPlacement(bool minimized, CornerShapeStyle style) {
    const bool rounded = style == CornerShapeStyle::rounded;
    WarningLightPlacement placement;
    if (minimized) {
        placement.edgeFraction = rounded ? 0.5 : 0.65;
        placement.riseDistance = 25;
        placement.startDepth = 13;
        placement.scale = rounded ? 0.56 : 0.7;
    } else {
        placement.edgeFraction = rounded ? 0.64 : 0.8;
        placement.riseDistance = 38;
        placement.startDepth = 20;
        placement.scale = 1;
    }
    return placement;
}

double warningLightRise(double reveal, const WarningLightPlacement& placement) {
    // At reveal 0.5 the smoothstep is also 0.5, so the full-size light stands at 0.5 * 38 - 20 =
    // -1, still just inside the edge; at 1 it ends 18 outside.
    const double g = std::clamp(reveal, 0.0, 1.0);
    return (3 - 2 * g) * g * g * placement.riseDistance - placement.startDepth;
}

double warningBeamAngle(Date date, bool reduceMotion) {
    if (reduceMotion) return 0.5;
    return date.sinceReference / 1.8 * 2 * std::numbers::pi;
}

// The opacity stays between 0.35 and 1. A quarter turn, 0.45 seconds, gives offset 7 and opacity
// 0.675.
WarningBeam warningBeam(double angle) { return WarningBeam{7 * std::sin(angle), 0.35 + 0.325 * (1 + std::cos(angle))}; }

Point warningLightNormal(Point p0, std::optional<Point> p1, PlayerCorner corner) {
    if (!p1) return Point{};
    const double dx = p1->x - p0.x;
    const double dy = p1->y - p0.y;
    // The floor prevents a division by zero when both points coincide; the normal is then zero and
    // the light stays on the edge point.
    const double length = std::max(std::hypot(dx, dy), 0.001);
    const Point tangent{dx / length, dy / length};
    // The sign differs because the two corners mirror each other. On the right, tangent (0.6,
    // -0.8) gives (-0.8, -0.6), which is up and to the left.
    return corner == PlayerCorner::right ? Point{tangent.y, -tangent.x} : Point{-tangent.y, tangent.x};
}

WarningLightFrame warningLightFrame(const CountdownTimerState& state, Date date, Rect frame, PlayerCorner corner,
                                    CornerShapeStyle style, bool minimized, bool reduceMotion) {
    WarningLightFrame light;
    light.visible = state.isWarning(date);
    const WarningLightPlacement placement = warningLightPlacement(minimized, style);
    const auto p0 = CornerGeometry::progressPoint(placement.edgeFraction, frame, corner, style, 0);
    // Without an edge point there is nowhere to put the light, so it is hidden even during the
    // warning period.
    if (!p0) {
        light.visible = false;
        return light;
    }
    const auto p1 = CornerGeometry::progressPoint(placement.edgeFraction + 0.001, frame, corner, style, 0);
    const Point normal = warningLightNormal(*p0, p1, corner);
    const double reveal = reduceMotion ? 1.0 : state.warningReveal(date);
    const double rise = warningLightRise(reveal, placement);
    light.center = Point{p0->x + rise * normal.x, p0->y + rise * normal.y};
    light.scale = placement.scale;
    light.beam = warningBeam(warningBeamAngle(date, reduceMotion));
    return light;
}

}  // namespace perchlight
