/*
 * Checks the pure calculations behind what the countdown draws around a corner panel: the progress
 * line, its spoken value and the warning light with its turning beam. No widget or clock is
 * involved; each function gets a state and a date and returns numbers or text. The placement and
 * rise of the light are tested alone first and then together as complete frames.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "timers/timer_overlay_layout.h"

using namespace perchlight;

namespace {

// The countdown starts at date 0, so a date in these tests is also the number of seconds elapsed.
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
    // 150 of 600 seconds have passed, so the fraction is 0.25, and the 450 left are spoken as
    // 7:30.
    const TimerProgressLine line = timerProgressLine(state, Date{150}, true);
    EXPECT_EQ(line.fraction, 0.25);
    EXPECT_EQ(line.outset, 12);  // outside the Pomodoro's segments
    EXPECT_EQ(line.opacity, 1);
    EXPECT_EQ(timerProgressLine(state, Date{150}, false).outset, 7);
    EXPECT_EQ(timerProgressAccessibilityValue(state, Date{150}), "7:30 remaining");

    state.pause(Date{150});
    // Date 9999 lies far past the end, but a paused countdown must ignore the date and keep the
    // quarter it had reached. Only the line's own value adds "paused"; the warning's does not.
    EXPECT_EQ(timerProgressLine(state, Date{9999}, false).opacity, 0.5);
    EXPECT_EQ(timerProgressLine(state, Date{9999}, false).fraction, 0.25);
    EXPECT_EQ(timerProgressAccessibilityValue(state, Date{9999}), "7:30 remaining, paused");
    EXPECT_EQ(timerWarningAccessibilityValue(state, Date{9999}), "7:30 remaining");
}

TEST(WarningLightTest, PlacementByCornerStateAndOutline) {
    struct Case {
        bool minimized;
        CornerShapeStyle style;
        double fraction;
        double rise;  // fully revealed
        double start;  // at the start of the warning
        double scale;
    };
    for (const auto& c : {Case{false, CornerShapeStyle::straight, 0.8, 18, -20, 1},
                          Case{false, CornerShapeStyle::rounded, 0.64, 18, -20, 1},
                          Case{true, CornerShapeStyle::straight, 0.65, 12, -13, 0.7},
                          Case{true, CornerShapeStyle::rounded, 0.5, 12, -13, 0.56}}) {
        const auto placement = warningLightPlacement(c.minimized, c.style);
        EXPECT_EQ(placement.edgeFraction, c.fraction);
        EXPECT_EQ(placement.scale, c.scale);
        // The light travels from start to rise: 18 − (−20) = 38 at full size and 12 − (−13) = 25
        // minimised. The frames further down must show the same distances.
        EXPECT_DOUBLE_EQ(warningLightRise(1, placement), c.rise);
        EXPECT_DOUBLE_EQ(warningLightRise(0, placement), c.start);
    }
    // Smoothstep: half way through the reveal it has risen half of E.
    EXPECT_DOUBLE_EQ(warningLightRise(0.5, warningLightPlacement(false, CornerShapeStyle::straight)), 19 - 20);
}

TEST(WarningLightTest, BeamTurnsOnceEvery1Point8SecondsOrStandsStill) {
    EXPECT_EQ(warningBeamAngle(Date{123}, true), 0.5);
    // At the end of the first turn the angle is a full 2π and has not been wrapped back to 0.
    EXPECT_NEAR(warningBeamAngle(Date{1.8}, false), 2 * std::numbers::pi, 1e-12);
    const WarningBeam still = warningBeam(0.5);
    EXPECT_NEAR(still.offsetX, 3.356, 0.001);
    EXPECT_NEAR(still.opacity, 0.960, 0.001);
}

TEST(WarningLightTest, RisesOutOfThePanelInEveryCornerAndShape) {
    // A 3-minute countdown with a 2-minute warning.
    const CountdownTimerState state = runningCountdown(3, 2);
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const CornerShapeStyle style : allCornerShapeStyles) {
            for (const bool minimized : {false, true}) {
                SCOPED_TRACE(std::string(toString(corner)) + " " + std::string(toString(style)) +
                             (minimized ? " minimised" : ""));
                const double side = minimized ? 48 : CornerGeometry::side(style);
                const Rect frame{0, 0, side, side};
                const auto frameAt = [&](double left, bool reduceMotion = false) {
                    // Dates are given as seconds left of the 180, so frameAt(120) asks for date
                    // 60, the moment the 2-minute warning begins.
                    return warningLightFrame(state, Date{180 - left}, frame, corner, style, minimized, reduceMotion);
                };
                EXPECT_FALSE(frameAt(121).visible);
                const WarningLightFrame hidden = frameAt(120);  // the warning begins: still inside
                EXPECT_TRUE(hidden.visible);
                EXPECT_TRUE(CornerGeometry::contains(hidden.center, frame, corner, style));
                const WarningLightFrame out = frameAt(117);  // fully out 3 seconds later
                EXPECT_FALSE(CornerGeometry::contains(out.center, frame, corner, style));
                // Out of the panel means up, and away from the screen's side edge.
                EXPECT_LT(out.center.y, hidden.center.y);
                if (corner == PlayerCorner::left) {
                    EXPECT_GT(out.center.x, hidden.center.x);
                } else {
                    EXPECT_LT(out.center.x, hidden.center.x);
                }
                const double risen = std::hypot(out.center.x - hidden.center.x, out.center.y - hidden.center.y);
                // The movement is diagonal, so its length is measured from both offsets. It has to
                // match the full travel of 38, or 25 when minimised.
                EXPECT_NEAR(risen, minimized ? 25 : 38, 1e-6);
                EXPECT_EQ(out.scale, warningLightPlacement(minimized, style).scale);
                EXPECT_TRUE(frameAt(0.5).visible);
                // The light is still there half a second before the end and gone at exactly 0.
                EXPECT_FALSE(frameAt(0).visible);
                // Reduced motion: fully risen at once, beam standing still.
                const WarningLightFrame still = frameAt(120, true);
                EXPECT_NEAR(still.center.x, out.center.x, 1e-6);
                EXPECT_NEAR(still.center.y, out.center.y, 1e-6);
                // With the angle held at 0.5 the beam's offset is 7 × sin(0.5), about 3.356.
                EXPECT_NEAR(still.beam.offsetX, 7 * std::sin(0.5), 1e-12);
            }
        }
    }
}
