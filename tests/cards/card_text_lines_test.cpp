#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "cards/card_style.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

const QString ellipsis = QString(QChar(0x2026));

// The rows of an image that hold ink, as runs [top, bottom]. Faint
// antialiased edges do not count: with some monospaced fonts one line's
// descender and the next line's backtick share a barely tinted row.
std::vector<std::pair<int, int>> inkBands(const QImage& image) {
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) > 96;
        if (ink && !inBand) bands.emplace_back(y, y);
        if (ink) bands.back().second = y;
        inBand = ink;
    }
    return bands;
}

}  // namespace

TEST(CardTextLinesTest, GivenLineBreaksStayHardBreaks) {
    ensureWidgetsApplication();
    const QFont font = cardFont(9, QFont::Normal, CardFontDesign::monospaced);
    const QString excerpt = QStringLiteral("Do you want to run\n`rm -rf build`?\n\u276F 1. Yes");
    EXPECT_EQ(wrapTextLines(excerpt, font, 132, 3),
              (QStringList{"Do you want to run", "`rm -rf build`?", "\u276F 1. Yes"}));

    // More given lines than allowed: the last allowed one says the text goes on.
    const QStringList cut = wrapTextLines(QStringLiteral("one\ntwo\nthree\nfour"), font, 132, 3);
    ASSERT_EQ(cut.size(), 3);
    EXPECT_EQ(cut[0], "one");
    EXPECT_EQ(cut[1], "two");
    EXPECT_TRUE(cut[2].startsWith("thr") && cut[2].endsWith(ellipsis)) << cut[2].toStdString();
    // A trailing break adds no line; a long given line still wraps inside its own paragraph.
    EXPECT_EQ(wrapTextLines(QStringLiteral("one\n"), font, 132, 3), QStringList{"one"});
    const QStringList wrapped =
        wrapTextLines(QStringLiteral("a much longer first line than fits here\nlast"), font, 60, 12);
    EXPECT_EQ(wrapped.back(), "last");
    EXPECT_GE(wrapped.size(), 3);
    for (const QString& line : wrapped) EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 60.5);
}

TEST(CardTextLinesTest, TheOutputPeekDrawsItsThreeLinesInsideItsBox) {
    ensureWidgetsApplication();
    QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF box(100, 20, 132, 34);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        // Aligned to the near side of a right corner, as the agents card draws it.
        drawTextBlock(painter, box, QStringLiteral("Do you want to run\n`rm -rf build`?\n\u276F 1. Yes"),
                      cardFont(9, QFont::Normal, CardFontDesign::monospaced), Qt::AlignRight, 3);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ASSERT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QPointF(x, y))) << x << "," << y;
            }
    EXPECT_EQ(inkBands(image).size(), 3u);
}

TEST(CardTextLinesTest, MiddleElisionKeepsBothEndsWithinTheLines) {
    ensureWidgetsApplication();
    const QFont font = cardFont(10, QFont::Normal);
    const QFontMetricsF metrics(font);
    const QString shortLink = QStringLiteral("https://zoom.us/j/5");
    EXPECT_EQ(middleElidedLines(shortLink, font, 280, 2), QStringList{shortLink});

    const QString teams = QStringLiteral("https://teams.microsoft.com/l/meetup-join/19%3ameeting_") +
                          QString(300, QLatin1Char('x')) +
                          QStringLiteral("%40thread.v2/0?context=%7b%22Tid%22%3a%22end%22%7d");
    const QStringList lines = middleElidedLines(teams, font, 280, 2);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 280.5);
    const QString shown = lines.join(QString());
    EXPECT_TRUE(shown.startsWith("https://teams.microsoft.com/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("%22end%22%7d")) << shown.toStdString();
    EXPECT_EQ(shown.count(ellipsis), 1);

    // A character outside the basic plane is never split at the cut.
    QString faces;
    for (int i = 0; i < 200; ++i) faces += QString::fromUcs4(U"\U0001F600");
    for (const QString& line : middleElidedLines(faces, font, 100, 2)) {
        EXPECT_FALSE(line.front().isLowSurrogate());
        EXPECT_FALSE(line.back().isHighSurrogate());
    }
}
