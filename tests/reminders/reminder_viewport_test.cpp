/*
 * Checks the scrolling arithmetic for a column of rows 28 points high. Rows run down to the
 * soonest due at the bottom, so the maximum offset is the soonest end, and a list shorter than the
 * viewport is pushed down by top padding. update() takes a new row count and height and then
 * decides whether the offset follows the end or stays.
 */
#include "reminders/reminder_viewport.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace perchlight;
using Range = ReminderViewport::Range;

TEST(ReminderViewport, InitialState) {
    const ReminderViewport viewport;
    EXPECT_EQ(viewport.height, 78);
    EXPECT_EQ(viewport.count, 0);
    EXPECT_EQ(viewport.maximumOffset(), 0);
    // With no rows the padding fills the whole height.
    EXPECT_EQ(viewport.topPadding(), 78);
    EXPECT_EQ(viewport.visibleIndices(), (Range{0, 0}));
}

TEST(ReminderViewport, TenRowsInSeventyEightPoints) {
    ReminderViewport viewport;
    viewport.update(10, std::nullopt, true);
    // 10 × 28 = 280 points of rows, less the height of 78, leaves 202.
    EXPECT_EQ(viewport.maximumOffset(), 202);
    EXPECT_EQ(viewport.offset, 202);
    EXPECT_EQ(viewport.topPadding(), 0);
    // 202 / 28 is a little over 7, so row 7 is the first one partly in view. The end of the range
    // is exclusive and capped at the row count.
    EXPECT_EQ(viewport.visibleIndices(), (Range{7, 10}));
    viewport.offset = 0;
    // Three rows reach past 78 points and one more is included, which gives an end of 4.
    EXPECT_EQ(viewport.visibleIndices(), (Range{0, 4}));

    ReminderViewport shortList;
    shortList.update(2, std::nullopt, true);
    // Two rows take 56 points, and 78 - 56 = 22.
    EXPECT_EQ(shortList.topPadding(), 22);
    EXPECT_EQ(shortList.visibleIndices(), (Range{0, 2}));
}

TEST(ReminderViewport, UpdateGuardsItsInputs) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int count;
        std::optional<double> height;
        int expectedCount;
        double expectedHeight;
    };
    const Case cases[] = {
        {"zero height stores 1", 3, 0.0, 3, 1},           {"negative height stores 1", 3, -20.0, 3, 1},
        {"NaN keeps the height", 3, std::nan(""), 3, 78}, {"infinity keeps the height", 3, inf, 3, 78},
        {"no height keeps it", 3, std::nullopt, 3, 78},   {"negative count stores 0", -4, 100.0, 0, 100},
    };
    for (const Case& c : cases) {
        // A fresh viewport for each case, so a kept height shows as the initial 78.
        ReminderViewport viewport;
        viewport.update(c.count, c.height, false);
        EXPECT_EQ(viewport.count, c.expectedCount) << c.name;
        EXPECT_EQ(viewport.height, c.expectedHeight) << c.name;
    }
}

TEST(ReminderViewport, FollowsTheSoonestEndOrKeepsItsPlace) {
    ReminderViewport viewport;
    viewport.update(10, std::nullopt, false);
    // Moves to the end at 202. Having stood at the old maximum, the viewport goes to the new one:
    // 12 × 28 - 78 = 258.
    viewport.showSoonest();
    viewport.update(12, std::nullopt, false);
    EXPECT_EQ(viewport.offset, 258) << "at the soonest end it follows the end";

    viewport.offset = 50;
    viewport.update(12, std::nullopt, false);
    viewport.update(14, std::nullopt, false);
    EXPECT_EQ(viewport.offset, 50) << "scrolled away it keeps its place";

    viewport.update(2, std::nullopt, false);
    EXPECT_EQ(viewport.offset, 0) << "past the new maximum it moves to it";

    viewport.update(12, std::nullopt, false);
    // Moved off the end first, because at the end the viewport would reach 258 even without the
    // reset flag.
    viewport.offset = 10;
    viewport.update(12, std::nullopt, true);
    EXPECT_EQ(viewport.offset, 258) << "reset";
}

TEST(ReminderViewport, ScrollStaysInRange) {
    ReminderViewport viewport;
    viewport.update(10, std::nullopt, true);
    viewport.offset = 100;
    // Non-finite distances are ignored. Otherwise a NaN would end up in the offset and spoil later
    // comparisons with it.
    viewport.scroll(std::nan(""));
    viewport.scroll(std::numeric_limits<double>::infinity());
    EXPECT_EQ(viewport.offset, 100);
    viewport.scroll(30);
    EXPECT_EQ(viewport.offset, 70) << "positive moves towards the first rows";
    viewport.scroll(500);
    EXPECT_EQ(viewport.offset, 0);
    // Starts from 0, so it asks for 500 and is held at the maximum of 202.
    viewport.scroll(-500);
    EXPECT_EQ(viewport.offset, 202);
}
