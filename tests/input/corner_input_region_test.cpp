#include <gtest/gtest.h>

#include <QRegion>

#include "core/corner_geometry.h"
#include "input/corner_pointer.h"

using namespace perchlight;

namespace {

struct RegionCase {
    PlayerCorner corner;
    CornerShapeStyle style;
    double expansion;
    QRect bounds;  // panel pixels, margin included
};

}  // namespace

// The panel takes exactly the pixels the pointer engine counts as over the
// figure, for the expanded corner, the stored fraction, a drag's preview
// and the minimised mark, at both corners and in both shapes.
TEST(CornerInputRegion, TakesExactlyThePixelsOverTheFigureAsDrawn) {
    const PlayerCorner right = PlayerCorner::right, left = PlayerCorner::left;
    const CornerShapeStyle straight = CornerShapeStyle::straight, rounded = CornerShapeStyle::rounded;
    const RegionCase cases[] = {
        {right, straight, 1, QRect(16, 16, 225, 225)},
        {left, straight, 1, QRect(16, 16, 225, 225)},
        {right, rounded, 1, QRect(16, 16, 201, 201)},
        {left, rounded, 1, QRect(16, 16, 201, 201)},
        {right, straight, 0.6, QRect(16 + 71, 16 + 71, 154, 154)},  // a stored fraction: side 153.6
        {left, rounded, 0.35, QRect(16, 16 + 99, 102, 102)},       // a drag's preview: side 101.2
        {right, straight, 0, QRect(16 + 176, 16 + 176, 49, 49)},          // the minimised mark
        {left, rounded, 0, QRect(16, 16 + 152, 49, 49)},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << toString(c.corner) << ' ' << toString(c.style) << ' ' << c.expansion);
        const QRegion region = cornerInputRegion(c.corner, c.style, c.expansion);
        EXPECT_EQ(region.boundingRect(), c.bounds);
        const int panel = static_cast<int>(CornerGeometry::panelSide(c.style));
        int mismatches = 0;
        for (int y = 0; y < panel; ++y) {
            for (int x = 0; x < panel; ++x) {
                const bool over = cornerPointInPanel({double(x), double(y)}, c.corner, c.style, c.expansion).has_value();
                if (region.contains(QPoint(x, y)) != over) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(CornerInputRegion, LeavesTheOuterHalfOfThePanelToTheWindowsBeneath) {
    const QRegion region = cornerInputRegion(PlayerCorner::right, CornerShapeStyle::straight, 1);
    EXPECT_TRUE(region.contains(QPoint(16 + 223, 16 + 223)));  // the screen corner
    EXPECT_FALSE(region.contains(QPoint(16 + 10, 16 + 10)));  // across the hypotenuse
    EXPECT_FALSE(region.contains(QPoint(250, 250)));          // the margin
}
