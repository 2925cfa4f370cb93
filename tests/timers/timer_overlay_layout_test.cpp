#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "timers/timer_overlay_layout.h"

using namespace perchlight;

namespace {

CountdownTimerState runningCountdown(std::int64_t minutes, std::optional<std::int64_t> warning) {
    CountdownTimerState state(CountdownTimerSettings(minutes, warning));
    state.start(Date{0});
    return state;
}

}  // namespace

TEST(TimerProgressLineTest, FillOutsetOpacityAndSpokenValue) {
    CountdownTimerState state = runningCountdown(10, std::nullopt);
    EXPECT_EQ(timerProgressLine(state, Date{0}, false).fraction, 0);  // empty at the start
    EXPECT_EQ(timerProgressLine(state, Date{600}, false).fraction, 1);  // full at the end
    const TimerProgressLine line = timerProgressLine(state, Date{150}, true);
    EXPECT_EQ(line.fraction, 0.25);
    EXPECT_EQ(line.outset, 12);  // outside the Pomodoro's segments
    EXPECT_EQ(line.opacity, 1);
    EXPECT_EQ(timerProgressLine(state, Date{150}, false).outset, 7);
    EXPECT_EQ(timerProgressAccessibilityValue(state, Date{150}), "7:30 remaining");

    state.pause(Date{150});
    EXPECT_EQ(timerProgressLine(state, Date{9999}, false).opacity, 0.5);
    EXPECT_EQ(timerProgressLine(state, Date{9999}, false).fraction, 0.25);
    EXPECT_EQ(timerProgressAccessibilityValue(state, Date{9999}), "7:30 remaining, paused");
    EXPECT_EQ(timerWarningAccessibilityValue(state, Date{9999}), "7:30 remaining");
}

TEST(WarningLightTest, PlacementByCornerStateAndOutline) {
    struct Case {
        bool minimized;
        bool rounded;
        double fraction;
        double rise;   // fully revealed
        double start;  // at the start of the warning
        double scale;
    };
    for (const auto& c : {Case{false, false, 0.8, 18, -20, 1}, Case{false, true, 0.64, 18, -20, 1},
                          Case{true, false, 0.65, 12, -13, 0.7}, Case{true, true, 0.5, 12, -13, 0.56}}) {
        const auto placement = warningLightPlacement(c.minimized, c.rounded);
        EXPECT_EQ(placement.edgeFraction, c.fraction);
        EXPECT_EQ(placement.scale, c.scale);
        EXPECT_DOUBLE_EQ(warningLightRise(1, placement), c.rise);
        EXPECT_DOUBLE_EQ(warningLightRise(0, placement), c.start);
    }
    // Smoothstep: half way through the reveal it has risen half of E.
    EXPECT_DOUBLE_EQ(warningLightRise(0.5, warningLightPlacement(false, false)), 19 - 20);
}

TEST(WarningLightTest, NormalPointsOutOfThePanelForEitherCorner) {
    // An edge running straight up the frame (towards the side screen edge).
    const PlanePoint p0{100, 200};
    const PlanePoint p1{100, 199.9};
    const PlanePoint left = warningLightNormal(p0, p1, false);
    const PlanePoint right = warningLightNormal(p0, p1, true);
    EXPECT_DOUBLE_EQ(left.x, 1);
    EXPECT_DOUBLE_EQ(right.x, -1);
    EXPECT_DOUBLE_EQ(left.y, 0);
    EXPECT_EQ(warningLightNormal(p0, std::nullopt, false), (PlanePoint{0, 0}));
}

TEST(WarningLightTest, BeamTurnsOnceEvery1Point8SecondsOrStandsStill) {
    EXPECT_EQ(warningBeamAngle(Date{123}, true), 0.5);
    EXPECT_NEAR(warningBeamAngle(Date{1.8}, false), 2 * std::numbers::pi, 1e-12);
    const WarningBeam still = warningBeam(0.5);
    EXPECT_NEAR(still.offsetX, 3.356, 0.001);
    EXPECT_NEAR(still.opacity, 0.960, 0.001);
}

TEST(WarningLightTest, FrameRisesOverThreeSecondsAndVanishesAtZero) {
    // A 3-minute countdown with a 2-minute warning, left-hand corner.
    const CountdownTimerState state = runningCountdown(3, 2);
    // A left-hand corner's edge runs up and to the left, towards the side
    // screen edge; out of the panel is up and to the right.
    const PlanePoint p0{100, 100};
    const PlanePoint p1{100 - 0.001, 100 - 0.001};
    const double h = std::sqrt(0.5);
    const auto frameAt = [&](double left, bool reduceMotion = false) {
        return warningLightFrame(state, Date{180 - left}, false, false, false, reduceMotion, p0, p1);
    };
    const auto expectOut = [&](const WarningLightFrame& frame, double distance) {
        EXPECT_NEAR(frame.center.x, 100 + distance * h, 1e-6);
        EXPECT_NEAR(frame.center.y, 100 - distance * h, 1e-6);
    };
    EXPECT_FALSE(frameAt(121).visible);
    EXPECT_TRUE(frameAt(120).visible);
    expectOut(frameAt(120), -20);  // 20 points inside the edge
    expectOut(frameAt(117), 18);   // fully out at 1:57
    EXPECT_TRUE(frameAt(0.5).visible);
    EXPECT_FALSE(frameAt(0).visible);
    // Reduced motion: fully risen at once, beam still.
    const WarningLightFrame still = frameAt(120, true);
    expectOut(still, 18);
    EXPECT_NEAR(still.beam.offsetX, 7 * std::sin(0.5), 1e-12);
}
