/*
 * Checks the numbers that place the rows of the calendar card, its strip and the tick for the
 * current time, for both corners and corner shapes. Row frames are compared with written-out
 * figures, while the tick and the mirroring are checked by relations that hold at different points
 * of the strip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calendar/calendar_card_geometry.h"

using namespace perchlight;

TEST(CalendarCardGeometryTest, RowsFollowTheFigure) {
    struct Row {
        CalendarCardRow row;
        CornerLayout layout;
        double width, x, y;
    };
    const CornerLayout straightLeft{PlayerCorner::left, CornerShapeStyle::straight};
    const CornerLayout straightRight{PlayerCorner::right, CornerShapeStyle::straight};
    const CornerLayout roundedLeft{PlayerCorner::left, CornerShapeStyle::rounded};
    // Rows on the left begin at about x = 8 and differ in width: 83 wide around 49.5 gives 49.5 -
    // 41.5 = 8. On the right the same width ends at 174.5 + 41.5 = 216.
    const Row rows[] = {
        {CalendarCardRow::eventTime, straightLeft, 83, 49.5, 110},
        {CalendarCardRow::eventTime, straightRight, 83, 174.5, 110},
        {CalendarCardRow::eventTitle, roundedLeft, 159.18, 87.59, 131},
        {CalendarCardRow::toolbar, roundedLeft, 176, 96, 185},
        {CalendarCardRow::toolbar, straightLeft, 164, 90, 209},
        {CalendarCardRow::nowButton, roundedLeft, 18, 17, 30},
        {CalendarCardRow::dayLabel, roundedLeft, 107.93, 61.97, 56},
        {CalendarCardRow::statusButton, straightLeft, 153, 84.5, 183},
        {CalendarCardRow::statusMessage, roundedLeft, 156.51, 86.25, 130},
    };
    for (const Row& row : rows) {
        const CalendarRowFrame frame = calendarRowFrame(row.row, row.layout);
        // The figures are rounded to two decimals, so they can be off by up to half a hundredth.
        EXPECT_NEAR(frame.width, row.width, 0.005) << static_cast<int>(row.row);
        EXPECT_NEAR(frame.center.x, row.x, 0.005) << static_cast<int>(row.row);
        EXPECT_NEAR(frame.center.y, row.y, 0.005) << static_cast<int>(row.row);
    }
    // Held within 24 and the content width.
    EXPECT_EQ(calendarRowWidth(20, CornerShapeStyle::straight), 24);
    EXPECT_EQ(calendarRowWidth(400, CornerShapeStyle::straight), 164);
    EXPECT_EQ(calendarRowWidth(0, CornerShapeStyle::rounded), 24);
}

TEST(CalendarCardGeometryTest, StripFractionsAndNowTick) {
    // The strip keeps 0.015 free at both ends: a fraction f lands at 0.015 + 0.97 f, so 0.375
    // gives 0.015 + 0.36375.
    EXPECT_DOUBLE_EQ(calendarStripEdgeFraction(0.375), 0.37875);
    EXPECT_DOUBLE_EQ(calendarStripEdgeFraction(11.0 / 23), 0.015 + 0.97 * 11 / 23);
    EXPECT_DOUBLE_EQ(calendarStripEdgeFraction(0), 0.015);
    EXPECT_DOUBLE_EQ(calendarStripEdgeFraction(1), 0.985);

    for (const CornerShapeStyle shape : allCornerShapeStyles) {
        for (const PlayerCorner corner : allPlayerCorners) {
            const CornerLayout layout{corner, shape};
            for (const double now : {0.0, 0.5, 1.0}) {
                const auto tick = calendarNowTick(now, layout);
                // Stops before an empty optional is read. The ends 0 and 1 are tried too, since
                // the tick must not be shortened there.
                ASSERT_TRUE(tick);
                const double length = std::hypot(tick->second.x - tick->first.x, tick->second.y - tick->first.y);
                EXPECT_NEAR(length, 6, 1e-6) << now;
                const auto point = calendarStripPoint(now, layout);
                EXPECT_NEAR((tick->first.x + tick->second.x) / 2, point->x, 1e-9);
            }
        }
    }
    // The left corner mirrors the right one.
    const auto left = calendarStripPoint(0.3, {PlayerCorner::left, CornerShapeStyle::rounded});
    const auto right = calendarStripPoint(0.3, {PlayerCorner::right, CornerShapeStyle::rounded});
    EXPECT_NEAR(left->x, 200 - right->x, 1e-9);
    EXPECT_NEAR(left->y, right->y, 1e-9);
}
