/*
 * Checks the geometry behind a timer's filling wedge: where its moving edge ends, what outline it
 * has at a given progress, and which small rectangles must repaint when the progress changes. The
 * first test ties timerFillEdgeEnd and timerFillPivot to the elements of the wedge path itself.
 * The next two then use those functions as their reference for the outline and for the repaint
 * areas, and all three run through both corners and both shape styles. Nothing is painted; the
 * tests compare numbers only.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "timers/timer_card_content.h"
#include "timers/timer_fill_areas.h"

using namespace perchlight;

namespace {

// The borders count as inside, so a point on the line where two areas meet is covered by either
// one.
bool contains(const Rect& area, Point point) {
    return point.x >= area.minX() && point.x <= area.maxX() && point.y >= area.minY() && point.y <= area.maxY();
}

Point mix(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

// The rect's origin is away from zero, so a point computed without adding it would not match. Path
// elements are picked by position: 0 moves to the pivot, and 2 draws up to the moving end.
// std::get throws if another kind of element stands there, so reordering the path fails this test.
TEST(TimerFillAreasTest, TheEdgeEndsWhereTheWedgeIsDrawn) {
    const Rect rect{10, 20, 200, 200};
    for (const PlayerCorner corner : {PlayerCorner::right, PlayerCorner::left}) {
        for (const CornerShapeStyle style : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
            const ShapePath wedge = timerFillPath(0.3, rect, corner, style);
            const Point pivot = std::get<ShapePath::MoveTo>(wedge.elements[0]).point;
            EXPECT_EQ(timerFillPivot(rect, corner), pivot);
            const Point end = timerFillEdgeEnd(0.3, rect, corner, style);
            if (style == CornerShapeStyle::straight) {
                const Point drawn = std::get<ShapePath::LineTo>(wedge.elements[2]).point;
                EXPECT_NEAR(end.x, drawn.x, 1e-9);
                EXPECT_NEAR(end.y, drawn.y, 1e-9);
            } else {
                const auto arc = std::get<ShapePath::ArcTo>(wedge.elements[2]);
                // The arc holds no end point, so it is worked out from the centre, the two radii
                // and the end angle.
                EXPECT_NEAR(end.x, arc.center.x + arc.radiusX * std::cos(arc.endAngle), 1e-9);
                EXPECT_NEAR(end.y, arc.center.y + arc.radiusY * std::sin(arc.endAngle), 1e-9);
            }
        }
    }
}

TEST(TimerFillAreasTest, AsTheWedgeGrowsOnlyItsMovingEndChanges) {
    const Rect rect{0, 0, 224, 224};
    for (const PlayerCorner corner : {PlayerCorner::right, PlayerCorner::left}) {
        for (const CornerShapeStyle style : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
            EXPECT_TRUE(timerFillOutline(0, rect, corner, style).empty());
            const std::vector<Point> before = timerFillOutline(0.3, rect, corner, style);
            const std::vector<Point> after = timerFillOutline(0.3 + 1.0 / 120, rect, corner, style);
            ASSERT_GE(after.size(), before.size());
            // The last point of the shorter outline is its moving end, so it is left out; the
            // others are compared with == rather than within a tolerance. Writing i + 1 < size()
            // instead of i < size() - 1 keeps an empty outline from wrapping the unsigned size
            // round.
            for (std::size_t i = 0; i + 1 < before.size(); ++i) EXPECT_EQ(before[i], after[i]);
            EXPECT_EQ(after.back(), timerFillEdgeEnd(0.3 + 1.0 / 120, rect, corner, style));
            // A rounded rim turns on points of its arc.
            for (const Point& point : after) {
                const Point pivot = timerFillPivot(rect, corner);
                const double distance = std::hypot(point.x - pivot.x, point.y - pivot.y);
                if (style == CornerShapeStyle::rounded && !(point == pivot)) {
                    EXPECT_NEAR(distance, 224, 1e-9);
                }
            }
        }
    }
}

TEST(TimerFillAreasTest, SmallAreasCoverTheSliceBetweenTheTwoEdges) {
    struct Case {
        double from;
        double to;
    };
    const Rect rect{0, 0, 224, 224};
    const double margin = 2;
    const double largest = 24;
    // The cases grow from an empty wedge, step on from the middle, reach the full wedge, move by
    // only 1e-5, and run backwards from 0.41 to 0.4.
    for (const Case& c :
         {Case{0, 1.0 / 120}, Case{0.5, 0.5 + 1.0 / 120}, Case{0.99, 1}, Case{0.3, 0.3 + 1e-5}, Case{0.41, 0.4}}) {
        for (const PlayerCorner corner : {PlayerCorner::right, PlayerCorner::left}) {
            for (const CornerShapeStyle style : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
                SCOPED_TRACE(testing::Message() << c.from << "→" << c.to << " corner " << static_cast<int>(corner)
                                                << " style " << static_cast<int>(style));
                const auto areas = timerFillChangeAreas(c.from, c.to, rect, corner, style, margin, largest);
                ASSERT_TRUE(areas);
                ASSERT_GE(areas->size(), 2U);  // never the slice's whole bounding box
                for (const Rect& area : *areas) {
                    // The margin counts towards the limit: with 2 on each side, an area 24 wide
                    // has 20 left for the slice itself.
                    EXPECT_LE(area.width, largest + 1e-9);
                    EXPECT_LE(area.height, largest + 1e-9);
                }
                // The inner end first: the countdown's line beside it repaints with it.
                const double later = std::max(c.from, c.to);
                // In the backwards case the later edge is the one at 0.41, so shrinking keeps the
                // same order as growing.
                EXPECT_TRUE(contains(areas->front(), timerFillEdgeEnd(later, rect, corner, style)));
                // Every point of the slice (both edges, between them, the
                // rounded rim) lies in an area, with the margin around it.
                const Point pivot = timerFillPivot(rect, corner);
                for (int i = 0; i <= 40; ++i) {
                    const double p = c.from + (c.to - c.from) * i / 40;
                    const Point end = timerFillEdgeEnd(p, rect, corner, style);
                    for (int j = 0; j <= 200; ++j) {
                        const Point point = mix(pivot, end, j / 200.0);
                        // The nudges reach 1.8 of the 2 points of margin along both axes. Stopping
                        // short of the full margin keeps rounding at an area's border from
                        // deciding the result.
                        for (const Point nudged : {point, Point{point.x + margin * 0.9, point.y - margin * 0.9},
                                                   Point{point.x - margin * 0.9, point.y + margin * 0.9}}) {
                            const bool covered = std::any_of(areas->begin(), areas->end(),
                                                             [&](const Rect& area) { return contains(area, nudged); });
                            ASSERT_TRUE(covered) << nudged.x << "," << nudged.y;
                        }
                    }
                }
            }
        }
    }
}

// The two empty results differ: an optional holding an empty list means nothing needs repainting,
// while an optional without a value means the change is too large for small areas. That is why the
// optional itself is asserted before its list is read.
TEST(TimerFillAreasTest, NothingMovedGivesNoAreaAndALargeJumpTheWholeCard) {
    const Rect rect{0, 0, 224, 224};
    const auto still = timerFillChangeAreas(0.25, 0.25, rect, PlayerCorner::right, CornerShapeStyle::straight, 2, 24);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->empty());
    // Both beyond the ends: the wedge is full either way.
    EXPECT_TRUE(timerFillChangeAreas(1, 3, rect, PlayerCorner::right, CornerShapeStyle::straight, 2, 24)->empty());
    EXPECT_FALSE(timerFillChangeAreas(0.1, 0.6, rect, PlayerCorner::right, CornerShapeStyle::rounded, 2, 24));
    // An unusable progress counts as none.
    const auto unusable =
        timerFillChangeAreas(0, std::nan(""), rect, PlayerCorner::right, CornerShapeStyle::rounded, 2, 24);
    ASSERT_TRUE(unusable);
    EXPECT_TRUE(unusable->empty());
}
