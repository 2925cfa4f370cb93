#include "cards/card_scene_item.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "card_stage.h"
#include "cards/corner_card_widget.h"
#include "timed_paint_support.h"
#include "widgets_application.h"

namespace perchlight {
namespace {

// A card that records the areas its content is drawn in.
class AreaRecordingCard : public CornerCardWidget {
public:
    AreaRecordingCard() : CornerCardWidget(QColor(40, 120, 200), true, nullptr) {}
    std::vector<QRect> drawn;
    std::vector<QRegion> drawnRegions;

protected:
    void relayout() override {}
    void paintContent(QPainter& painter) override {
        drawn.push_back(paintArea());
        drawnRegions.push_back(paintRegion());
        painter.fillRect(rect(), QColor(255, 255, 255, 60));
    }
};

// Two areas at the card's two ends, as the agents card's light asks for.
const QRect nearEnd(12, 150, 40, 40);
const QRect farEnd(160, 14, 40, 40);

// The card in the corner's scene, shown and settled; what it draws and the
// view's paints (each one flush to the display) are counted from then on.
struct StagedCard {
    // The application comes before any widget.
    bool applicationMade = (ensureWidgetsApplication(), true);
    AreaRecordingCard card;
    CardStage stage{card};
    PaintedAreas views;

    void show() {
        stage.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
        settlePaints();
        stage.view.viewport()->installEventFilter(&views);
        card.drawn.clear();
        card.drawnRegions.clear();
    }
};

void expectSeparateSmallAreas(const std::vector<QRect>& drawn) {
    QRegion covered;
    for (const QRect& area : drawn) {
        EXPECT_LE(std::max(area.width(), area.height()), 64) << "an area of " << area.width() << " x " << area.height();
        covered += area;
    }
    EXPECT_TRUE(covered.contains(nearEnd));
    EXPECT_TRUE(covered.contains(farEnd));
}

TEST(CardSceneItemTest, AFewSmallAreasAskedForAtOnceAreOnePaintDrawnAreaByArea) {
    StagedCard staged;
    ASSERT_NO_FATAL_FAILURE(staged.show());
    AreaRecordingCard& card = staged.card;
    PaintedAreas& views = staged.views;
    PaintedAreas cards;
    card.installEventFilter(&cards);

    updateCardAreas(card, {nearEnd, farEnd});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views.regions.empty(); }, 2000));
    settlePaints();
    EXPECT_EQ(views.regions.size(), 1U) << "one paint of the view for both areas";
    ASSERT_FALSE(cards.regions.empty());
    for (const QRect& box : cards.boxes())
        EXPECT_LE(std::max(box.width(), box.height()), 64) << "the card drawn " << box.width() << " x " << box.height();
    expectSeparateSmallAreas(card.drawn);

    // Anything larger is drawn at once, as before.
    views.clear();
    cards.clear();
    card.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views.regions.empty(); }, 2000));
    settlePaints();
    ASSERT_EQ(cards.regions.size(), 1U);
    EXPECT_EQ(cards.regions[0].boundingRect(), card.rect());
}

// Two stretches close enough to be drawn in one go: the card learns which
// parts of their box are painted, so that what lies between them (a label)
// is not laid out for nothing.
TEST(CardSceneItemTest, AFewSmallAreasDrawnAtOnceTellTheCardWhatLiesBetweenThemIsNotPainted) {
    StagedCard staged;
    ASSERT_NO_FATAL_FAILURE(staged.show());
    AreaRecordingCard& card = staged.card;
    PaintedAreas& views = staged.views;

    const QRect low(60, 150, 15, 15);
    const QRect high(105, 105, 15, 15);
    updateCardAreas(card, {low, high});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views.regions.empty(); }, 2000));
    settlePaints();
    EXPECT_EQ(views.regions.size(), 1U);
    ASSERT_EQ(card.drawnRegions.size(), 1U) << "drawn at once";
    const QRegion& painted = card.drawnRegions[0];
    EXPECT_TRUE(painted.contains(low));
    EXPECT_TRUE(painted.contains(high));
    EXPECT_FALSE(painted.contains(QPoint(90, 135))) << "the box between the two is not painted";
    EXPECT_TRUE(card.drawn[0].contains(painted.boundingRect()));
}

TEST(CardSceneItemTest, ACardOfItsOwnDrawsAFewSmallAreasOfOnePaintOneByOne) {
    ensureWidgetsApplication();
    AreaRecordingCard card;
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    settlePaints();
    PaintedAreas paints;
    card.installEventFilter(&paints);
    card.drawn.clear();

    updateCardAreas(card, {nearEnd, farEnd});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }, 2000));
    settlePaints();
    EXPECT_EQ(paints.regions.size(), 1U);
    EXPECT_EQ(card.drawn.size(), 2U);
    expectSeparateSmallAreas(card.drawn);

    // What the two areas show is what a whole paint shows there.
    const std::vector<QRegion> painted = paints.regions;  // rendering below records paints too
    QImage shown = renderedWhole(card);
    repaintAreas(shown, card, painted);
    EXPECT_EQ(largestDifference(shown, renderedWhole(card)), 0);
}

// The corner scales its card (a dragged size, fraction 0.597, placed at a
// fraction of a unit) and the screen scales the corner: areas painted on
// their own must meet on the device's pixels, or a grid of lines shows.
TEST(CardSceneItemTest, ACardPaintedInAreasEqualsItPaintedWholeAtAnySizeAndScale) {
    ensureWidgetsApplication();
    for (const double fraction : {0.597, 1.0}) {
        for (const double scale : {1.0, 1.25, 2.0}) {
            SCOPED_TRACE(::testing::Message() << "fraction " << fraction << ", scale " << scale);
            AreaRecordingCard card;
            CardStage stage(card);
            stage.item->setScale(fraction);
            stage.item->setPos(16.37, 16.81);
            stage.view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
            settlePaints();
            QWidget* viewport = stage.view.viewport();
            // Two stretches at the card's two ends, as a timed update asks for,
            // on whole device pixels at every scale (multiples of 4).
            const QRect shown = stage.item->sceneBoundingRect().toAlignedRect();
            const QRect low((shown.left() / 4 + 2) * 4, (shown.bottom() / 4 - 16) * 4, 60, 48);
            const QRect high((shown.right() / 4 - 16) * 4, (shown.top() / 4 + 2) * 4, 60, 48);
            const QRegion asked = QRegion(low) + high;
            const auto render = [&](const QRegion& region) {
                QImage image(viewport->size() * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                viewport->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
                return image;
            };
            card.drawn.clear();
            const QImage inAreas = render(asked);
            EXPECT_GE(card.drawn.size(), 2U) << "drawn area by area";
            const QImage whole = render(QRegion(viewport->rect()));
            int largest = 0;
            QRect differing;
            for (const QRect& rect : asked) {
                const QRect device(
                    QPoint(qRound(rect.left() * scale), qRound(rect.top() * scale)),
                    QPoint(qRound((rect.right() + 1) * scale) - 1, qRound((rect.bottom() + 1) * scale) - 1));
                for (int y = device.top(); y <= device.bottom(); ++y) {
                    for (int x = device.left(); x <= device.right(); ++x) {
                        const QRgb p = inAreas.pixel(x, y);
                        const QRgb q = whole.pixel(x, y);
                        const int difference =
                            std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                        if (difference > 0) differing |= QRect(x, y, 1, 1);
                        largest = std::max(largest, difference);
                    }
                }
            }
            // At its natural size Qt draws the card through a picture at the
            // screen's factor placed a fraction of a pixel off, whose values
            // come out a level or two apart with the picture's extent; a seam
            // is a line of pixels missed or drawn twice, dozens of levels off.
            const int allowed = fraction == 1.0 && scale != 1.0 ? 2 : 0;
            EXPECT_LE(largest, allowed) << "differing pixels within " << differing.x() << "," << differing.y() << " "
                                        << differing.width() << "x" << differing.height();
        }
    }
}

}  // namespace
}  // namespace perchlight
