#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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
    EXPECT_EQ(whole.pointAtPercent(0), QPointF(12, 218));
    EXPECT_EQ(whole.pointAtPercent(1), QPointF(218, 12));
    const QPainterPath half =
        CornerProgressEdge{PlayerCorner::left, CornerShapeStyle::rounded, 0}.path(square, 0, 0.5);
    const auto middle = CornerGeometry::progressPoint(0.5, toRect(square), PlayerCorner::left,
                                                      CornerShapeStyle::rounded, 0);
    ASSERT_TRUE(middle.has_value());
    EXPECT_NEAR(half.currentPosition().x(), middle->x, 1e-6);
    EXPECT_NEAR(half.currentPosition().y(), middle->y, 1e-6);
}

TEST(PlayerBackgroundTest, PaintsInsideTheOutlineAndLeavesTheFarCornerClear) {
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const bool dark : {false, true}) {
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                PlayerBackground{corner, QColor(Qt::red), CornerShapeStyle::straight, QImage(), true, dark}.paint(
                    painter, QRectF(16, 16, 224, 224));
            }
            // Near the right angle the fade has reached the opaque base colour.
            const QPoint rightAngle = corner == PlayerCorner::right ? QPoint(236, 236) : QPoint(20, 236);
            const QColor base = toQColor(PlayerBackground{corner, {}, CornerShapeStyle::straight, {}, false, dark}
                                             .layers()
                                             .base);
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
    EXPECT_LT(qAlpha(shadowOf(circle, Qt::black, {}).pixel(21, 21)), 100);
    EXPECT_GT(qRed(shadowOf(square, Qt::red, {}).pixel(40, 40)), 200);
    EXPECT_EQ(qAlpha(shadowOf(square, Qt::black, QPointF(15, 0)).pixel(16, 40)), 0);
    EXPECT_GT(qAlpha(first.pixel(16, 40)), 0);
}
