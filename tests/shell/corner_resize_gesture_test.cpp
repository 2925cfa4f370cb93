/*
 * Checks the arithmetic of resizing the corner by dragging. A gesture turns pointer travel along
 * the diagonal into an expansion from 0 to 1, and the commit step turns the final expansion into
 * ignoring, minimising or storing it. The other tests cover where the grip takes the pointer and
 * what it draws and reports.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shell/corner_resize_gesture.h"

using namespace perchlight;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(CornerResizeGestureTest, NoGestureForTinySidesOrBrokenInput) {
    // 48 is the side at expansion 0, so a full side of 48 leaves nothing to drag.
    EXPECT_FALSE(CornerResizeGesture::begin({10, 10}, PlayerCorner::left, 1, 48).has_value());
    EXPECT_FALSE(CornerResizeGesture::begin({notANumber, 10}, PlayerCorner::left, 1, 224).has_value());
    EXPECT_FALSE(CornerResizeGesture::begin({10, 10}, PlayerCorner::left, notANumber, 224).has_value());
    const auto gesture = CornerResizeGesture::begin({10, 10}, PlayerCorner::left, 1.7, 224);
    ASSERT_TRUE(gesture.has_value());
    // An expansion of 1.7 is cut to 1 at the start instead of being refused.
    EXPECT_EQ(gesture->initialExpansion, 1);
    // The side can change by 224 - 48 = 176, and the travel is that divided by √2, about 124.5.
    EXPECT_NEAR(gesture->travel, 176 / std::sqrt(2.0), 1e-9);
}

TEST(CornerResizeGestureTest, DiagonalTravelChangesTheExpansion) {
    struct Case {
        PlayerCorner corner;
        Point by;
        double change;
    };
    // A move by (10, -10) covers 14.14 points of the left corner's diagonal; divided by a travel
    // of 124.45 that is 0.1136, or 20 / 176. A move at right angles to the diagonal changes
    // nothing.
    const Case cases[] = {
        {PlayerCorner::left, {10, -10}, 20.0 / 176},  // right and up
        {PlayerCorner::right, {-10, -10}, 20.0 / 176},  // left and up
        {PlayerCorner::left, {10, 10}, 0},  // along the inner edge
        {PlayerCorner::right, {10, 10}, -20.0 / 176},  // towards the screen corner
    };
    for (const Case& c : cases) {
        auto gesture = *CornerResizeGesture::begin({100, 100}, c.corner, 0.5, 224);
        EXPECT_TRUE(gesture.move({100 + c.by.x, 100 + c.by.y}));
        EXPECT_NEAR(gesture.expansion, 0.5 + c.change, 1e-9);
        // Holds for the move without any change too: the distance decides, not the expansion.
        EXPECT_FALSE(gesture.isClick());
    }
    auto gesture = *CornerResizeGesture::begin({100, 100}, PlayerCorner::left, 0.5, 224);
    EXPECT_FALSE(gesture.move({notANumber, 0}));
    EXPECT_EQ(gesture.expansion, 0.5);
    // Far past either end the expansion stays within 0 … 1.
    gesture.move({1000, -1000});
    EXPECT_EQ(gesture.expansion, 1);
    gesture.move({-1000, 1000});
    EXPECT_EQ(gesture.expansion, 0);
}

TEST(CornerResizeGestureTest, AShortWobbleIsStillAClick) {
    auto gesture = *CornerResizeGesture::begin({100, 100}, PlayerCorner::right, 1, 224);
    // This point is 2.83 away from the start and still a click, while (104, 100) below, 4 away, is
    // not.
    gesture.move({102, 102});
    gesture.move({100, 101});
    EXPECT_TRUE(gesture.isClick());
    // The farthest point counts, even after coming back.
    gesture.move({104, 100});
    gesture.move({100, 100});
    EXPECT_FALSE(gesture.isClick());
}

TEST(CornerResizeGestureTest, CommitAndKeySteps) {
    using Kind = CornerResizeCommit::Kind;
    EXPECT_EQ(cornerResizeCommit(notANumber).kind, Kind::ignore);
    // 0.01 minimises while 0.05 is stored below, so the limit lies between them.
    EXPECT_EQ(cornerResizeCommit(0.01).kind, Kind::minimize);
    EXPECT_EQ(cornerResizeCommit(0).kind, Kind::minimize);
    EXPECT_EQ(cornerResizeCommit(0.4), (CornerResizeCommit{Kind::store, 0.4}));
    EXPECT_EQ(cornerResizeCommit(1.3), (CornerResizeCommit{Kind::store, 1}));

    // 0.98 + 0.05 would be 1.03 and is held at 1.
    EXPECT_EQ(steppedExpansion(0.98, cornerResizeKeyStep), 1);
    EXPECT_EQ(cornerResizeCommit(steppedExpansion(0.03, -cornerResizeKeyStep)).kind, Kind::minimize);
    // From the minimised state one step up stores 0.05 and restores.
    EXPECT_EQ(cornerResizeCommit(steppedExpansion(0, cornerResizeKeyStep)), (CornerResizeCommit{Kind::store, 0.05}));
}

TEST(CornerResizeGestureTest, GripTakesThePointerOnlyOnItsStripUnlessMinimised) {
    const auto right = PlayerCorner::right;
    const auto straight = CornerShapeStyle::straight;
    // The full square's strip is (218, 24, 6, 22) in the right corner.
    EXPECT_TRUE(cornerResizeTakesPointer({220, 30}, 224, right, straight, false, 1));
    // This point misses the strip altogether; the next has a fitting x, but the strip ends at y
    // 46.
    EXPECT_FALSE(cornerResizeTakesPointer({200, 200}, 224, right, straight, false, 1));
    EXPECT_FALSE(cornerResizeTakesPointer({220, 60}, 224, right, straight, false, 1));
    // Minimised, the whole mark is the grip, and only the mark.
    EXPECT_TRUE(cornerResizeTakesPointer({215, 215}, 224, right, straight, true, 0));
    // The mark's square runs from 176 to 224, so (180, 180) is inside the square but on its empty
    // half.
    EXPECT_FALSE(cornerResizeTakesPointer({180, 180}, 224, right, straight, true, 0));
    EXPECT_FALSE(cornerResizeTakesPointer({100, 100}, 224, right, straight, true, 0));
    EXPECT_TRUE(cornerResizeTakesPointer({2, 30}, 224, PlayerCorner::left, straight, false, 1));

    EXPECT_FALSE(cornerResizeHitShape({0, 0, 224, 224}, right, straight, false, 1).isEmpty());
    EXPECT_FALSE(cornerResizeHitShape({0, 0, 224, 224}, right, straight, true, 0).isEmpty());
}

TEST(CornerResizeGestureTest, StrokeToolTipAndValue) {
    const auto stroke = cornerGripStroke(224, PlayerCorner::right, 1);
    ASSERT_TRUE(stroke.has_value());
    // The strip spans x 218 to 224 and y 24 to 46, so its middle is (221, 35), and the stroke
    // reaches 5 points up and down from there.
    EXPECT_EQ(stroke->from, (Point{221, 35 - 5}));
    EXPECT_EQ(stroke->to, (Point{221, 35 + 5}));
    EXPECT_FALSE(cornerGripStroke(224, PlayerCorner::right, 0).has_value());
    EXPECT_EQ(cornerResizeToolTip(true), "Drag to choose a size, or click to restore your saved size.");
    EXPECT_EQ(cornerResizeAccessibleValue(224, 0), 48);
    // Halfway: 48 + 0.5 × 176 = 136.
    EXPECT_EQ(cornerResizeAccessibleValue(224, 0.5), 136);
}
