#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace perchlight {

// The look every card shares. Cards draw over the corner's own backdrop, so
// they follow the corner's light or dark scheme rather than the settings
// window's palette. Sizes are the corner's points: one point is one
// device-independent pixel, as the corner square is measured, so fonts are
// sized in pixels and never scale with the display's DPI.

// The label colours: the adaptive primary label (at an opacity) and the
// adaptive secondary label.
QColor cardPrimary(bool dark, double opacity = 1.0);
QColor cardSecondary(bool dark);
// The warm colour of feedback and error symbols (the media card's feedback,
// the Chrome tab window's and the reminders card's warnings).
QColor attentionColor();
// A colour with its alpha multiplied by `factor` (pressed or disabled ink).
QColor fadedColor(QColor color, double factor);

enum class CardFontDesign { standard, rounded, monospaced };
// A card font of a size in points and a weight. The rounded design uses a
// rounded family when one is installed, else the standard one.
QFont cardFont(double size, QFont::Weight weight, CardFontDesign design = CardFontDesign::standard);
// The font shrunk (down to `minimumScale` of its size) until the text fits a width.
QFont fittedFont(const QFont& font, const QString& text, double width, double minimumScale);

// Text broken into at most `maxLines` lines of a width, the last one elided
// when text is left over. A given line break always starts a new line.
QStringList wrapTextLines(const QString& text, const QFont& font, double width, int maxLines);
// Text (an address) on at most `maxLines` lines of a width, broken anywhere;
// when it is longer, its middle gives way to an ellipsis so that both its
// start and its end show.
QStringList middleElidedLines(const QString& text, const QFont& font, double width, int maxLines);
// Draws text in a box, wrapped on at most `maxLines` lines, the last one
// elided, aligned horizontally as asked and centred vertically.
void drawTextBlock(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                   Qt::Alignment alignment, int maxLines);
// Single-line text elided to the box.
void drawTextLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment alignment,
                  double letterSpacing = 0);

}  // namespace perchlight
