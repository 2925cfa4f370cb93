#include "cards/card_scene_item.h"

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

protected:
    void relayout() override {}
    void paintContent(QPainter& painter) override {
        drawn.push_back(paintArea());
        painter.fillRect(rect(), QColor(255, 255, 255, 60));
    }
};

// Two areas at the card's two ends, as the agents card's light asks for.
const QRect nearEnd(12, 150, 40, 40);
const QRect farEnd(160, 14, 40, 40);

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
    ensureWidgetsApplication();
    AreaRecordingCard card;
    CardStage stage(card);
    stage.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
    settlePaints();
    PaintedAreas views;  // each is one flush to the display
    PaintedAreas cards;
    stage.view.viewport()->installEventFilter(&views);
    card.installEventFilter(&cards);
    card.drawn.clear();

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

}  // namespace
}  // namespace perchlight
