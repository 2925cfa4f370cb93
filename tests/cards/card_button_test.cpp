/*
 * Exercises CardButton without showing it on screen: clicks are sent to given points, sizes are
 * read back from naturalWidth, and drawing is captured with grab. The tests cover which points
 * count as hits, how help text and accessible name relate, how the natural width adds up, and how
 * a custom painter replaces the look.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "cards/card_button.h"
#include "widgets_application.h"

using namespace perchlight;

TEST(CardButtonTest, ClicksCountOnlyInsideTheHitShape) {
    ensureWidgetsApplication();
    struct Case {
        CardButton::HitShape shape;
        QSize size;
        QPoint point;
        bool hits;
    };
    using Shape = CardButton::HitShape;
    // The circle has radius 12 around (12,12): (12,1) lies 11 away and hits, (1,1) about 15.6 away
    // and misses. The capsule's ends have radius 10: (1,1) is about 12.7 from the left end's
    // centre (10,10) and misses, while (2,10) is 8 away and hits.
    const Case cases[] = {
        {Shape::rectangle, {40, 20}, {1, 1}, true},  {Shape::rectangle, {40, 20}, {39, 19}, true},
        {Shape::circle, {24, 24}, {12, 12}, true},   {Shape::circle, {24, 24}, {1, 1}, false},
        {Shape::circle, {24, 24}, {22, 22}, false},  {Shape::circle, {24, 24}, {12, 1}, true},
        {Shape::capsule, {40, 20}, {20, 1}, true},   {Shape::capsule, {40, 20}, {1, 1}, false},
        {Shape::capsule, {40, 20}, {38, 18}, false}, {Shape::capsule, {40, 20}, {2, 10}, true},
    };
    for (const Case& c : cases) {
        CardButton button;
        button.setHitShape(c.shape);
        button.resize(c.size);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, c.point);
        EXPECT_EQ(clicked.count(), c.hits ? 1 : 0)
            << static_cast<int>(c.shape) << " at " << c.point.x() << "," << c.point.y();
    }
}

TEST(CardButtonTest, HelpIsTheTooltipAndTheNameUntilTheCardNamesItApart) {
    ensureWidgetsApplication();
    CardButton button;
    button.setHelp(QStringLiteral("Restart this phase"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Restart this phase"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Restart this phase"));
    // The order matters: setHelp fills both texts, so a name of its own has to be set after it.
    button.setAccessibleName(QStringLiteral("Restart timer"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Restart this phase"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Restart timer"));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(CardButtonTest, NaturalWidthAddsTheSpacingOnlyBetweenParts) {
    ensureWidgetsApplication();
    CardButton button;
    CardButton::Look look;
    look.symbol = CardSymbol::plus;
    look.symbolSize = 10;
    look.horizontalPadding = 4;
    button.setLook(look);
    // One part has no neighbour, so no spacing counts: 12 for the symbol plus 8 of padding makes
    // 20.
    EXPECT_DOUBLE_EQ(button.naturalWidth(), 10 * 1.2 + 2 * 4);

    look.trailingSymbol = CardSymbol::chevronDown;
    look.trailingSymbolSize = 10;
    look.spacing = 3;
    button.setLook(look);
    // Two parts have one gap: 12 + 3 + 11 + 8 = 34. The trailing symbol takes 1.1 times its size,
    // not 1.2.
    EXPECT_DOUBLE_EQ(button.naturalWidth(), 10 * 1.2 + 3 + 10 * 1.1 + 2 * 4);

    button.setText(QStringLiteral("Start"));
    // The text's width depends on the font, so only a lower bound is checked: symbols, padding and
    // now two gaps come to 37.
    EXPECT_GT(button.naturalWidth(), 10 * 1.2 + 2 * 3 + 10 * 1.1 + 2 * 4);
}

TEST(CardButtonTest, APainterDrawsInPlaceOfTheLook) {
    ensureWidgetsApplication();
    CardButton button;
    button.resize(20, 20);
    CardButton::Look look;
    look.symbol = CardSymbol::play;
    look.symbolSize = 14;
    button.setLook(look);
    int painted = 0;
    button.setPainter([&](QPainter&, const CardButton& drawn) {
        EXPECT_EQ(&drawn, &button);
        ++painted;
    });
    const QImage image = button.grab().toImage();
    EXPECT_EQ(painted, 1);
    // The painter above draws nothing, so a pixel with any alpha could only come from the look.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "the look was drawn";
}
