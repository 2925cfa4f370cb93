/*
 * Pins the numbers the corner is drawn from: side, scales, opacities and click targets from
 * cornerViewState, and when, where and in which colours the app badge appears. The tests pass
 * plain values and compare what comes back, so no widget or application object is needed. Drag
 * results and the rounded badge's centre are compared within 1e-9, the rest exactly.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shell/corner_app_badge_layout.h"
#include "shell/corner_view_layout.h"

using namespace perchlight;

TEST(CornerViewLayoutTest, MinimisedCornerShowsOnlyTheMarkAtFullOpacity) {
    CornerViewInputs inputs;
    inputs.expansion = 0;
    inputs.minimized = true;
    const CornerViewState state = cornerViewState(inputs);
    EXPECT_EQ(state.side, 48);
    EXPECT_EQ(state.markScale, 1);
    EXPECT_EQ(state.cardOpacity, 0);
    EXPECT_FALSE(state.cardTakesInput);
    EXPECT_TRUE(state.markShown);
    EXPECT_EQ(state.markOpacity, 1);
    EXPECT_TRUE(state.markTakesInput);
}

TEST(CornerViewLayoutTest, DragCrossFadesCardAndMarkOverTheFirstQuarter) {
    struct Case {
        CornerShapeStyle shape;
        double e;
        double side;
        double card;
        double mark;
    };
    // The straight side is 48 + 176 × e, so 0.1 gives 65.6 and 0.25 gives 92. The rounded full
    // side is 200, which leaves a span of 152: 0.1 gives 63.2. The card's opacity is e / 0.25,
    // capped at 1, and the mark has the rest.
    const Case cases[] = {
        {CornerShapeStyle::straight, 0.1, 65.6, 0.4, 0.6},
        {CornerShapeStyle::straight, 0.25, 92, 1, 0},
        {CornerShapeStyle::straight, 0.8, 48 + 176 * 0.8, 1, 0},
        {CornerShapeStyle::rounded, 0.1, 63.2, 0.4, 0.6},
        {CornerShapeStyle::rounded, 0, 48, 0, 1},
    };
    for (const Case& c : cases) {
        CornerViewInputs inputs;
        inputs.shape = c.shape;
        inputs.expansion = c.e;
        inputs.dragExpansion = c.e;
        const CornerViewState state = cornerViewState(inputs);
        EXPECT_NEAR(state.side, c.side, 1e-9) << c.e;
        EXPECT_NEAR(state.cardScale, c.side / state.fullSide, 1e-9);
        EXPECT_NEAR(state.cardOpacity, c.card, 1e-9) << c.e;
        EXPECT_NEAR(state.markOpacity, c.mark, 1e-9) << c.e;
        // Neither takes clicks while the grip is being dragged.
        EXPECT_FALSE(state.cardTakesInput);
        EXPECT_FALSE(state.markTakesInput);
        // During a drag the mark counts as shown even where its opacity is already 0.
        EXPECT_TRUE(state.markShown);
    }
}

TEST(CornerViewLayoutTest, IdleOpacityAndAbsentCard) {
    CornerViewInputs inputs;
    inputs.idleOpacity = 0.4;
    EXPECT_EQ(cornerViewState(inputs).idleOpacity, 0.4);
    inputs.hovered = true;
    EXPECT_EQ(cornerViewState(inputs).idleOpacity, 1);
    // Hover is taken back first, so the next check rests on reduced transparency alone.
    inputs.hovered = false;
    inputs.reduceTransparency = true;
    EXPECT_EQ(cornerViewState(inputs).idleOpacity, 1);

    // Without a visible card nothing is drawn, not even the mark of a minimised corner.
    CornerViewInputs none;
    none.hasVisibleApp = false;
    none.minimized = true;
    none.expansion = 0;
    const CornerViewState state = cornerViewState(none);
    EXPECT_FALSE(state.markShown);
    EXPECT_EQ(state.cardOpacity, 0);
    EXPECT_FALSE(state.cardTakesInput);

    // A broken expansion draws the full card rather than nothing.
    CornerViewInputs broken;
    // NaN fails every ordered comparison, so a plain clamp need not catch it. The result matches
    // expansion 1: 48 + 176 = 224.
    broken.expansion = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cornerViewState(broken).side, 224);
}

TEST(CornerViewLayoutTest, BadgeShowsOnlyOverItsOwnCardWithoutAPreview) {
    const auto media = CornerApp::media;
    const auto timer = CornerApp::timer;
    // Both apps must be set and equal, the first flag true and the last one false. Each line below
    // breaks one of these conditions.
    EXPECT_TRUE(showsAppBadge(true, media, media, false));
    EXPECT_FALSE(showsAppBadge(true, media, timer, false));  // a preview replaced the card
    EXPECT_FALSE(showsAppBadge(true, media, media, true));  // a preview is presented
    EXPECT_FALSE(showsAppBadge(false, media, media, false));
    EXPECT_FALSE(showsAppBadge(true, std::nullopt, media, false));
    EXPECT_FALSE(showsAppBadge(true, media, std::nullopt, false));
}

TEST(CornerAppBadgeLayoutTest, PlacementAndTiltFollowCornerAndShape) {
    const auto straightRight =
        cornerAppBadgeLayout(CornerApp::aiUsage, PlayerCorner::right, CornerShapeStyle::straight);
    EXPECT_EQ(straightRight.text, "AI Usage");
    // The middle of the hypotenuse of a 224 square is 112 both ways on either side of the screen;
    // only the tilt changes sign.
    EXPECT_EQ(straightRight.center, (Point{112, 112}));
    EXPECT_EQ(straightRight.rotationDegrees, -45);
    const auto straightLeft = cornerAppBadgeLayout(CornerApp::timer, PlayerCorner::left, CornerShapeStyle::straight);
    EXPECT_EQ(straightLeft.center, (Point{112, 112}));
    EXPECT_EQ(straightLeft.rotationDegrees, 45);

    const auto roundedRight = cornerAppBadgeLayout(CornerApp::media, PlayerCorner::right, CornerShapeStyle::rounded);
    EXPECT_EQ(roundedRight.side, 200);
    // The arc has radius 200 around the screen's corner at (200, 200). Its middle is 200 × cos 45°
    // = 141.42 away along each axis, and 200 − 141.42 = 58.58. On the left the corner is at x = 0,
    // so x is 141.42 itself.
    EXPECT_NEAR(roundedRight.center.x, 58.578643762690504, 1e-9);
    EXPECT_NEAR(roundedRight.center.y, 58.578643762690504, 1e-9);
    const auto roundedLeft = cornerAppBadgeLayout(CornerApp::media, PlayerCorner::left, CornerShapeStyle::rounded);
    EXPECT_NEAR(roundedLeft.center.x, 141.4213562373095, 1e-9);
    EXPECT_NEAR(roundedLeft.center.y, 58.578643762690504, 1e-9);
}

TEST(CornerAppBadgeLayoutTest, ColoursFollowTheScheme) {
    const auto dark = cornerAppBadgeColors(true);
    EXPECT_EQ(dark.text, (RgbaColor{1, 1, 1, 1}));
    EXPECT_EQ(dark.fill, (RgbaColor{0.2, 0.2, 0.2, 1}));
    EXPECT_EQ(dark.shadow.alpha, 0.25);
    const auto light = cornerAppBadgeColors(false);
    EXPECT_EQ(light.text, (RgbaColor{0, 0, 0, 0.85}));
    EXPECT_EQ(light.fill, (RgbaColor{1, 1, 1, 1}));
    EXPECT_EQ(light.shadow.alpha, 0.14);
}
