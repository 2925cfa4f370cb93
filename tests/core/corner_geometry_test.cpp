/*
 * Pins down the figure of a card in the bottom left or right corner of the screen, with y growing
 * downwards. The outline from path, the hit test in contains and the flattened polylines describe
 * the same figure and have to agree on its edge. A second edge, set inwards, carries progress:
 * progressPoint turns a fraction into a point on it, progressPath draws a stretch of it, and
 * progressFraction leads from a point back to a fraction.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/corner_geometry.h"

using namespace perchlight;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
const Rect square{0, 0, 224, 224};
using enum PlayerCorner;
using enum CornerShapeStyle;

void expectNear(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

}  // namespace

TEST(CornerGeometryTest, CornerAndShapeNamesAndSizes) {
    EXPECT_EQ(toString(left), "left");
    EXPECT_EQ(playerCornerFromString("right"), right);
    EXPECT_FALSE(playerCornerFromString("Left").has_value());
    EXPECT_EQ(cornerShapeStyleTitle(rounded), "Rounded");
    EXPECT_EQ(cornerShapeStyleFromString("rounded"), rounded);
    EXPECT_FALSE(cornerShapeStyleFromString("round").has_value());
    EXPECT_EQ(nlohmann::json(rounded).get<CornerShapeStyle>(), rounded);
    EXPECT_THROW((void)nlohmann::json("up").get<PlayerCorner>(), nlohmann::json::exception);
    EXPECT_EQ(CornerGeometry::side(straight), 224);
    EXPECT_EQ(CornerGeometry::side(rounded), 200);
    // The panel adds 16 to the square's side: 224 + 16 = 240 and 200 + 16 = 216. The margin lies
    // above the square and on the side facing into the screen, so the square starts at x 16 in the
    // right corner and x 0 in the left.
    EXPECT_EQ(CornerGeometry::panelSide(straight), 240);
    EXPECT_EQ(CornerGeometry::panelSide(rounded), 216);
    EXPECT_EQ(CornerGeometry::squareOriginInPanel(PlayerCorner::right), (Point{16, 16}));
    EXPECT_EQ(CornerGeometry::squareOriginInPanel(PlayerCorner::left), (Point{0, 16}));
}

TEST(CornerGeometryTest, OutlineMapsTheUnitFigureIntoTheRectangle) {
    const Rect rect{10, 20, 100, 50};
    const ShapePath triangle = CornerGeometry::path(rect, right, straight);
    ASSERT_EQ(triangle.elements.size(), 4u);
    expectNear(std::get<ShapePath::MoveTo>(triangle.elements[0]).point, {10, 70}, "far end of the bottom edge");
    expectNear(std::get<ShapePath::LineTo>(triangle.elements[1]).point, {110, 20}, "top of the screen-side edge");
    expectNear(std::get<ShapePath::LineTo>(triangle.elements[2]).point, {110, 70}, "right angle");

    const ShapePath disc = CornerGeometry::path(rect, left, rounded);
    const auto& arc = std::get<ShapePath::ArcTo>(disc.elements[1]);
    expectNear(arc.pointAt(arc.startAngle), {110, 70}, "left arc start");
    expectNear(arc.pointAt(arc.endAngle), {10, 20}, "left arc end");
    // The arc is a quarter ellipse about the right angle at (10, 70), with radii 100 and 50. Its
    // middle is at 10 + 70.71 = 80.71 and 70 - 35.36 = 34.64; an arc bulging the other way has the
    // same ends but misses this point.
    const double mid = (arc.startAngle + arc.endAngle) / 2;
    expectNear(arc.pointAt(mid), {110 - 100 * (1 - std::sqrt(0.5)), 20 + 50 * (1 - std::sqrt(0.5))}, "left arc middle");
    expectNear(disc.currentPoint(), {110, 70}, "closed back at the start");

    EXPECT_TRUE(CornerGeometry::path({0, 0, 0, 10}, right, straight).isEmpty());
    EXPECT_TRUE(CornerGeometry::path({0, 0, 10, -1}, right, rounded).isEmpty());
}

TEST(CornerGeometryTest, HitTest) {
    const double h = 224;
    struct Case {
        Point point;
        PlayerCorner corner;
        CornerShapeStyle style;
        bool inside;
    };
    // In the right corner the straight figure holds points whose x + y is at least 224, so (112,
    // 112) is in and (111, 111) is out. The rounded one reaches 224 from the right angle: (112,
    // 112) is about 158 away and inside, (40, 40) about 260 away and outside.
    const Case cases[] = {
        {{h, h}, right, straight, true},
        {{h, h}, right, rounded, true},
        {{0, h}, left, rounded, true},
        {{0, 0}, right, straight, false},
        {{0, 0}, right, rounded, false},
        {{0, 0}, left, straight, true},  // the top of the left figure's screen-side edge
        {{h, 0}, left, straight, false},
        {{h / 2, h / 2}, right, straight, true},  // exactly on the hypotenuse
        {{h / 2, h / 2}, right, rounded, true},
        {{h / 2 - 1, h / 2 - 1}, right, straight, false},
        {{40, 40}, right, rounded, false},
        {{h - 40, 40}, left, rounded, false},
        {{h + 1, h}, right, straight, false},
        {{notANumber, h}, right, straight, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CornerGeometry::contains(c.point, square, c.corner, c.style), c.inside)
            << c.point.x << "," << c.point.y << " " << toString(c.corner) << " " << toString(c.style);
    }
    EXPECT_FALSE(CornerGeometry::contains({0, 0}, {0, 0, 0, 0}, right, straight));
}

TEST(CornerGeometryTest, ProgressEdgeEnds) {
    // The straight progress edge ends 6 short of one side of the square and 12 short of the other,
    // so it runs from (12, 218) to (218, 12). The left corner mirrors x: 224 - 12 = 212.
    expectNear(*CornerGeometry::progressPoint(0, square, right, straight, 0), {12, 218}, "right start");
    expectNear(*CornerGeometry::progressPoint(1, square, right, straight, 0), {218, 12}, "right end");
    expectNear(*CornerGeometry::progressPoint(0, square, left, straight, 0), {212, 218}, "left start");
    expectNear(*CornerGeometry::progressPoint(1, square, left, straight, 0), {6, 12}, "left end");

    // A positive outset moves the straight edge outwards (up and to the left for the right corner).
    const Point out = *CornerGeometry::progressPoint(0, square, right, straight, 2 * std::numbers::sqrt2);
    // The outset is measured at right angles to the edge, so 2√2 moves the point by 2 on each
    // axis, from (12, 218) to (10, 216).
    expectNear(out, {10, 216}, "outset start");

    // The rounded edge lies on the ellipse of radii (w - 6 + o, h - 6 + o) about the right angle.
    const Point arcStart = *CornerGeometry::progressPoint(0, square, right, rounded, 0);
    // An angle of 12 / 218 on a radius of 218 spans an arc of length 12, which puts the right
    // corner's start near (6.33, 212.01).
    const double margin = 12.0 / 218;
    expectNear(arcStart, {224 - 218 * std::cos(margin), 224 - 218 * std::sin(margin)}, "rounded start");
    const Point arcLeft = *CornerGeometry::progressPoint(1, square, left, rounded, 0);
    expectNear(arcLeft, {218 * std::sin(margin), 224 - 218 * std::cos(margin)}, "rounded left end");
}

TEST(CornerGeometryTest, ProgressEdgeNeverRunsBackwardsAndNeedsRoom) {
    // An end before the start is raised to the start, so 0.7 to 0.3 gives two elements that both
    // sit at 0.7.
    const ShapePath backwards = CornerGeometry::progressPath(square, right, straight, 0, 0.7, 0.3);
    ASSERT_EQ(backwards.elements.size(), 2u);
    const Point start = std::get<ShapePath::MoveTo>(backwards.elements[0]).point;
    expectNear(backwards.currentPoint(), start, "zero length");
    expectNear(start, *CornerGeometry::progressPoint(0.7, square, right, straight, 0), "at 0.7");

    const Rect tiny{0, 0, 10, 10};
    EXPECT_TRUE(CornerGeometry::progressPath(tiny, right, straight, 0, 0, 1).isEmpty());
    EXPECT_FALSE(CornerGeometry::progressPoint(0.5, tiny, right, rounded, 0).has_value());
    EXPECT_FALSE(CornerGeometry::progressFraction({5, 5}, tiny, right, straight, 0).has_value());
    EXPECT_TRUE(CornerGeometry::progressPath(square, right, straight, notANumber, 0, 1).isEmpty());
    EXPECT_TRUE(CornerGeometry::progressPath(square, right, rounded, 0, 0, notANumber).isEmpty());
    // An outset of -300 makes the rounded radius 224 - 6 - 300 = -82, which leaves no edge to
    // draw.
    EXPECT_TRUE(CornerGeometry::progressPath(square, right, rounded, -300, 0, 1).isEmpty());
    // The limit on room is strict: a width of 12 gives nothing, while 12.5 already gives an edge.
    EXPECT_TRUE(CornerGeometry::progressPath({0, 0, 12, 100}, right, straight, 0, 0, 1).isEmpty());
    EXPECT_FALSE(CornerGeometry::progressPath({0, 0, 12.5, 100}, right, straight, 0, 0, 1).isEmpty());
}

TEST(CornerGeometryTest, ProgressFractionInvertsProgressPoint) {
    for (const auto corner : {left, right}) {
        for (const auto style : {straight, rounded}) {
            for (const double outset : {0.0, 3.0, -4.0}) {
                for (const double fraction : {0.0, 0.25, 0.6, 1.0}) {
                    const Point point = *CornerGeometry::progressPoint(fraction, square, corner, style, outset);
                    const auto back = CornerGeometry::progressFraction(point, square, corner, style, outset);
                    ASSERT_TRUE(back.has_value());
                    EXPECT_NEAR(*back, fraction, 1e-9) << toString(corner) << " " << toString(style) << " " << outset;
                }
            }
            // Beyond either end the fraction is clamped.
            const bool isRight = corner == right;
            // The left corner's points mirror the right's: 224 + 50 = 274 and 224 - 230 = -6. The
            // comparison is exact, so a result merely close to 0 or 1 fails.
            EXPECT_EQ(CornerGeometry::progressFraction({isRight ? -50.0 : 274.0, 230}, square, corner, style, 0), 0.0);
            EXPECT_EQ(CornerGeometry::progressFraction({isRight ? 230.0 : -6.0, -50}, square, corner, style, 0), 1.0);
        }
    }
    EXPECT_FALSE(CornerGeometry::progressFraction({notANumber, 3}, square, right, straight, 0).has_value());
}

TEST(CornerGeometryTest, ArcsFlattenIntoPolylines) {
    const ShapePath disc = CornerGeometry::path(square, right, rounded);
    const auto lines = disc.polylines(0.05);
    ASSERT_EQ(lines.size(), 1u);
    for (const Point& point : lines.front()) {
        // Flattened points lie on the very edge that contains tests, where rounding can put them
        // just outside; the second condition accepts those up to 1e-9 beyond the radius of 224.
        EXPECT_TRUE(CornerGeometry::contains(point, square, right, rounded) ||
                    std::hypot(224 - point.x, 224 - point.y) <= 224 + 1e-9);
    }
    expectNear(lines.front().front(), lines.front().back(), "closed");
    EXPECT_GT(lines.front().size(), 30u);
}
