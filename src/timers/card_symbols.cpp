/*
 * Draws the card symbols as vector paths, so they scale to any size without image files.
 * cardSymbolShape() works out the geometry around a centre point and says whether it is filled or
 * stroked, and paintCardSymbol() turns that into pen and brush settings. Measurements are
 * fractions of `size`, and y grows downwards, so subtracting from y moves a point up.
 */
#include "timers/card_symbols.h"

#include <cmath>
#include <numbers>

#include <QPainter>

namespace perchlight {

// The match is exact and case-sensitive. An unknown name gives an empty optional, leaving the
// fallback to the caller.
std::optional<CardSymbol> cardSymbolFromName(std::string_view name) {
    if (name == "play.fill") return CardSymbol::play;
    if (name == "pause.fill") return CardSymbol::pause;
    if (name == "arrow.counterclockwise") return CardSymbol::restart;
    if (name == "forward.end.fill") return CardSymbol::skipForward;
    if (name == "ellipsis") return CardSymbol::ellipsis;
    if (name == "minus") return CardSymbol::minus;
    if (name == "plus") return CardSymbol::plus;
    if (name == "chevron.down") return CardSymbol::chevronDown;
    if (name == "light.beacon.max") return CardSymbol::beacon;
    return std::nullopt;
}

namespace {

// A triangle pointing right whose box is centred on `center`.
QPainterPath rightTriangle(QPointF center, double width, double height) {
    QPainterPath path;
    path.moveTo(center.x() - width / 2, center.y() - height / 2);
    path.lineTo(center.x() + width / 2, center.y());
    path.lineTo(center.x() - width / 2, center.y() + height / 2);
    path.closeSubpath();
    return path;
}

QPainterPath roundedBar(double left, double top, double width, double height) {
    QPainterPath path;
    // The corner radius is a quarter of the bar's width, so the ends stay partly flat.
    path.addRoundedRect(QRectF(left, top, width, height), width * 0.25, width * 0.25);
    return path;
}

}  // namespace

// `bold` widens strokes and the ellipsis dots by a quarter. The play, pause and skip shapes do not
// use it and look the same either way.
CardSymbolShape cardSymbolShape(CardSymbol symbol, QPointF center, double size, bool bold) {
    CardSymbolShape shape;
    const double weight = bold ? 1.25 : 1.0;
    const double x = center.x();
    const double y = center.y();
    switch (symbol) {
    case CardSymbol::play: {
        const double height = size * 0.92;
        shape.path = rightTriangle(center, height * 0.86, height);
        break;
    }
    case CardSymbol::pause: {
        const double height = size * 0.9;
        // Two bars and the gap add up to 0.84 of the height. At size 10 the height is 9, the bars
        // are 2.7 wide and the gap is 2.16, so the symbol is 7.56 wide.
        const double bar = height * 0.3;
        const double gap = height * 0.24;
        shape.path = roundedBar(x - gap / 2 - bar, y - height / 2, bar, height);
        shape.path.addPath(roundedBar(x + gap / 2, y - height / 2, bar, height));
        break;
    }
    case CardSymbol::skipForward: {
        const double height = size * 0.82;
        const double bar = height * 0.2;
        const double triangle = height * 0.78;
        // Triangle, gap and bar are summed first so that the pair is centred as one: 0.78 + 0.12 +
        // 0.2 makes 1.1 times the height, or 9.02 wide at size 10.
        const double total = triangle + bar * 0.6 + bar;
        const double left = x - total / 2;
        shape.path = rightTriangle({left + triangle / 2, y}, triangle, height);
        shape.path.addPath(roundedBar(left + triangle + bar * 0.6, y - height / 2, bar, height));
        break;
    }
    case CardSymbol::ellipsis: {
        const double radius = size * 0.1 * weight;
        // Dot centres lie 0.36 of the size apart. Bold dots are 0.25 of the size across, so a gap
        // of 0.11 remains between them.
        const double spacing = size * 0.36;
        for (int i = -1; i <= 1; ++i) shape.path.addEllipse(QPointF(x + i * spacing, y), radius, radius);
        break;
    }
    case CardSymbol::restart: {
        // An open circle turning anticlockwise, its arrowhead at the top left.
        const double radius = size * 0.4;
        const QRectF circle(x - radius, y - radius, 2 * radius, 2 * radius);
        const double startDegrees = 115;  // Qt angles: anticlockwise from three o'clock
        const double sweep = 295;
        QPainterPath arc;
        // Moves to the arc's first point, since arcTo() would otherwise join it to the path's
        // current position with a straight line.
        arc.arcMoveTo(circle, startDegrees);
        // The negative sweep runs clockwise from 115 degrees over the right side and the bottom to
        // 180, leaving a gap of 65 degrees at the upper left.
        arc.arcTo(circle, startDegrees, -sweep);
        shape.path = arc;
        // Arrowhead at the start, pointing along the anticlockwise direction.
        const double angle = startDegrees * std::numbers::pi / 180;
        // The sine is subtracted because Qt's angles turn anticlockwise while y grows downwards.
        // At 115 degrees this gives a point above the centre and a little to its left.
        const QPointF tip(x + radius * std::cos(angle), y - radius * std::sin(angle));
        const QPointF tangent(-std::sin(angle), -std::cos(angle));  // anticlockwise on screen
        const QPointF normal(std::cos(angle), -std::sin(angle));
        const double head = size * 0.26;
        QPainterPath arrow;
        // The head reaches 0.9 of its size into the gap and 0.15 back over the arc, so it covers
        // the end of the stroke without a seam.
        arrow.moveTo(tip + tangent * head * 0.9);
        arrow.lineTo(tip + normal * head * 0.75 - tangent * head * 0.15);
        arrow.lineTo(tip - normal * head * 0.75 - tangent * head * 0.15);
        arrow.closeSubpath();
        // The arrowhead has to be added last, because paintCardSymbol() fills the last subpath and
        // strokes the ones before it.
        shape.path.addPath(arrow);
        shape.filled = false;
        shape.strokeWidth = size * 0.11 * weight;
        break;
    }
    case CardSymbol::minus: {
        const double half = size * 0.36;
        shape.path.moveTo(x - half, y);
        shape.path.lineTo(x + half, y);
        shape.filled = false;
        shape.strokeWidth = size * 0.13 * weight;
        break;
    }
    case CardSymbol::plus: {
        const double half = size * 0.36;
        shape.path.moveTo(x - half, y);
        shape.path.lineTo(x + half, y);
        // A second moveTo() starts a new subpath, so the two strokes cross without a line joining
        // their ends.
        shape.path.moveTo(x, y - half);
        shape.path.lineTo(x, y + half);
        shape.filled = false;
        shape.strokeWidth = size * 0.13 * weight;
        break;
    }
    case CardSymbol::chevronDown: {
        const double half = size * 0.4;
        // The arms span 0.8 of the size across and 0.36 down, with the point as far below the
        // centre as the ends are above it.
        shape.path.moveTo(x - half, y - half * 0.45);
        shape.path.lineTo(x, y + half * 0.45);
        shape.path.lineTo(x + half, y - half * 0.45);
        shape.filled = false;
        shape.strokeWidth = size * 0.16 * weight;
        break;
    }
    case CardSymbol::beacon: {
        // A dome on a base with short rays to either side.
        const double dome = size * 0.5;
        const double top = y - size * 0.3;
        QPainterPath path;
        path.moveTo(x - dome / 2, y + size * 0.22);
        path.lineTo(x - dome / 2, top + dome / 2);
        // The left side ends where this arc starts, at 180 degrees, and the sweep of -180 passes
        // over the top to the right side, so the outline needs no joining line.
        path.arcTo(QRectF(x - dome / 2, top, dome, dome), 180, -180);
        path.lineTo(x + dome / 2, y + size * 0.22);
        path.moveTo(x - size * 0.44, y + size * 0.4);
        path.lineTo(x + size * 0.44, y + size * 0.4);
        // Draws the same two rays on both sides by flipping the sign. They reach 0.68 of the size
        // from the centre, so this symbol is wider than `size` and needs room beside it.
        for (const double side : {-1.0, 1.0}) {
            path.moveTo(x + side * size * 0.48, y - size * 0.34);
            path.lineTo(x + side * size * 0.64, y - size * 0.46);
            path.moveTo(x + side * size * 0.5, y - size * 0.04);
            path.lineTo(x + side * size * 0.68, y - size * 0.04);
        }
        shape.path = path;
        shape.filled = false;
        shape.strokeWidth = size * 0.1 * weight;
        break;
    }
    }
    return shape;
}

void paintCardSymbol(QPainter& painter, CardSymbol symbol, QPointF center, double size, const QColor& color,
                     bool bold) {
    const CardSymbolShape shape = cardSymbolShape(symbol, center, size, bold);
    // Paired with restore() at the end, so the caller's pen, brush and render hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shape.filled) {
        // A hairline in the same colour rounds the corners of the filled shapes.
        QPen pen(color, size * 0.08);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(color);
        painter.drawPath(shape.path);
    } else {
        QPen pen(color, shape.strokeWidth);
        // Round caps extend each open line by half the stroke width, so these symbols come out
        // slightly larger than their paths.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The arrowhead of the restart symbol is its only closed subpath: fill it.
        if (symbol == CardSymbol::restart) {
            // Gives one flattened polygon per subpath in the order they were added: the arc, then
            // the arrowhead.
            const auto parts = shape.path.toSubpathPolygons();
            for (int i = 0; i < parts.size(); ++i) {
                if (i + 1 == parts.size()) {
                    painter.setBrush(color);
                    painter.drawPolygon(parts[i]);
                } else {
                    // A polyline leaves the arc open; drawing it as a polygon would close the gap
                    // with a straight edge.
                    painter.drawPolyline(parts[i]);
                }
            }
        } else {
            painter.drawPath(shape.path);
        }
    }
    painter.restore();
}

}  // namespace perchlight
