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

WarningLightPlacement warningLightPlacement(bool minimized, bool rounded) {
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
    const double g = std::clamp(reveal, 0.0, 1.0);
    return (3 - 2 * g) * g * g * placement.riseDistance - placement.startDepth;
}

double warningBeamAngle(Date date, bool reduceMotion) {
    if (reduceMotion) return 0.5;
    return date.sinceReference / 1.8 * 2 * std::numbers::pi;
}

WarningBeam warningBeam(double angle) {
    return WarningBeam{7 * std::sin(angle), 0.35 + 0.325 * (1 + std::cos(angle))};
}

PlanePoint warningLightNormal(PlanePoint p0, std::optional<PlanePoint> p1, bool rightHandCorner) {
    if (!p1) return PlanePoint{};
    const double dx = p1->x - p0.x;
    const double dy = p1->y - p0.y;
    const double length = std::max(std::hypot(dx, dy), 0.001);
    const PlanePoint tangent{dx / length, dy / length};
    return rightHandCorner ? PlanePoint{tangent.y, -tangent.x} : PlanePoint{-tangent.y, tangent.x};
}

WarningLightFrame warningLightFrame(const CountdownTimerState& state, Date date, bool minimized, bool rounded,
                                    bool rightHandCorner, bool reduceMotion, PlanePoint p0,
                                    std::optional<PlanePoint> p1) {
    WarningLightFrame frame;
    frame.visible = state.isWarning(date);
    const WarningLightPlacement placement = warningLightPlacement(minimized, rounded);
    const PlanePoint normal = warningLightNormal(p0, p1, rightHandCorner);
    const double reveal = reduceMotion ? 1.0 : state.warningReveal(date);
    const double rise = warningLightRise(reveal, placement);
    frame.center = PlanePoint{p0.x + rise * normal.x, p0.y + rise * normal.y};
    frame.scale = placement.scale;
    frame.beam = warningBeam(warningBeamAngle(date, reduceMotion));
    return frame;
}

}  // namespace perchlight
