/*
 * Pins down the numbers of the corner card's layout: panel sizes, content widths, label widths and
 * positions, and the mirroring between left and right corners. The functions are called with plain
 * values, so no application is needed. Results are compared exactly, without a tolerance.
 */
#include <gtest/gtest.h>

#include "cards/card_geometry.h"

using namespace perchlight;

namespace {
constexpr auto left = PlayerCorner::left;
constexpr auto right = PlayerCorner::right;
constexpr auto straight = CornerShapeStyle::straight;
constexpr auto rounded = CornerShapeStyle::rounded;
}  // namespace

TEST(CardGeometryTest, SizesAndContentWidthFollowTheShape) {
    EXPECT_EQ(cornerPanelSize(straight), (Size{224, 224}));
    EXPECT_EQ(cornerPanelSize(rounded), (Size{200, 200}));
    EXPECT_EQ(cornerContentWidth(straight), 164);
    EXPECT_EQ(cornerContentWidth(rounded), 176);
}

TEST(CardGeometryTest, MirroredPointFlipsOnlyForTheRightCorner) {
    EXPECT_EQ(mirroredPoint(20, 30, left, straight), (Point{20, 30}));
    // Only x is mirrored, within the side of the shape's panel: 224 - 20 = 204 for straight, 200 -
    // 20 = 180 for rounded.
    EXPECT_EQ(mirroredPoint(20, 30, right, straight), (Point{204, 30}));
    EXPECT_EQ(mirroredPoint(20, 30, right, rounded), (Point{180, 30}));
    EXPECT_EQ(mirroredPoint(20, 30, left, rounded), (Point{20, 30}));
}

TEST(CardGeometryTest, LabelWidthCountsVisibleCharactersWithAFloor) {
    struct Case {
        const char* text;
        CornerShapeStyle shape;
        double width;
    };
    // The longer labels follow 38 + 5 per character when straight and 26 + 5 when rounded, so ten
    // characters give 88 and 76. Two characters would give 48 and 36, below the floors of 54 and
    // 42.
    const Case cases[] = {
        {"AI", straight, 54},
        {"AI", rounded, 42},
        {"Calendar!!", straight, 88},
        {"Calendar!!", rounded, 76},
        {"", straight, 54},
        {"Reminders", straight, 83},
        // One flag and one skin-toned thumb are two characters, not eight code points.
        {"\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD", straight, 54},
        {"caf\u0065\u0301 au lait!", straight, 38 + 5 * 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cornerLabelWidth(c.text, {right, c.shape}), c.width) << c.text;
        EXPECT_EQ(cornerLabelWidth(c.text, {left, c.shape}), c.width) << c.text;
    }
}

TEST(CardGeometryTest, LabelCenterHugsTheOuterSide) {
    // The centre is half the label's width plus 8 from the outer side: 27 + 8 = 35, or 21 + 8 = 29
    // when rounded. The rounded shape also moves y up by 24, from 150 to 126.
    EXPECT_EQ(cornerLabelCenter({left, straight}, 54, 150), (Point{35, 150}));
    EXPECT_EQ(cornerLabelCenter({right, straight}, 54, 150), (Point{224 - 35, 150}));
    EXPECT_EQ(cornerLabelCenter({left, rounded}, 42, 150), (Point{29, 126}));
    EXPECT_EQ(cornerLabelCenter({right, rounded}, 42, 150), (Point{200 - 29, 126}));
}

TEST(CardGeometryTest, MirroredXIsTheSideMinusXInTheRightCorner) {
    struct Case {
        double x;
        PlayerCorner corner;
        CornerShapeStyle shape;
        double expected;
    };
    // The middle of the straight panel, 112, maps to itself.
    const Case cases[] = {
        {8, left, straight, 8},    {8, right, straight, 216},   {8, right, rounded, 192},
        {0, right, straight, 224}, {112, right, straight, 112}, {200, left, rounded, 200},
    };
    for (const Case& c : cases) EXPECT_EQ(mirroredX(c.x, c.corner, c.shape), c.expected) << c.x;
}
