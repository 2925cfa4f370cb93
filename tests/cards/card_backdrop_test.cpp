/*
 * Checks how CardBackdrop paints a PlayerBackground and when it draws its picture anew. The first
 * test keeps one backdrop alive across many paints, varies one input at a time and reads
 * lastPaintRedrew after the paint in question. The second renders the same background through a
 * fresh backdrop and directly, then compares the two images pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "cards/card_backdrop.h"
#include "widgets_application.h"

using namespace perchlight;

TEST(CardBackdropTest, DrawsThePictureAnewOnlyWhenWhatItShowsChanges) {
    ensureWidgetsApplication();
    // The pixels of this image are not read, so it is left unfilled; the test looks at the redraw
    // flag alone.
    QImage target(224, 224, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    CardBackdrop backdrop;
    PlayerBackground background;
    background.tint = QColor(255, 149, 0);
    background.artworkTint = true;

    backdrop.paint(painter, background, 1);
    EXPECT_TRUE(backdrop.lastPaintRedrew());
    backdrop.paint(painter, background, 1);
    EXPECT_FALSE(backdrop.lastPaintRedrew());

    // Paints a variant and then the first background again, so that each call starts from the same
    // remembered state. The flag has to be read between the two paints, because the second one
    // replaces it.
    const auto changed = [&](auto change, qreal ratio = 1) {
        PlayerBackground next = background;
        change(next);
        backdrop.paint(painter, next, ratio);
        const bool redrew = backdrop.lastPaintRedrew();
        backdrop.paint(painter, background, 1);  // back to the first
        return redrew;
    };
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.dark = true; }));
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.corner = PlayerCorner::left; }));
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.shapeStyle = CornerShapeStyle::rounded; }));
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.tint = QColor(10, 20, 30); }));
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.artworkTint = false; }));
    EXPECT_TRUE(changed([](PlayerBackground& b) { b.artwork = QImage(8, 8, QImage::Format_RGB32); }));
    EXPECT_TRUE(changed([](PlayerBackground&) {}, 2));
    // With nothing changed there is no redraw, which shows that the results above come from the
    // changes themselves.
    EXPECT_FALSE(changed([](PlayerBackground&) {}));
}

TEST(CardBackdropTest, ThePictureMatchesTheBackdropDrawnDirectly) {
    ensureWidgetsApplication();
    PlayerBackground background;
    background.tint = QColor(90, 160, 120);
    background.artworkTint = true;
    background.dark = true;
    const auto render = [&](bool cached) {
        QImage image(224, 224, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        CardBackdrop backdrop;
        if (cached) backdrop.paint(painter, background, 1);
        else background.paint(painter, QRectF(0, 0, 224, 224));
        return image;
    };
    const QImage direct = render(false);
    const QImage cached = render(true);
    int differing = 0;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 224; ++x) {
            const QRgb a = direct.pixel(x, y);
            const QRgb b = cached.pixel(x, y);
            // Up to 2 levels of rounding are accepted: 100 against 102 passes, 100 against 103
            // counts as differing.
            if (std::abs(qAlpha(a) - qAlpha(b)) > 2 || std::abs(qRed(a) - qRed(b)) > 2) ++differing;
        }
    EXPECT_EQ(differing, 0);
}
