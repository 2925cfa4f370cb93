/*
 * Checks the painted side of the player's corner against its geometry and against simpler ways of
 * drawing the same thing. Outlines and progress edges are compared with the CornerGeometry
 * functions, while backgrounds and soft shadows are painted into transparent images and judged by
 * single pixels. Strokes in tiles and fills in bands must match, pixel for pixel, one plain draw
 * under the same painter state.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "core/corner_geometry.h"
#include "platform/corner_drawing.h"
#include "platform/player_background.h"

using namespace perchlight;

TEST(CornerDrawingTest, ShapesAreEmptyForEmptyOrTinyRectangles) {
    EXPECT_TRUE(CornerShape{}.path(QRectF()).isEmpty());
    EXPECT_TRUE((CornerShape{PlayerCorner::left, CornerShapeStyle::rounded}.path(QRectF(0, 0, 0, 50)).isEmpty()));
    EXPECT_TRUE(CornerProgressEdge{}.path(QRectF(0, 0, 10, 10)).isEmpty());
    EXPECT_TRUE(CornerProgressEdge{}.path(QRectF()).isEmpty());
}

// Samples an 11 by 11 grid, at 4, 24 and so on to 204, for each pairing of corner and style. The
// painter path and the hit test are separate code, so a change to one shape without the other
// shows up here.
TEST(CornerDrawingTest, OutlineAgreesWithTheHitTest) {
    const QRectF square(0, 0, 224, 224);
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const CornerShapeStyle style : allCornerShapeStyles) {
            const QPainterPath path = CornerShape{corner, style}.path(square);
            for (double x = 4; x < 224; x += 20) {
                for (double y = 4; y < 224; y += 20) {
                    // Points within a point of the outline are left to sampling.
                    const bool inside = CornerGeometry::contains({x, y}, toRect(square), corner, style);
                    bool nearEdge = false;
                    // A sample counts as near the outline when a diagonal step of one point each
                    // way changes the hit test's answer. Such samples are skipped, as tiny
                    // differences between curve and formula could decide them.
                    for (const Point step : {Point{1, 1}, Point{1, -1}, Point{-1, 1}, Point{-1, -1}}) {
                        const Point moved{x + step.x, y + step.y};
                        nearEdge = nearEdge || CornerGeometry::contains(moved, toRect(square), corner, style) != inside;
                    }
                    if (nearEdge) continue;
                    EXPECT_EQ(path.contains(QPointF(x, y)), inside) << x << "," << y;
                }
            }
        }
    }
}

TEST(CornerDrawingTest, ProgressEdgeRunsFromTheBottomToTheScreenSide) {
    const QRectF square(0, 0, 224, 224);
    const QPainterPath whole = CornerProgressEdge{PlayerCorner::right, CornerShapeStyle::straight, 0}.path(square);
    ASSERT_FALSE(whole.isEmpty());
    // Both ends lie on the line x + y = 230, a little past the square's diagonal x + y = 224 on
    // the side of the right angle. The order matters: progress 0 is at the bottom, 1 at the right.
    EXPECT_EQ(whole.pointAtPercent(0), QPointF(12, 218));
    EXPECT_EQ(whole.pointAtPercent(1), QPointF(218, 12));
    const QPainterPath half = CornerProgressEdge{PlayerCorner::left, CornerShapeStyle::rounded, 0}.path(square, 0, 0.5);
    const auto middle =
        CornerGeometry::progressPoint(0.5, toRect(square), PlayerCorner::left, CornerShapeStyle::rounded, 0);
    ASSERT_TRUE(middle.has_value());
    // A path cut at 0.5 must end where the geometry puts progress 0.5, or anything placed by
    // progressPoint() would drift off the drawn edge.
    EXPECT_NEAR(half.currentPosition().x(), middle->x, 1e-6);
    EXPECT_NEAR(half.currentPosition().y(), middle->y, 1e-6);
}

TEST(PlayerBackgroundTest, PaintsInsideTheOutlineAndLeavesTheFarCornerClear) {
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const bool dark : {false, true}) {
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the pixels are read. The square starts
                // at 16 in a 256-pixel image, which leaves a 16-pixel margin on each side for what
                // falls outside it.
                QPainter painter(&image);
                PlayerBackground{corner, QColor(Qt::red), CornerShapeStyle::straight, QImage(), true, dark}.paint(
                    painter, QRectF(16, 16, 224, 224));
            }
            // Near the right angle the fade has reached the opaque base colour.
            const QPoint rightAngle = corner == PlayerCorner::right ? QPoint(236, 236) : QPoint(20, 236);
            // This background has no tint and other settings than the painted one, so the
            // comparison also shows that the red has faded out by the right angle.
            const QColor base =
                toQColor(PlayerBackground{corner, {}, CornerShapeStyle::straight, {}, false, dark}.layers().base);
            const QColor drawn = image.pixelColor(rightAngle);
            EXPECT_NEAR(drawn.redF(), base.redF(), 0.02);
            EXPECT_NEAR(drawn.blueF(), base.blueF(), 0.02);
            EXPECT_EQ(drawn.alpha(), 255);
            // The corner of the square away from the figure stays clear of paint and shadow.
            const QPoint farCorner = corner == PlayerCorner::right ? QPoint(24, 24) : QPoint(232, 24);
            EXPECT_EQ(image.pixelColor(farCorner).alpha(), 0);
        }
    }
}

// Shadows are kept for reuse: a later one with the same bounds but another
// outline, colour or offset must not get an earlier picture.
TEST(CornerDrawingTest, SoftShadowsOfDifferentOutlinesStayApart) {
    // Each call paints on a fresh transparent image, so two results can only share what
    // paintSoftShadow() itself keeps.
    const auto shadowOf = [](const QPainterPath& outline, const QColor& color, QPointF offset) {
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSoftShadow(painter, outline, color, 4, offset);
        return image;
    };
    QPainterPath square;
    square.addRect(20, 20, 40, 40);
    QPainterPath circle;
    circle.addEllipse(20, 20, 40, 40);

    const QImage first = shadowOf(square, Qt::black, {});
    const QImage again = shadowOf(square, Qt::black, {});
    EXPECT_EQ(first, again);
    // The square's corner is dark; the circle leaves it nearly clear.
    EXPECT_GT(qAlpha(first.pixel(21, 21)), 100);
    // The circle has the same bounds as the square, 20 to 60 both ways, so a picture looked up by
    // bounds alone would bring back the square's dark corner.
    EXPECT_LT(qAlpha(shadowOf(circle, Qt::black, {}).pixel(21, 21)), 100);
    EXPECT_GT(qRed(shadowOf(square, Qt::red, {}).pixel(40, 40)), 200);
    // The offset moves the square's left edge from 20 to 35, which puts x = 16 out of the shadow's
    // reach. Without the offset the same pixel is only 4 outside the edge and still gets some
    // shadow, as the next check shows.
    EXPECT_EQ(qAlpha(shadowOf(square, Qt::black, QPointF(15, 0)).pixel(16, 40)), 0);
    EXPECT_GT(qAlpha(first.pixel(16, 40)), 0);
}

TEST(CornerDrawingTest, TiledStrokesAndBandedFillsDrawThePixelsOfOneDraw) {
    // A stretch of the rounded progress edge and of the straight one, on
    // screens of one and two device pixels a point, from a painter moved by
    // whole points (a card inside the corner's scene) and from a scaled one
    // (a card easing in), which strokes at once.
    struct Case {
        CornerShapeStyle style;
        double devicePixelRatio;
        QPointF moved;
        double scale;
    };
    const Case cases[] = {
        {CornerShapeStyle::rounded, 1, {0, 0}, 1},   {CornerShapeStyle::straight, 1, {3, 5}, 1},
        {CornerShapeStyle::rounded, 2, {0, 0}, 1},   {CornerShapeStyle::straight, 2, {-2, 1}, 1},
        {CornerShapeStyle::rounded, 1, {0, 0}, 0.9},
    };
    const QRectF square(0, 0, 224, 224);
    const QRect area(150, 10, 60, 90);
    for (const Case& c : cases) {
        const QPainterPath path = CornerProgressEdge{PlayerCorner::right, c.style, 2}.path(square, 0.55, 0.9);
        // The pen is translucent so that overlaps show: a pixel stroked twice at alpha 200 would
        // end near 243 and break the match. The fill at alpha 180 works the same way.
        const QPen pen(QColor(40, 40, 40, 200), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // A wedge whose edge crosses the area, for the fill in bands.
        QPainterPath wedge;
        // The apex lies inside the area and off the pixel grid, so slanted, antialiased edges
        // cross the bands.
        wedge.addPolygon(QPolygonF{QPointF(224, 224), QPointF(0, 224), QPointF(190.3, 20.7)});
        wedge.closeSubpath();
        enum class Draw { strokeOnce, strokeInTiles, fillOnce, fillInBands };
        const auto draw = [&](Draw how) {
            QImage image(QSize(240, 240) * c.devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter opens, so it draws in points: at ratio 2 the image is 480
            // pixels wide but still 240 points.
            image.setDevicePixelRatio(c.devicePixelRatio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.moved);
            painter.scale(c.scale, c.scale);
            // Set after the translation and scale, so the clip is in the same coordinates as the
            // area handed to the tiled and banded calls.
            painter.setClipRect(area);
            switch (how) {
            case Draw::strokeOnce: painter.strokePath(path, pen); break;
            case Draw::strokeInTiles: strokeInTiles(painter, path, pen, area); break;
            case Draw::fillOnce: painter.fillPath(wedge, QColor(200, 40, 30, 180)); break;
            case Draw::fillInBands: fillInBands(painter, wedge, QColor(200, 40, 30, 180), area); break;
            }
            return image;
        };
        const QImage once = draw(Draw::strokeOnce);
        EXPECT_EQ(draw(Draw::strokeInTiles), once)
            << static_cast<int>(c.style) << " " << c.devicePixelRatio << " " << c.scale;
        EXPECT_EQ(draw(Draw::fillInBands), draw(Draw::fillOnce))
            << static_cast<int>(c.style) << " " << c.devicePixelRatio << " " << c.scale;
        // The stretch does cross the area.
        int inked = 0;
        for (int y = 0; y < once.height(); ++y) {
            for (int x = 0; x < once.width(); ++x) inked += qAlpha(once.pixel(x, y)) > 0;
        }
        // Two blank images would also be equal, so the match above only means something if the
        // stroke left ink.
        EXPECT_GT(inked, 50);
    }
}
