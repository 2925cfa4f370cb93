#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace perchlight {

// The look shared by the media cards: colours of the scheme, fonts sized in
// the corner's points (one point is one device-independent pixel, as the
// corner square is measured), and a text block that wraps and elides.

// The warm colour of the card's feedback and error symbol (also used for the
// warnings of the Chrome tab window and the reminders card).
QColor attentionColor();

QColor primaryLabelColor(bool dark, double opacity = 1);
QColor secondaryLabelColor(bool dark);

enum class CardFontDesign { standard, rounded, monospaced };
QFont mediaCardFont(double size, QFont::Weight weight, CardFontDesign design = CardFontDesign::standard);

// Text broken into at most `maxLines` lines of a width, the last one elided.
QStringList wrapTextLines(const QString& text, const QFont& font, double width, int maxLines);
// Draws text in a box, wrapped on at most `maxLines` lines, the last one
// elided, aligned horizontally as asked and centred vertically.
void drawTextBlock(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                   int maxLines);
// Single-line text elided to the box.
void drawTextLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                  double letterSpacing = 0);

}  // namespace perchlight
