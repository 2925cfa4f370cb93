/*
 * Checks the card symbols by name and by drawing. Names must lead to a symbol and back to the same
 * name. Drawing tests paint onto a small transparent canvas and judge the result by its alpha,
 * either as the bounding box of the ink or as a count of strongly covered pixels, so colour plays
 * no part.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "cards/card_symbols.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

// The fill is needed because a new QImage starts with undefined pixels, which would be taken for
// ink.
QImage canvas() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The bounding box of the drawn pixels, empty when nothing was drawn.
QRect inkBounds(const QImage& image) {
    // Joining a null rectangle with the first inked pixel gives that pixel's rectangle, so the
    // search needs no special start. Alpha of 24 or less is ignored, so faint antialiased edges do
    // not widen the box.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 24) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

TEST(CardSymbolsTest, EveryNameFindsItsSymbolAndAnUnknownNameNone) {
    const char* names[] = {"play.fill",
                           "pause.fill",
                           "forward.end.fill",
                           "backward.end.fill",
                           "arrow.counterclockwise",
                           "ellipsis",
                           "minus",
                           "plus",
                           "chevron.down",
                           "arrow.up",
                           "arrow.down",
                           "xmark",
                           "checkmark",
                           "checkmark.circle.fill",
                           "exclamationmark.circle",
                           "circle",
                           "light.beacon.max",
                           "music.note",
                           "music.note.list",
                           "slider.horizontal.3",
                           "circle.lefthalf.filled",
                           "square.grid.2x2",
                           "timer",
                           "stopwatch",
                           "checklist",
                           "chart.bar",
                           "terminal",
                           "gauge.with.dots.needle.50percent",
                           "calendar",
                           "waveform",
                           "chevron.left",
                           "chevron.right",
                           "clock.arrow.circlepath",
                           "sun.max",
                           "rectangle.on.rectangle",
                           "pin.fill",
                           "mappin.and.ellipse",
                           "hand.draw",
                           "rectangle.badge.xmark"};
    for (const char* name : names) {
        const auto symbol = cardSymbolFromName(name);
        ASSERT_TRUE(symbol.has_value()) << name;
        // The way back also catches two names that lead to one symbol, since a symbol gives back a
        // single name.
        EXPECT_EQ(cardSymbolName(*symbol), name);
    }
    // Matching is exact: a shortened name, another letter case or a trailing space finds nothing.
    for (const char* unknown : {"", "no.such.symbol", "play", "PLAY.FILL", "play.fill "}) {
        EXPECT_FALSE(cardSymbolFromName(unknown).has_value()) << '"' << unknown << '"';
    }
}

TEST(CardSymbolsTest, EverySymbolDrawsInsideItsBox) {
    ensureWidgetsApplication();
    // The loop runs from 0 to rectangleBadgeXmark and relies on the values between having no gaps.
    // A symbol added after that one is not covered until this bound moves.
    for (int index = 0; index <= static_cast<int>(CardSymbol::rectangleBadgeXmark); ++index) {
        const auto symbol = static_cast<CardSymbol>(index);
        QImage image = canvas();
        {
            QPainter painter(&image);
            paintCardSymbol(painter, symbol, {32, 32}, 24, Qt::black);
        }
        const QRect ink = inkBounds(image);
        const QRectF box = cardSymbolBox(symbol, {32, 32}, 24);
        // Stops at a symbol that drew nothing, for which the check of its extent would mean
        // little.
        ASSERT_FALSE(ink.isEmpty()) << cardSymbolName(symbol);
        // Strokes and rounded corners may reach a few pixels past the box, never further.
        EXPECT_TRUE(box.adjusted(-4, -4, 4, 4).contains(QRectF(ink))) << cardSymbolName(symbol);
    }
}

TEST(CardSymbolsTest, ByNameASymbolFitsItsBoxAndAnUnknownNameDrawsTheCircle) {
    ensureWidgetsApplication();
    const auto draw = [](std::string_view name, const QRectF& box) {
        QImage image = canvas();
        QPainter painter(&image);
        paintCardSymbol(painter, name, box, Qt::black);
        // The painter is ended before the image is handed back, so no painting is active on it.
        painter.end();
        return image;
    };
    // A wide symbol keeps its shape inside a narrow box.
    const QRect exclamation = inkBounds(draw("exclamationmark.circle", QRectF(20, 10, 12, 40)));
    // The box is 12 wide and 40 high, so the width is the limit. Ink 10 to 13 pixels wide fills
    // it, give or take an edge pixel.
    EXPECT_LE(exclamation.width(), 13);
    EXPECT_GE(exclamation.width(), 10);

    EXPECT_EQ(draw("no.such.symbol", QRectF(8, 8, 40, 40)), draw("circle", QRectF(8, 8, 40, 40)));
    // Two blank images would also be equal, so this makes sure that the fallback draws something.
    EXPECT_FALSE(inkBounds(draw("no.such.symbol", QRectF(8, 8, 40, 40))).isEmpty());
}

TEST(CardSymbolsTest, WeightThickensStrokes) {
    ensureWidgetsApplication();
    // Counts the pixels more than about half covered. The symbol, its size and its place stay the
    // same, so only the weight can change the count.
    const auto ink = [](double weight) {
        QImage image = canvas();
        QPainter painter(&image);
        paintCardSymbol(painter, CardSymbol::plus, {32, 32}, 24, Qt::black, weight);
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        return count;
    };
    EXPECT_GT(ink(boldSymbolWeight), ink(regularSymbolWeight));
}
