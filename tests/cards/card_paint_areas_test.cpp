#include "cards/card_paint_areas.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace perchlight {
namespace {

// A stretch along a rounded outline as the window's shape cuts it: a row each.
QRegion staircase(QPoint start, int rows, int step) {
    QRegion region;
    for (int row = 0; row < rows; ++row) region += QRect(start.x() + row * step, start.y() + row, 6, 1);
    return region;
}

TEST(CardPaintAreasTest, SmallRegionsAreCutIntoSeparateSquaresThatCoverThemOnce) {
    const QRegion twoEnds = QRegion(10, 150, 40, 30) + QRegion(170, 12, 30, 40);
    const QRegion edgeStrip(8, 20, 8, 150);  // one end of a stretch to the other along a side
    const QRegion rowStrip = QRegion(20, 8, 64, 8) + QRegion(84, 8, 64, 8);  // two areas in a row merge
    const QRegion jumpBack = staircase({20, 150}, 60, 1) + staircase({150, 20}, 60, 1);
    QRegion triangle;  // a card drawn whole in the straight corner's window, cut by its outline
    for (int row = 0; row < 224; ++row) triangle += QRect(224 - row, row, row, 1);
    const struct {
        std::string name;
        QRegion region;
        std::size_t fewest, most;
    } cases[] = {
        {"the light's two ends", twoEnds, 2, 2},
        {"a stretch along a side", edgeStrip, 3, 3},
        {"two areas in a row, merged", rowStrip, 2, 2},
        {"the old and new light, one row each", jumpBack, 2, 6},
        {"the whole card in a slanting outline", triangle, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRegion> areas = separatelyPaintedAreas(c.region, 64, 72);
        EXPECT_GE(areas.size(), c.fewest);
        EXPECT_LE(areas.size(), c.most);
        QRegion covered;
        for (const QRegion& area : areas) {
            EXPECT_LE(area.boundingRect().width(), 64);
            EXPECT_LE(area.boundingRect().height(), 64);
            EXPECT_TRUE((covered & area).isEmpty()) << "painted twice";
            covered += area;
        }
        EXPECT_EQ(covered, c.region);
    }
}

TEST(CardPaintAreasTest, LargeOrAlreadySmallRegionsArePaintedAtOnce) {
    QRegion slivers;  // many scattered dots: cutting would repeat the work dozens of times
    for (int i = 0; i < 40; ++i) slivers += QRect(i * 100, (i * 37) % 200, 1, 1);
    const struct {
        std::string name;
        QRegion region;
    } cases[] = {
        {"nothing", QRegion()},
        {"one small area", QRegion(30, 30, 64, 64)},
        {"an area the scene grew by its margin", QRegion(28, 28, 68, 68)},
        {"two stretches close together", QRegion(10, 10, 30, 8) + QRegion(60, 40, 10, 30)},
        {"the whole card", QRegion(0, 0, 224, 224)},
        {"most of the card", QRegion(10, 20, 200, 180)},
        {"scattered slivers", slivers},
    };
    for (const auto& c : cases) EXPECT_TRUE(separatelyPaintedAreas(c.region, 64, 72).empty()) << c.name;
    EXPECT_TRUE(separatelyPaintedAreas(QRegion(0, 0, 8, 150), 0, 0).empty()) << "no size to cut to";
}

}  // namespace
}  // namespace perchlight
