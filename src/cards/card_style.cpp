#include "cards/card_style.h"

#include <algorithm>
#include <cmath>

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
    if (design == CardFontDesign::rounded && !roundedFamily().isEmpty()) font.setFamily(roundedFamily());
    if (design == CardFontDesign::monospaced) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont fittedFont(const QFont& font, const QString& text, double width, double minimumScale) {
    const int size = font.pixelSize();
    const int smallest = std::max(1, static_cast<int>(std::floor(size * minimumScale)));
    QFont fitted = font;
    for (int pixels = size; pixels >= smallest; --pixels) {
        fitted.setPixelSize(pixels);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
    }
    fitted.setPixelSize(smallest);
    return fitted;
}

QStringList wrapTextLines(const QString& text, const QFont& font, double width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    QStringList lines;
    layout.beginLayout();
    for (int index = 0; index < maxLines; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const bool last = index == maxLines - 1;
        const int end = last ? static_cast<int>(text.size()) : line.textStart() + line.textLength();
        QString part = text.mid(line.textStart(), end - line.textStart());
        if (last) part = metrics.elidedText(part.simplified(), Qt::ElideRight, width);
        lines.push_back(part.trimmed());
    }
    layout.endLayout();
    return lines;
}

void drawTextBlock(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                   int maxLines) {
    const QStringList lines = wrapTextLines(text, font, box.width(), maxLines);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    double y = box.center().y() - lineHeight * static_cast<double>(lines.size()) / 2;
    painter.setFont(font);
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight),
                         (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void drawTextLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                  double letterSpacing) {
    QFont used = font;
    if (letterSpacing != 0) used.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF metrics(used);
    painter.setFont(used);
    painter.drawText(box, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace perchlight
