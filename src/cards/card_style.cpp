/*
 * Supplies the colours and fonts of the cards and lays out and draws their text. Both wrapping
 * functions get their line breaks from one text layout helper, so they break lines by the same
 * rule and differ in what they drop when the text is too long: its end or its middle. The drawing
 * functions measure with the very font they paint with, and elide to the box's width. Fonts are
 * sized in whole pixels throughout.
 */
#include "cards/card_style.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace perchlight {

QColor cardPrimary(bool dark, double opacity) {
    QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(static_cast<float>(0.88 * opacity));
    return color;
}

QColor cardSecondary(bool dark) {
    QColor color = dark ? QColor(235, 235, 245) : QColor(60, 60, 67);
    color.setAlphaF(dark ? 0.6F : 0.65F);
    return color;
}

QColor attentionColor() {
    static const QColor color = QColor::fromRgbF(0.78F, 0.43F, 0.25F);
    return color;
}

QColor fadedColor(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return color;
}

namespace {

// The first rounded sans family the machine has, or none.
const QString& roundedFamily() {
    // Looked up on the first call and then kept, as listing the installed families is slow; a
    // family installed later is not noticed until the next start. The names are tried in order of
    // preference.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa", "Quicksand"}) {
            if (installed.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
        }
        return QString();
    }();
    return family;
}

}  // namespace

QFont cardFont(double size, QFont::Weight weight, CardFontDesign design) {
    QFont font;
    // Without a rounded family the font keeps the application's default one.
    if (design == CardFontDesign::rounded && !roundedFamily().isEmpty()) font.setFamily(roundedFamily());
    if (design == CardFontDesign::monospaced) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    // Rounded to whole pixels, so 12.5 gives 13, and kept at 1 or more because Qt refuses a pixel
    // size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont fittedFont(const QFont& font, const QString& text, double width, double minimumScale) {
    // The font must be sized in pixels: for one sized in points pixelSize() is -1, the loop never
    // runs and the result is 1 pixel high.
    const int size = font.pixelSize();
    const int smallest = std::max(1, static_cast<int>(std::floor(size * minimumScale)));
    QFont fitted = font;
    // Tries each size from the full one downwards, so the first that fits is the largest. A 15
    // pixel font at a scale of 0.75 goes down to 11 (11.25 rounded down).
    for (int pixels = size; pixels >= smallest; --pixels) {
        fitted.setPixelSize(pixels);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
    }
    // Nothing fitted: the text is still too wide at this size, and the caller has to elide it.
    fitted.setPixelSize(smallest);
    return fitted;
}

namespace {

// The lines a paragraph without line breaks wraps onto at a width, breaking
// between words, or anywhere inside a word wider than the line.
std::vector<std::pair<int, int>> paragraphLines(const QString& paragraph, const QFont& font, double width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the start and length are read, as setting it is what fills
        // the line with text.
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// Empty text counts as blank too.
bool blank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

QStringList wrapTextLines(const QString& text, const QFont& font, double width, int maxLines) {
    // A given line break is a hard break: each paragraph wraps on its own.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(font);
    QStringList lines;
    // Stops as soon as the limit is reached, so a limit of zero or less gives no lines.
    for (qsizetype index = 0; index < paragraphs.size() && lines.size() < maxLines; ++index) {
        const QString& paragraph = paragraphs[index];
        const auto wrapped = paragraphLines(paragraph, font, width);
        if (wrapped.empty()) {  // an empty paragraph is an empty line
            lines.push_back(QString());
            continue;
        }
        for (const auto& [start, length] : wrapped) {
            // With a limit of 3, the first two lines are taken as they wrapped, and the third goes
            // on to the eliding below.
            if (lines.size() + 1 < maxLines) {
                lines.push_back(paragraph.mid(start, length).trimmed());
                continue;
            }
            // The last allowed line takes the rest of its paragraph, cut at
            // the end when it is longer or when more text follows.
            const QString rest = paragraph.mid(start).trimmed();
            // Only later text that shows counts: blank paragraphs at the end do not put an
            // ellipsis on the last line.
            bool more = false;
            for (qsizetype later = index + 1; later < paragraphs.size() && !more; ++later)
                more = !blank(paragraphs[later]);
            // The ellipsis is added by hand when later text is dropped, since a rest that fits the
            // width would not be elided by itself.
            lines.push_back(metrics.elidedText(more ? rest + QChar(0x2026) : rest, Qt::ElideRight, width));
            // The list is now full, which ends the outer loop as well.
            break;
        }
    }
    // Trailing empty lines take no room.
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

QStringList middleElidedLines(const QString& text, const QFont& font, double width, int maxLines) {
    const auto fits = [&](const QString& candidate) {
        return static_cast<int>(paragraphLines(candidate, font, width).size()) <= maxLines;
    };
    const auto wrap = [&](const QString& shown) {
        QStringList lines;
        for (const auto& [start, length] : paragraphLines(shown, font, width))
            lines.push_back(shown.mid(start, length));
        return lines;
    };
    if (maxLines <= 0 || text.isEmpty()) return {};
    if (fits(text)) return wrap(text);
    // The longest head and tail around an ellipsis that still fit, the head
    // taking the odd character; a surrogate pair is never split.
    const QChar ellipsis(0x2026);
    // For 5 kept characters the head takes 3 and the tail 2. A head ending in the first half of a
    // surrogate pair, or a tail starting with the second half, gives that half up.
    const auto candidate = [&](qsizetype kept) {
        qsizetype head = (kept + 1) / 2;
        qsizetype tail = kept / 2;
        if (head > 0 && text[head - 1].isHighSurrogate()) --head;
        if (tail > 0 && text[text.size() - tail].isLowSurrogate()) --tail;
        return text.left(head) + ellipsis + text.right(tail);
    };
    // Binary search for the number of characters to keep. The whole text is known not to fit, so
    // at least one character goes. If not even one can be kept, low stays 0 and the ellipsis
    // stands alone.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        // Rounded up so that the search ends: with low 3 and high 4 it tries 4, where rounding
        // down would try 3 again and again.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(candidate(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return wrap(candidate(low));
}

void drawTextBlock(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                   Qt::Alignment alignment, int maxLines) {
    const QStringList lines = wrapTextLines(text, font, box.width(), maxLines);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    // Centres the block: three lines of 20 in a box centred at 50 start at 20. A block taller than
    // the box runs over its top and bottom alike.
    double y = box.center().y() - lineHeight * static_cast<double>(lines.size()) / 2;
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const QString& line : lines) {
        // Cut to the box as well: a line never draws outside it, whatever its text.
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight),
                         (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(line, Qt::ElideRight, box.width()));
        y += lineHeight;
    }
}

void drawTextLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                  double letterSpacing) {
    QFont used = font;
    // Set before measuring, so that the eliding counts the spacing that is drawn.
    if (letterSpacing != 0) used.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF metrics(used);
    painter.setFont(used);
    painter.drawText(box, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace perchlight
