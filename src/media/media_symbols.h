#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace perchlight {

// The small pictures of the media cards, drawn by us so that they look the
// same on every desktop: "music.note", "play.fill", "pause.fill",
// "forward.end.fill", "backward.end.fill", "ellipsis", "xmark" and
// "exclamationmark.circle".
enum class MediaSymbol { musicNote, play, pause, forwardEnd, backwardEnd, ellipsis, xmark, exclamationCircle };

// Draws a symbol of about `size` points (its font size) centred on `center`.
// `weight` thickens the stroked symbols: 1 regular, above 1 bolder, below 1 lighter.
void paintMediaSymbol(QPainter& painter, MediaSymbol symbol, QPointF center, double size, const QColor& color,
                      double weight = 1);
// The symbol's box at a size (wider than high for the ellipsis and the skip arrows).
QRectF mediaSymbolBox(MediaSymbol symbol, QPointF center, double size);

}  // namespace perchlight
