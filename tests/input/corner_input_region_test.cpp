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
    QRect bounds;  // panel pixels: the margin lies above and on the inner side
};

}  // namespace

// The panel takes exactly the pixels the pointer engine counts as over the
// figure, for the expanded corner, the stored fraction, a drag's preview
// and the minimised mark, at both corners and in both shapes.
TEST(CornerInputRegion, TakesExactlyThePixelsOverTheFigureAsDrawn) {
    const PlayerCorner right = PlayerCorner::right, left = PlayerCorner::left;
    const CornerShapeStyle straight = CornerShapeStyle::straight, rounded = CornerShapeStyle::rounded;
    const RegionCase cases[] = {
        // The window ends at the figure's outer edges, so the closed figure's
        // last row and column (its tips at the right) fall outside it.
        {right, straight, 1, QRect(17, 17, 223, 223)},
        {left, straight, 1, QRect(0, 16, 224, 224)},
        {right, rounded, 1, QRect(17, 17, 199, 199)},
        {left, rounded, 1, QRect(0, 16, 200, 200)},
        {right, straight, 0.6, QRect(16 + 72, 16 + 72, 152, 152)},  // a stored fraction: side 153.6
        {left, rounded, 0.35, QRect(0, 16 + 99, 102, 101)},  // a drag's preview: side 101.2
        {right, straight, 0, QRect(16 + 177, 16 + 177, 47, 47)},  // the minimised mark
        {left, rounded, 0, QRect(0, 16 + 152, 48, 48)},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << toString(c.corner) << ' ' << toString(c.style) << ' ' << c.expansion);
        const QRegion region = cornerInputRegion(c.corner, c.style, c.expansion);
        EXPECT_EQ(region.boundingRect(), c.bounds);
        const int panel = static_cast<int>(CornerGeometry::panelSide(c.style));
        int mismatches = 0;
        for (int y = 0; y < panel; ++y) {
            for (int x = 0; x < panel; ++x) {
                const bool over =
                    cornerPointInPanel({double(x), double(y)}, c.corner, c.style, c.expansion).has_value();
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
    EXPECT_FALSE(region.contains(QPoint(8, 200)));  // the margin on the inner side
    EXPECT_FALSE(region.contains(QPoint(200, 8)));  // the margin above
}
