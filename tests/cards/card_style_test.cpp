/*
 * Checks the card's text helpers: wrapping and eliding lines, placing a block of text in a box,
 * shrinking a font to a width, and building fonts sized in pixels. Glyph widths vary with the
 * installed fonts, so the tests check bounds and relations rather than exact line contents or
 * positions.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "cards/card_style.h"
#include "widgets_application.h"

using namespace perchlight;

TEST(CardStyleTest, TextWrapsOntoTheAllowedLinesAndElidesTheLast) {
    ensureWidgetsApplication();
    const QFont font = cardFont(14, QFont::DemiBold, CardFontDesign::rounded);
    const QString ellipsis = QString(QChar(0x2026));
    const QString longTitle = QStringLiteral("A very long title that will not fit on two short lines of the card");

    const QStringList one = wrapTextLines(QStringLiteral("Short"), font, 150, 2);
    EXPECT_EQ(one, QStringList{QStringLiteral("Short")});

    const QStringList two = wrapTextLines(longTitle, font, 120, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(longTitle.startsWith(two[0]));
    EXPECT_FALSE(two[0].endsWith(ellipsis));
    EXPECT_TRUE(two[1].endsWith(ellipsis)) << two[1].toStdString();
    // Half a pixel of slack allows for fractional advances that differ slightly between layout and
    // measurement.
    for (const QString& line : two) EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 120.5);

    // One line allowed: the whole text elided on it.
    const QStringList single = wrapTextLines(longTitle, font, 120, 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_TRUE(single[0].endsWith(ellipsis));

    // A word longer than the width breaks anywhere rather than overflowing.
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const QStringList broken = wrapTextLines(word, font, 60, 3);
    ASSERT_GE(broken.size(), 2);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(broken[0]), 60.5);
}

TEST(CardStyleTest, TextBlockIsCentredVerticallyInItsBox) {
    ensureWidgetsApplication();
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawTextBlock(painter, QRectF(0, 0, 200, 100), QStringLiteral("Hi"), cardFont(14, QFont::Bold), Qt::AlignRight,
                      2);
    }
    // The bounds start inverted, so the first inked pixel replaces all of them. If bottom is still
    // -1 afterwards, nothing was drawn.
    int top = image.height();
    int bottom = -1;
    int left = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, 0);
    // The ink of "Hi" has no descenders and so need not sit exactly in the middle of its line,
    // hence the 5 pixels of tolerance.
    EXPECT_NEAR((top + bottom) / 2.0, 50, 5);
    EXPECT_GT(left, 150) << "aligned to the right";
}

TEST(CardStyleTest, FittedFontShrinksOnlyAsFarAsAllowed) {
    ensureWidgetsApplication();
    const QFont font = cardFont(28, QFont::Medium, CardFontDesign::rounded);
    const QString wide = QStringLiteral("180:00");
    const QFont fitted = fittedFont(font, wide, 112, 0.75);
    EXPECT_LE(fitted.pixelSize(), 28);
    // The smallest allowed size is 28 * 0.75 = 21.
    EXPECT_GE(fitted.pixelSize(), 21);
    // At the smallest size the text may still be too wide, so the width is only promised above it.
    if (fitted.pixelSize() > 21) {
        EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(wide), 112);
    }
    // Nothing to fit: the size is kept; no room at all: the smallest allowed.
    EXPECT_EQ(fittedFont(font, QStringLiteral("1"), 112, 0.75).pixelSize(), 28);
    EXPECT_EQ(fittedFont(font, wide, 1, 0.75).pixelSize(), 21);
}

TEST(CardStyleTest, FontsAreSizedInPixelsSoTheyIgnoreTheDisplaysDpi) {
    ensureWidgetsApplication();
    for (const CardFontDesign design :
         {CardFontDesign::standard, CardFontDesign::rounded, CardFontDesign::monospaced}) {
        const QFont font = cardFont(9.4, QFont::Medium, design);
        EXPECT_EQ(font.pixelSize(), 9);
        // Qt reports a point size of -1 for a font whose size was set in pixels.
        EXPECT_EQ(font.pointSizeF(), -1);
    }
    // A size of 0.2 would round to 0, which QFont does not accept, so the smallest result is 1.
    EXPECT_EQ(cardFont(0.2, QFont::Normal).pixelSize(), 1);
}
