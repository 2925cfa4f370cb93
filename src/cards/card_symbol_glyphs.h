#pragma once

#include <QColor>
#include <QRectF>

#include "cards/card_symbols.h"

class QPainter;

namespace perchlight {

// The line pictures of the set (the apps' and settings pages' symbols, the
// checkmarks, arrows and the placeholder circle), each drawn in a unit
// square mapped onto `square`. Returns false for a symbol that is not one.
bool paintLineGlyph(QPainter& painter, CardSymbol symbol, const QRectF& square, const QColor& color, double weight);

}  // namespace perchlight
