/*
 * Renders the player card and the empty card off screen and probes the alpha of single pixels to
 * see where they painted. Each test sets up a card, grabs it as an image and checks one point
 * inside and one outside the outline; some also check the width or which child widgets are
 * visible. Player cards get a fixed clock, so that the elapsed time in the pictures does not
 * depend on when the test runs. The global environment is registered during static initialisation,
 * before any test starts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "media/artwork.h"
#include "media/empty_media_card.h"
#include "media/media_progress_view.h"
#include "media/player_card.h"
#include "media_card_fixtures.h"
#include "media_widgets_application.h"

using namespace perchlight;
using perchlight::testing::cardNow;
using perchlight::testing::seekableSong;

// Registered here once for the whole binary: see media_widgets_application.h.
static ::testing::Environment* const widgetsEnvironment =
    ::testing::AddGlobalTestEnvironment(new perchlight::testing::WidgetsApplicationEnvironment);

namespace {

// Renders a card onto a desktop-like backdrop. Set PERCHLIGHT_CARD_SNAPSHOTS
// to a folder to keep the pictures for a look.
QImage renderOnDesktop(QWidget& card, const QString& name) {
    // Most tests never show the card, so the styling that showing would bring is applied here.
    card.ensurePolished();
    const QPixmap pixmap = card.grab();
    // Leaves 16 pixels of backdrop on each side: a card 200 wide gives a canvas 232 wide.
    QImage canvas(card.width() + 32, card.height() + 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(90, 110, 140));
    {
        // The block ends the painter before the canvas is saved.
        QPainter painter(&canvas);
        painter.drawPixmap(16, 16, pixmap);
    }
    const QByteArray folder = qgetenv("PERCHLIGHT_CARD_SNAPSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        canvas.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Returns the card without the backdrop. The canvas is filled with an opaque colour, so its
    // alpha would say nothing about where the card painted.
    return pixmap.toImage();
}

// Joins kind, corner, shape and theme with dashes, so that each variant of a kind keeps its own
// picture. fromUtf8() gets only a pointer here, so the toString() texts must end in a null
// character.
QString variantName(const char* kind, PlayerCorner corner, CornerShapeStyle shape, bool dark) {
    return QString::fromUtf8(kind) + QLatin1Char('-') + QString::fromUtf8(toString(corner).data()) + QLatin1Char('-') +
           QString::fromUtf8(toString(shape).data()) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// The card paints its outline and nothing outside it.
void expectDrawnInsideOutlineOnly(const QImage& image, PlayerCorner corner, CornerShapeStyle shape) {
    // The card is taken to be square, so the width also serves for the y coordinates. With a side
    // of 224 and the right corner, the inner probe is (204, 164) and the outer one (6, 6); for the
    // left corner they are (20, 164) and (218, 6).
    const int side = image.width();
    const int inner = corner == PlayerCorner::right ? side - 20 : 20;
    const int outer = corner == PlayerCorner::right ? 6 : side - 6;
    // The threshold of 200 out of 255 leaves room for a slightly translucent card, while the outer
    // probe must be fully transparent.
    EXPECT_GT(qAlpha(image.pixel(inner, side - 60)), 200) << "inside the outline near the screen corner";
    EXPECT_EQ(qAlpha(image.pixel(outer, 6)), 0) << "outside the outline, across from the screen corner";
    (void)shape;
}

}  // namespace

// withArtwork switches a whole set of values together: with it the song plays, has its own tint
// and is the second of three players; without it the song is paused, has no artwork and is the
// only player.
TEST(MediaCardRenderingTest, PlayerCardInEveryCornerShapeAndState) {
    for (const CornerShapeStyle shape : allCornerShapeStyles) {
        for (const PlayerCorner corner : allPlayerCorners) {
            for (const bool dark : {false, true}) {
                for (const bool withArtwork : {false, true}) {
                    PlayerCard card;
                    card.setClock([] { return cardNow(); });
                    PlayerCardValues values;
                    values.snapshot = seekableSong(withArtwork);
                    values.source = QStringLiteral("Spotify");
                    values.corner = corner;
                    values.shapeStyle = shape;
                    values.dark = dark;
                    values.tint = withArtwork ? QColor(190, 90, 60) : QColor(255, 149, 0);
                    if (withArtwork) values.artwork = demoArtwork();
                    values.playerIndex = withArtwork ? 1 : 0;
                    values.playerCount = withArtwork ? 3 : 1;
                    card.setValues(values);
                    const QImage image = renderOnDesktop(
                        card,
                        variantName(withArtwork ? "player-artwork-playing" : "player-paused", corner, shape, dark));
                    // An assertion rather than an expectation, because the probe points are worked
                    // out from this width.
                    ASSERT_EQ(image.width(), shape == CornerShapeStyle::straight ? 224 : 200);
                    expectDrawnInsideOutlineOnly(image, corner, shape);
                }
            }
        }
    }
}

// Feeds two sets of values to the same card, so the second half also checks that what the first
// set showed goes away again.
TEST(MediaCardRenderingTest, PlayerCardWithFeedbackErrorAndChromeButton) {
    for (const PlayerCorner corner : allPlayerCorners) {
        PlayerCard card;
        card.setClock([] { return cardNow(); });
        PlayerCardValues values;
        values.snapshot = seekableSong(true);
        values.snapshot.title = "A very long title that will not fit on two short lines of the card";
        values.snapshot.artist.reset();
        values.source = QStringLiteral("Google Chrome");
        values.corner = corner;
        values.feedback = QStringLiteral("Forward 10 seconds");
        values.canCloseChromeTab = true;
        values.tint = QColor(60, 120, 200);
        card.setValues(values);
        expectDrawnInsideOutlineOnly(
            renderOnDesktop(card, variantName("player-feedback-chrome", corner, CornerShapeStyle::straight, false)),
            corner, CornerShapeStyle::straight);
        // The card is never shown here, so isVisible() would be false for all its children.
        // isVisibleTo() tells whether a child would appear if the card did.
        EXPECT_TRUE(card.showsFeedback());
        EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("closeTabButton"))->isVisibleTo(&card));

        // The old feedback and the close button's flag are cleared by hand, because the same
        // values object is used again.
        values.feedback.reset();
        values.canCloseChromeTab = false;
        values.commandError = QStringLiteral("This player didn\u2019t accept the command. Try its own controls.");
        // Without a duration the item counts as live, which the picture's name reflects.
        values.snapshot.durationMicros.reset();
        values.shapeStyle = CornerShapeStyle::rounded;
        values.dark = true;
        card.setValues(values);
        expectDrawnInsideOutlineOnly(
            renderOnDesktop(card, variantName("player-error-live", corner, CornerShapeStyle::rounded, true)), corner,
            CornerShapeStyle::rounded);
        EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("errorButton"))->isVisibleTo(&card));
        EXPECT_FALSE(card.findChild<QWidget*>(QStringLiteral("closeTabButton"))->isVisibleTo(&card));
    }
}

// This card takes corner, shape and theme through separate setters and needs neither a clock nor a
// snapshot.
TEST(MediaCardRenderingTest, EmptyCardInEveryCornerAndShape) {
    for (const CornerShapeStyle shape : allCornerShapeStyles) {
        for (const PlayerCorner corner : allPlayerCorners) {
            for (const bool dark : {false, true}) {
                EmptyMediaCard card;
                card.setCorner(corner);
                card.setShapeStyle(shape);
                card.setDark(dark);
                const QImage image = renderOnDesktop(card, variantName("empty", corner, shape, dark));
                expectDrawnInsideOutlineOnly(image, corner, shape);
            }
        }
    }
}

TEST(MediaCardRenderingTest, PlayerCardWhileDraggingTheLine) {
    for (const CornerShapeStyle shape : allCornerShapeStyles) {
        // One corner and one theme per shape: straight is drawn light in the right corner, any
        // other shape in the left one.
        const PlayerCorner corner = shape == CornerShapeStyle::straight ? PlayerCorner::right : PlayerCorner::left;
        PlayerCard card;
        card.setClock([] { return cardNow(); });
        PlayerCardValues values;
        values.snapshot = seekableSong(true);
        values.source = QStringLiteral("Example Player");
        values.corner = corner;
        values.shapeStyle = shape;
        values.dark = shape == CornerShapeStyle::rounded;
        values.tint = QColor(90, 160, 120);
        card.setValues(values);
        card.show();
        // The mouse press needs a window that is really on screen, so the test stops here if none
        // appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        MediaProgressView* view = card.progressView();
        const Rect bounds{0, 0, static_cast<double>(view->width()), static_cast<double>(view->height())};
        // Turns 60 percent of the song, 120 of its 200 seconds, into a fraction of the track and
        // then into a point in the view, so that the press lands on the line itself.
        const auto point =
            CornerGeometry::progressPoint(view->span().trackFraction(0.6), bounds, corner, shape, mediaProgressOutset);
        // No release follows, so the button is still down when the card is rendered.
        QTest::mousePress(view, Qt::LeftButton, {}, QPointF(point->x, point->y).toPoint());
        QCoreApplication::processEvents();
        const QImage image = renderOnDesktop(card, variantName("player-dragging", corner, shape, values.dark));
        expectDrawnInsideOutlineOnly(image, corner, shape);
        // Sent once the picture is taken and before the card is destroyed, with the press still
        // open.
        QTest::keyClick(view, Qt::Key_Escape);
    }
}
