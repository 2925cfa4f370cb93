/*
 * Drives the state that shrinks an idle corner card and expands it again. The time is passed in,
 * so the tests step through the delay without waiting. Each update builds on the deadline and
 * flags left by the one before, which makes the order of calls part of each test. The static
 * functions at the end turn an expansion from 0 to 1 into the visible square and its grip.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/corner_minimization.h"

using namespace perchlight;

namespace {

const Rect cardSquare{0, 0, 224, 224};

// Pointer outside, nothing pressed, corner visible, idle minimising on.
void idle(CornerMinimization& state, double now) { state.update(true, true, false, false, false, now); }

}  // namespace

TEST(CornerMinimizationTest, MinimisesHalfASecondAfterThePointerLeaves) {
    CornerMinimization state;
    idle(state, 10);
    EXPECT_EQ(state.deadline, 10.5);
    EXPECT_FALSE(state.isMinimized);
    // A repeated idle update keeps the first deadline; moving it to 10.9 here would put off
    // minimising for as long as updates keep coming.
    idle(state, 10.4);
    EXPECT_EQ(state.deadline, 10.5);
    EXPECT_FALSE(state.isMinimized);
    idle(state, 10.5);
    EXPECT_TRUE(state.isMinimized);
    EXPECT_FALSE(state.deadline.has_value());

    state.update(true, true, true, false, false, 11);  // the pointer returns
    EXPECT_FALSE(state.isMinimized);
}

TEST(CornerMinimizationTest, BusyResizingInvisibleAndNonFiniteTimes) {
    CornerMinimization state;
    idle(state, 1);
    state.update(true, true, false, true, false, 2);  // a menu is open
    EXPECT_FALSE(state.deadline.has_value());
    EXPECT_FALSE(state.isMinimized);
    idle(state, 3);
    state.update(true, true, false, false, true, 4);  // resizing
    EXPECT_FALSE(state.deadline.has_value());
    // Resizing has just cleared the deadline, and an infinite time must not start a new one.
    idle(state, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(state.deadline.has_value());
    EXPECT_FALSE(state.isMinimized);

    // A hidden corner minimises at once, without the half second.
    state.update(true, false, false, false, false, 5);  // hidden
    EXPECT_TRUE(state.isMinimized);
    EXPECT_FALSE(state.deadline.has_value());
}

TEST(CornerMinimizationTest, TurningTheSettingOffOrOnResetsOnce) {
    CornerMinimization state;
    idle(state, 0);
    idle(state, 1);
    ASSERT_TRUE(state.isMinimized);
    state.update(false, true, false, false, false, 2);
    EXPECT_FALSE(state.isMinimized);
    EXPECT_FALSE(state.automatic);

    // While off, a hand-made minimise stays until it is undone by hand.
    state.setManuallyMinimized(true);
    state.update(false, true, true, false, false, 3);
    EXPECT_TRUE(state.isMinimized);
    // Turning the setting on clears it.
    state.update(true, true, true, false, false, 4);
    EXPECT_FALSE(state.isMinimized);
    EXPECT_FALSE(state.waitsForPointerExit);
    EXPECT_TRUE(state.automatic);
}

TEST(CornerMinimizationTest, HandMadeMinimiseWaitsForThePointerToLeaveAndReturn) {
    CornerMinimization state;
    state.update(true, true, true, false, false, 0);
    // The pointer is still on the card at this moment, so expanding under the pointer would undo
    // the minimise straight away; waitsForPointerExit holds that off until an update sees the
    // pointer outside.
    state.setManuallyMinimized(true);
    state.update(true, true, true, false, false, 1);  // still under the pointer
    EXPECT_TRUE(state.isMinimized);
    EXPECT_TRUE(state.waitsForPointerExit);
    idle(state, 2);  // the pointer leaves
    EXPECT_FALSE(state.waitsForPointerExit);
    EXPECT_TRUE(state.isMinimized);
    EXPECT_FALSE(state.deadline.has_value());
    state.update(true, true, true, false, false, 3);  // and comes back
    EXPECT_FALSE(state.isMinimized);

    state.setManuallyMinimized(false);
    idle(state, 4);
    EXPECT_EQ(state.deadline, 4.5);
}

TEST(CornerMinimizationTest, SavedExpansion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values above 0.01 and up to 1 are kept, and the rest, NaN included, read as fully expanded:
    // 0.011 stays, 0.01 becomes 1.
    const std::pair<double, double> cases[] = {{0.5, 0.5}, {0.011, 0.011}, {0.01, 1}, {1, 1},
                                               {2, 1},     {-1, 1},        {nan, 1}};
    for (const auto& [stored, read] : cases) EXPECT_EQ(CornerMinimization::savedExpansion(stored), read) << stored;
}

TEST(CornerMinimizationTest, VisibleSquareAndGrip) {
    using enum PlayerCorner;
    EXPECT_EQ(CornerMinimization::rect(cardSquare, right, 0), (Rect{176, 176, 48, 48}));
    // The side grows from 48 to 224, so halfway it is 48 + 0.5 × 176 = 136. The right corner stays
    // put, which moves the origin to 224 - 136 = 88.
    EXPECT_EQ(CornerMinimization::rect(cardSquare, right, 0.5), (Rect{88, 88, 136, 136}));
    EXPECT_EQ(CornerMinimization::rect(cardSquare, left, 0), (Rect{0, 176, 48, 48}));
    EXPECT_EQ(CornerMinimization::rect(cardSquare, right, -3), (Rect{176, 176, 48, 48}));
    EXPECT_EQ(CornerMinimization::rect(cardSquare, right, std::numeric_limits<double>::quiet_NaN()), cardSquare);
    EXPECT_EQ(CornerMinimization::rect(cardSquare, right, 1.5), cardSquare);
    // The minimum of 48 gives way to the shorter side, 20, and the square keeps to the right: 30 -
    // 20 = 10.
    EXPECT_EQ(CornerMinimization::rect({0, 0, 30, 20}, right, 0), (Rect{10, 0, 20, 20}));
    EXPECT_EQ(CornerMinimization::rectWhenMinimized(cardSquare, left, true), (Rect{0, 176, 48, 48}));
    EXPECT_EQ(CornerMinimization::rectWhenMinimized(cardSquare, left, false), cardSquare);

    EXPECT_EQ(CornerMinimization::gripRect(cardSquare, right, 1), (Rect{218, 24, 6, 22}));
    EXPECT_EQ(CornerMinimization::gripRect(cardSquare, left, 1), (Rect{0, 24, 6, 22}));
    const Rect half = CornerMinimization::gripRect(cardSquare, right, 0.5);
    // The grip shrinks with the visible square: 136 / 224 is about 0.607, so its top is near 88 +
    // 14.57 = 102.57 and its height near 13.36.
    const double k = 136.0 / 224;
    EXPECT_DOUBLE_EQ(half.x, 224 - 6 * k);
    EXPECT_DOUBLE_EQ(half.y, 88 + 24 * k);
    EXPECT_DOUBLE_EQ(half.height, 22 * k);
}
