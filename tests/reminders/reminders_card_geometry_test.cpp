/*
 * Checks where the card places its parts for both corner shapes and both sides, and how a row
 * shakes while it is being held. Positions are in card coordinates, with a straight card 224
 * points wide and a rounded one 200. A part on the right is the mirror image of the left one: its
 * centre is the card's width less the left centre. Row placement builds on the viewport's offset
 * and padding, and takes each row's width from its top.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "reminders/reminders_card_geometry.h"

using namespace perchlight;

namespace {

constexpr CornerLayout straightLeft{PlayerCorner::left, CornerShapeStyle::straight};
constexpr CornerLayout straightRight{PlayerCorner::right, CornerShapeStyle::straight};
constexpr CornerLayout roundedLeft{PlayerCorner::left, CornerShapeStyle::rounded};
constexpr CornerLayout roundedRight{PlayerCorner::right, CornerShapeStyle::rounded};

// Fills the viewport directly with a height of 88, skipping update(), so a test can pick any
// offset.
ReminderViewport viewport(int count, double offset = 0) { return {88, count, offset}; }

}  // namespace

// A straight card's row widens by a point for each point of top, from 88 at the upper edge up to
// 200, so a top of 32 gives 120. Tops above the edge count as 0. A rounded card's row stops
// growing at 176. The tolerance of 0.05 matches table values given to one decimal.
TEST(ReminderRowWidth, FollowsTheInnerEdgeOfEachShape) {
    struct Case {
        double top;
        CornerShapeStyle shape;
        double width;
    };
    const Case cases[] = {
        {0, CornerShapeStyle::straight, 88},     {32, CornerShapeStyle::straight, 120},
        {60, CornerShapeStyle::straight, 148},   {-14, CornerShapeStyle::straight, 88},
        {500, CornerShapeStyle::straight, 200},  {0, CornerShapeStyle::rounded, 143.0},
        {32, CornerShapeStyle::rounded, 162.1},  {60, CornerShapeStyle::rounded, 172.7},
        {88, CornerShapeStyle::rounded, 176},    {120, CornerShapeStyle::rounded, 176},
        {-30, CornerShapeStyle::rounded, 143.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(reminderRowWidth(c.top, c.shape), c.width, 0.05) << c.top;
    }
}

TEST(ReminderRowPlacements, ShortListsSitAtTheBottomAndMirrorByCorner) {
    const auto one = reminderRowPlacements(viewport(1), 1, straightLeft);
    ASSERT_EQ(one.size(), 1u);
    // One row of 28 in a height of 88 leaves 60 points of padding above it.
    EXPECT_EQ(one[0].top, 60);
    EXPECT_EQ(one[0].width, 148);
    // The row starts 8 points from the side, so its centre is 8 + 148 / 2 = 82 across and 60 + 14
    // = 74 down.
    EXPECT_EQ(one[0].center, (Point{82, 74}));
    // Mirrored: 224 - 82 = 142.
    EXPECT_EQ(reminderRowPlacements(viewport(1), 1, straightRight)[0].center, (Point{142, 74}));
    // Rounded: 8 points from the right side of a 200-point square.
    const auto rounded = reminderRowPlacements(viewport(1), 1, roundedRight)[0];
    EXPECT_NEAR(rounded.center.x, 192 - rounded.width / 2, 1e-9);

    const auto three = reminderRowPlacements(viewport(3), 3, straightLeft);
    ASSERT_EQ(three.size(), 3u);
    // Three rows take 84 points, which leaves 4 above the first.
    EXPECT_EQ(three[0].top, 4);
    EXPECT_EQ(three[1].top, 32);
    EXPECT_EQ(three[2].top, 60);
}

TEST(ReminderRowPlacements, ScrolledListsBuildOnlyTheVisibleRows) {
    const auto rows = reminderRowPlacements(viewport(10), 10, straightLeft);
    ASSERT_EQ(rows.size(), 5u);  // ⌈88 / 28⌉ + 1
    EXPECT_EQ(rows[0].top, 0);
    EXPECT_EQ(rows[3].top, 84);

    const auto scrolled = reminderRowPlacements(viewport(10, 14), 10, straightLeft);
    // Half of the first row is above the card's rows area. It is still built, because its lower
    // half shows.
    EXPECT_EQ(scrolled[0].top, -14);
    EXPECT_EQ(scrolled[0].width, 88);  // as at y 0

    // Viewport and items out of step: indices beyond the items are skipped.
    EXPECT_EQ(reminderRowPlacements(viewport(10), 2, straightLeft).size(), 2u);
    EXPECT_TRUE(reminderRowPlacements(viewport(0), 0, straightLeft).empty());
}

TEST(RemindersCardGeometry, PinsTheCardsParts) {
    EXPECT_EQ(reminderBadgeCenter("2/3", straightLeft).y, 54);
    // The rounded card has the badge 12 points higher than the straight one. A longer text lowers
    // the centre, here by 9 points on either shape.
    EXPECT_EQ(reminderBadgeCenter("2/3", roundedLeft).y, 42);
    EXPECT_EQ(reminderBadgeCenter("10/12", straightRight).y, 63);
    EXPECT_EQ(reminderBadgeCenter("10/12", roundedRight).y, 51);
    // Half of each card's width: 224 / 2 and 200 / 2.
    EXPECT_EQ(reminderBadgeCenter("2/3", straightLeft).x, 112);
    EXPECT_EQ(reminderBadgeCenter("2/3", roundedLeft).x, 100);

    const Rect open = reminderOpenButtonFrame(straightLeft);
    // A width of 67 around 45.5 puts the left edge at 12, the same inset as in the rounded case.
    EXPECT_EQ(open.midX(), 45.5);
    EXPECT_EQ(open.midY(), 99);
    EXPECT_EQ(open.width, 67);
    const Rect roundedOpen = reminderOpenButtonFrame(roundedLeft);
    EXPECT_NEAR(roundedOpen.midX(), 71.93, 0.005);
    EXPECT_EQ(roundedOpen.midY(), 75);
    EXPECT_NEAR(roundedOpen.width, 119.86, 0.005);
    EXPECT_NEAR(reminderOpenButtonFrame(roundedRight).maxX(), 188, 1e-9);  // 12 from the right side

    EXPECT_EQ(reminderAllClearCenter(straightLeft), (Point{68, 44}));
    // 224 - 68 = 156, and on the rounded card 200 - 68 = 132.
    EXPECT_EQ(reminderAllClearCenter(straightRight), (Point{156, 44}));
    EXPECT_EQ(reminderAllClearCenter(roundedRight), (Point{132, 44}));

    const Rect bar = reminderBottomBarFrame(straightLeft);
    // A width of 164 around 90 puts the left edge at 8, in line with the rows.
    EXPECT_EQ(bar.midX(), 90);
    EXPECT_EQ(bar.midY(), 209);
    EXPECT_EQ(bar.width, 164);
    // 24 points higher than on the straight card, the same as the difference in their widths.
    EXPECT_EQ(reminderBottomBarFrame(roundedLeft).midY(), 185);

    EXPECT_EQ(reminderCentreArea(CornerShapeStyle::straight).y, 112);
    EXPECT_EQ(reminderCentreArea(CornerShapeStyle::rounded).y, 88);
}

TEST(ReminderRowWobble, GrowsOverTheHoldAndStopsWhenIdleCompleteOrReduced) {
    // The amplitude starts at 0.45 and grows by 2.1 times the square of the held fraction. It
    // reaches 2.55 at 2 seconds and is capped there.
    EXPECT_DOUBLE_EQ(reminderWobbleAmplitude(0), 0.45);
    EXPECT_DOUBLE_EQ(reminderWobbleAmplitude(2), 2.55);
    EXPECT_DOUBLE_EQ(reminderWobbleAmplitude(3), 2.55);

    ReminderCompletionHold hold;
    // A row at rest must be exactly zero, not merely close, so that it is drawn in its plain
    // place.
    const auto still = [](const ReminderRowWobble& w) { return w.x == 0 && w.y == 0 && w.degrees == 0; };
    EXPECT_TRUE(still(reminderRowWobble(hold, false)));
    // Started at 10 and advanced to 11, the hold is one second old, which is half of the full two.
    hold.begin(10);
    hold.advance(11);
    const ReminderRowWobble moving = reminderRowWobble(hold, false);
    // e = 1: phase 34, amplitude 2.1 × 0.25 + 0.45.
    EXPECT_NEAR(moving.x, std::sin(34.0) * 0.975, 1e-12);
    EXPECT_NEAR(moving.y, std::cos(34.0 * 1.3) * 0.975 * 0.45, 1e-12);
    EXPECT_NEAR(moving.degrees, moving.x * 0.7, 1e-12);
    // The second argument asks for reduced motion, which stops the shaking while the hold itself
    // carries on.
    EXPECT_TRUE(still(reminderRowWobble(hold, true)));
    // Two seconds in, the hold is complete and the row comes to rest.
    hold.advance(12);
    EXPECT_TRUE(still(reminderRowWobble(hold, false)));
}
