#include "cards/literal_text.h"

#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace perchlight {

namespace {

// Past this many characters a tooltip is given as rich text, the only kind
// Qt's tooltip wraps (at about eighty average characters, a readable line).
constexpr qsizetype longestUnwrappedToolTip = 60;
// A run without a space longer than this (an address, a path) gets places
// to break, so that it wraps too instead of running off the screen.
constexpr qsizetype longestUnbrokenRun = 24;

// The text with zero-width spaces after the separators of long unbroken
// runs, and within runs that have none; they draw nothing.
QString withLineBreakPlaces(const QString& text) {
    static const QString separators = QStringLiteral("/?&=#.-_,;:+~");
    QString out;
    out.reserve(text.size() + text.size() / longestUnbrokenRun + 8);
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out.append(c);
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        ++run;
        const bool lastOfPair = !c.isHighSurrogate();
        if (lastOfPair && i + 1 < text.size() && !text.at(i + 1).isSpace() &&
            ((run >= 8 && separators.contains(c)) || run >= longestUnbrokenRun)) {
            out.append(QChar(0x200B));
            run = 0;
        }
    }
    return out;
}

}  // namespace

QString literalToolTip(const QString& text) {
    // The tooltip asks the same question before it draws.
    if (!Qt::mightBeRichText(text) && text.size() <= longestUnwrappedToolTip) return text;
    return Qt::convertFromPlainText(withLineBreakPlaces(text), Qt::WhiteSpaceNormal);
}

void setLiteralToolTip(QWidget* widget, const QString& text) {
    const QString tip = literalToolTip(text);
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

void showLiteralToolTip(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& area) {
    QToolTip::showText(globalPos, literalToolTip(text), widget, area);
}

QString literalButtonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace perchlight
