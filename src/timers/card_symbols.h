#pragma once

#include <optional>
#include <string_view>

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace perchlight {

// The small pictures on the timer cards' buttons, drawn as vector paths in
// one colour so they follow the card's appearance and scale cleanly. The
// cards' state tables name them ("play.fill", "pause.fill", …).
enum class CardSymbol {
    play,
    pause,
    restart,
    skipForward,
    ellipsis,
    minus,
    plus,
    chevronDown,
    beacon,
};

std::optional<CardSymbol> cardSymbolFromName(std::string_view name);

// How a symbol is drawn at a text size: filled or stroked, and the stroke
// width a medium or semibold symbol of that size has.
struct CardSymbolShape {
    QPainterPath path;
    bool filled = true;
    double strokeWidth = 0;
};

// The symbol centred on a point, sized like text of `size` pixels; `bold`
// thickens strokes a little.
CardSymbolShape cardSymbolShape(CardSymbol symbol, QPointF center, double size, bool bold = false);

void paintCardSymbol(QPainter& painter, CardSymbol symbol, QPointF center, double size, const QColor& color,
                     bool bold = false);

}  // namespace perchlight
