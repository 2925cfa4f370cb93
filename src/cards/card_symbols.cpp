/*
 * Draws small one-colour symbols as vector shapes, chosen by enum value or by name. One
 * compile-time table ties each enum value to its name and its box at size 1, and lookups, boxes
 * and fitted sizes are worked out from it. Drawing by name settles on a symbol and a size, then
 * goes through the drawing by enum value. That one offers the symbol to paintLineGlyph first and
 * turns to the shapes here only when it returns false. Lengths are fractions of the size or of the
 * scaled box, so a shape keeps its proportions at any size.
 */
#include "cards/card_symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "cards/card_symbol_glyphs.h"

namespace perchlight {

namespace {

// The name views a string literal, so cardSymbolName can hand it out without a copy and it stays
// valid for the whole run.
struct SymbolEntry {
    CardSymbol symbol;
    std::string_view name;
    QSizeF box;  // at size 1
};

// Every symbol of the set, its name and the box it covers, in enum order.
constexpr std::array<SymbolEntry, 39> symbolTable{{
    {CardSymbol::play, "play.fill", {0.8, 0.95}},
    {CardSymbol::pause, "pause.fill", {0.75, 0.95}},
    {CardSymbol::forwardEnd, "forward.end.fill", {1.0, 0.8}},
    {CardSymbol::backwardEnd, "backward.end.fill", {1.0, 0.8}},
    {CardSymbol::restart, "arrow.counterclockwise", {1.0, 1.1}},
    {CardSymbol::ellipsis, "ellipsis", {1.1, 0.22}},
    {CardSymbol::minus, "minus", {0.72, 0.13}},
    {CardSymbol::plus, "plus", {0.72, 0.72}},
    {CardSymbol::chevronDown, "chevron.down", {0.8, 0.36}},
    {CardSymbol::arrowUp, "arrow.up", {1, 1}},
    {CardSymbol::arrowDown, "arrow.down", {1, 1}},
    {CardSymbol::xmark, "xmark", {0.72, 0.72}},
    {CardSymbol::checkmark, "checkmark", {1, 1}},
    {CardSymbol::checkmarkCircleFill, "checkmark.circle.fill", {1, 1}},
    {CardSymbol::exclamationCircle, "exclamationmark.circle", {1.1, 1.1}},
    {CardSymbol::circle, "circle", {1, 1}},
    {CardSymbol::beacon, "light.beacon.max", {1.36, 0.86}},
    {CardSymbol::musicNote, "music.note", {0.75, 1.05}},
    {CardSymbol::musicNoteList, "music.note.list", {1, 1}},
    {CardSymbol::sliders, "slider.horizontal.3", {1, 1}},
    {CardSymbol::halfFilledCircle, "circle.lefthalf.filled", {1, 1}},
    {CardSymbol::grid, "square.grid.2x2", {1, 1}},
    {CardSymbol::timer, "timer", {1, 1}},
    {CardSymbol::stopwatch, "stopwatch", {1, 1}},
    {CardSymbol::checklist, "checklist", {1, 1}},
    {CardSymbol::chartBar, "chart.bar", {1, 1}},
    {CardSymbol::terminal, "terminal", {1, 1}},
    {CardSymbol::gauge, "gauge.with.dots.needle.50percent", {1, 1}},
    {CardSymbol::calendar, "calendar", {1, 1}},
    {CardSymbol::waveform, "waveform", {1, 1}},
    {CardSymbol::chevronLeft, "chevron.left", {0.36, 0.8}},
    {CardSymbol::chevronRight, "chevron.right", {0.36, 0.8}},
    {CardSymbol::clockArrowCirclepath, "clock.arrow.circlepath", {1.1, 1}},
    {CardSymbol::sunMax, "sun.max", {1, 1}},
    {CardSymbol::rectangleOnRectangle, "rectangle.on.rectangle", {1.1, 0.9}},
    {CardSymbol::pin, "pin.fill", {0.7, 1.05}},
    {CardSymbol::mappinAndEllipse, "mappin.and.ellipse", {1, 1}},
    {CardSymbol::handDraw, "hand.draw", {1, 1}},
    {CardSymbol::rectangleBadgeXmark, "rectangle.badge.xmark", {1.1, 1}},
}};

// entry() indexes the table by enum value, so a row out of place would give a symbol another one's
// name and box. A new symbol needs its row at the same position and a larger array size. A size
// raised without a row leaves a zeroed last entry, which reads as play and stops the build here.
static_assert(
    [] {
        for (std::size_t index = 0; index < symbolTable.size(); ++index) {
            if (static_cast<std::size_t>(symbolTable[index].symbol) != index) return false;
        }
        return true;
    }(),
    "the symbol table follows the enum's order");

// No range check: the value must be one of the enumerators.
const SymbolEntry& entry(CardSymbol symbol) { return symbolTable[static_cast<std::size_t>(symbol)]; }

// A filled triangle pointing right (or left).
QPainterPath triangle(const QRectF& box, bool right) {
    QPainterPath path;
    if (right) {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.right(), box.top());
        path.lineTo(box.left(), box.center().y());
        path.lineTo(box.right(), box.bottom());
    }
    path.closeSubpath();
    return path;
}

// Fills a path and strokes it in the same colour, which rounds its sharp corners a little.
void fillRounded(QPainter& painter, const QPainterPath& path, const QColor& color, double round) {
    painter.fillPath(path, color);
    QPen pen(color, round);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paintSkip(QPainter& painter, const QRectF& box, double round, const QColor& color, bool forward) {
    // The arrow gives up 1.6 bar widths, one for the bar and 0.6 for the gap. At size 10 the box
    // is 10 wide, the bar 1.6 and the arrow 7.44, leaving 0.96 between them. Backward mirrors the
    // same measures.
    const double bar = box.width() * 0.16;
    const QRectF arrow = forward ? QRectF(box.left(), box.top(), box.width() - bar * 1.6, box.height())
                                 : QRectF(box.left() + bar * 1.6, box.top(), box.width() - bar * 1.6, box.height());
    fillRounded(painter, triangle(arrow.adjusted(round / 2, round / 2, -round / 2, -round / 2), forward), color, round);
    const QRectF barRect = forward ? QRectF(box.right() - bar, box.top(), bar, box.height())
                                   : QRectF(box.left(), box.top(), bar, box.height());
    QPainterPath barPath;
    barPath.addRoundedRect(barRect, bar * 0.4, bar * 0.4);
    painter.fillPath(barPath, color);
}

// An open circle turning anticlockwise, its filled arrowhead at the top left.
void paintRestart(QPainter& painter, QPointF center, double size, const QColor& color, double weight) {
    const double radius = size * 0.4;
    const QRectF circle(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    const double startDegrees = 115;  // Qt angles: anticlockwise from three o'clock
    QPainterPath arc;
    arc.arcMoveTo(circle, startDegrees);
    // A negative sweep runs clockwise: from 115 degrees over the top and round to -180, which is
    // nine o'clock. The 65 degrees left open at the upper left are where the arrowhead points.
    arc.arcTo(circle, startDegrees, -295);
    painter.setPen(roundPen(color, size * 0.11 * weight));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);

    const double angle = startDegrees * std::numbers::pi / 180;
    // This is the arc's starting end, not the arrow's point. Sine is subtracted because y grows
    // downwards on screen while Qt's angles run anticlockwise.
    const QPointF tip(center.x() + radius * std::cos(angle), center.y() - radius * std::sin(angle));
    const QPointF tangent(-std::sin(angle), -std::cos(angle));  // anticlockwise on screen
    const QPointF normal(std::cos(angle), -std::sin(angle));
    const double head = size * 0.26;
    QPolygonF arrow;
    // The point lies 0.9 of `head` ahead along the tangent and the two base corners 0.15 behind,
    // so the head covers the end of the stroke. The arc's pen is still set, so the head also gains
    // half a stroke width all round.
    arrow << tip + tangent * head * 0.9 << tip + normal * head * 0.75 - tangent * head * 0.15
          << tip - normal * head * 0.75 - tangent * head * 0.15;
    painter.setBrush(color);
    painter.drawPolygon(arrow);
}

// A dome on a base with short rays to either side.
void paintBeacon(QPainter& painter, QPointF center, double size, const QColor& color, double weight) {
    const double x = center.x();
    const double y = center.y();
    const double dome = size * 0.5;
    const double top = y - size * 0.3;
    QPainterPath path;
    path.moveTo(x - dome / 2, y + size * 0.22);
    path.lineTo(x - dome / 2, top + dome / 2);
    // The line before ends exactly where the arc begins, at its rectangle's left middle, so arcTo
    // adds no joining line. The sweep of -180 goes clockwise over the top to the right side.
    path.arcTo(QRectF(x - dome / 2, top, dome, dome), 180, -180);
    path.lineTo(x + dome / 2, y + size * 0.22);
    path.moveTo(x - size * 0.44, y + size * 0.4);
    path.lineTo(x + size * 0.44, y + size * 0.4);
    // The rays set the table's box: they reach 0.68 to either side, giving 1.36, and 0.46 up,
    // which with the base at 0.4 below gives 0.86. The stroke's own thickness comes on top.
    for (const double side : {-1.0, 1.0}) {
        path.moveTo(x + side * size * 0.48, y - size * 0.34);
        path.lineTo(x + side * size * 0.64, y - size * 0.46);
        path.moveTo(x + side * size * 0.5, y - size * 0.04);
        path.lineTo(x + side * size * 0.68, y - size * 0.04);
    }
    painter.setPen(roundPen(color, size * 0.1 * weight));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// An eighth note: an oval head, a stem and a flag.
void paintMusicNote(QPainter& painter, const QRectF& box, double size, const QColor& color, double weight) {
    const double head = box.width() * 0.62;
    const QRectF headRect(box.left(), box.bottom() - head * 0.78, head, head * 0.78);
    const double stem = size * 0.085 * weight;
    // Half a stem in from the head's right edge, so the stem's outer side is flush with the head
    // at any weight. Weight changes only the stem; head and flag follow the box.
    const double stemX = headRect.right() - stem / 2;
    QPainterPath path;
    path.addEllipse(headRect);
    path.addRect(QRectF(stemX - stem / 2, box.top(), stem, headRect.center().y() - box.top()));
    QPainterPath flag;
    flag.moveTo(stemX - stem / 2, box.top());
    flag.cubicTo(stemX + box.width() * 0.15, box.top() + box.height() * 0.12, box.right(),
                 box.top() + box.height() * 0.2, box.right() - box.width() * 0.05, box.top() + box.height() * 0.5);
    // The second curve returns below the first to 0.32 of the height on the stem, so the flag is
    // broad at the stem and tapers to its tip.
    flag.cubicTo(box.right() - box.width() * 0.1, box.top() + box.height() * 0.33, stemX + box.width() * 0.1,
                 box.top() + box.height() * 0.3, stemX - stem / 2, box.top() + box.height() * 0.32);
    flag.closeSubpath();
    path.addPath(flag);
    // Head, stem and flag overlap. The default odd-even rule would leave holes where they do;
    // winding fill joins them, as all three run clockwise.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, color);
}

void paintExclamationCircle(QPainter& painter, const QRectF& box, double size, const QColor& color, double weight) {
    const double stroke = size * 0.1 * weight;
    painter.setPen(QPen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a stroke so the ring's outer edge touches the box instead of spilling over it.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, stroke * 1.2, Qt::SolidLine, Qt::RoundCap));
    const double cx = ring.center().x();
    painter.drawLine(QPointF(cx, ring.top() + ring.height() * 0.25), QPointF(cx, ring.top() + ring.height() * 0.55));
    // Without a pen the dot keeps its exact radius. Its diameter is 1.5 strokes, a little more
    // than the mark's 1.2.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(cx, ring.top() + ring.height() * 0.74), stroke * 0.75, stroke * 0.75);
}

// A push pin: a round head over a flared collar, and a needle below.
void paintPin(QPainter& painter, const QRectF& box, double size, const QColor& color, double weight) {
    const double x = box.center().x();
    const double head = box.width() * 0.72;
    QPainterPath path;
    path.addEllipse(QRectF(x - head / 2, box.top(), head, head));
    // The collar starts at 0.7 of the head's height and so overlaps its lower part, which is why
    // the path needs winding fill. At size 20 the head is 10.08 high and the collar runs from 7.06
    // to 13.86 below the top of the box.
    const double collarTop = box.top() + head * 0.7;
    const double collarBottom = box.top() + box.height() * 0.66;
    path.moveTo(x - head * 0.3, collarTop);
    path.lineTo(x + head * 0.3, collarTop);
    path.lineTo(x + box.width() / 2, collarBottom);
    path.lineTo(x - box.width() / 2, collarBottom);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, color);
    painter.setPen(roundPen(color, size * 0.09 * weight));
    painter.drawLine(QPointF(x, collarBottom), QPointF(x, box.bottom()));
}

}  // namespace

// Names must match exactly, including case; anything else gives nullopt and leaves the fallback to
// the caller.
std::optional<CardSymbol> cardSymbolFromName(std::string_view name) {
    for (const SymbolEntry& symbol : symbolTable) {
        if (symbol.name == name) return symbol.symbol;
    }
    return std::nullopt;
}

std::string_view cardSymbolName(CardSymbol symbol) { return entry(symbol).name; }

QRectF cardSymbolBox(CardSymbol symbol, QPointF center, double size) {
    // For the ellipsis at size 20 around (50, 50) this gives a box 22 by 4.4 with its top left at
    // (39, 47.8).
    const QSizeF box = entry(symbol).box * size;
    return {center.x() - box.width() / 2, center.y() - box.height() / 2, box.width(), box.height()};
}

void paintCardSymbol(QPainter& painter, CardSymbol symbol, QPointF center, double size, const QColor& color,
                     double weight) {
    // The branches below change pen, brush and render hint freely; the restore at the end hands
    // the painter back as it came, so no branch may return early.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = cardSymbolBox(symbol, center, size);
    // Corner rounding does not follow the weight, so play, pause and the skip arrows look the same
    // at every weight.
    const double round = size * 0.09;
    const double x = center.x();
    const double y = center.y();
    if (!paintLineGlyph(painter, symbol, box, color, weight)) {
        switch (symbol) {
        case CardSymbol::play:
            fillRounded(painter, triangle(box.adjusted(round / 2, round / 2, -round / 2, -round / 2), true), color,
                        round);
            break;
        case CardSymbol::pause: {
            // Two bars of 0.36 leave a gap of 0.28 of the width: at size 20, bars of 5.4 and a gap
            // of 4.2.
            const double bar = box.width() * 0.36;
            QPainterPath path;
            path.addRoundedRect(QRectF(box.left(), box.top(), bar, box.height()), bar * 0.3, bar * 0.3);
            path.addRoundedRect(QRectF(box.right() - bar, box.top(), bar, box.height()), bar * 0.3, bar * 0.3);
            painter.fillPath(path, color);
            break;
        }
        case CardSymbol::forwardEnd:
        case CardSymbol::backwardEnd: paintSkip(painter, box, round, color, symbol == CardSymbol::forwardEnd); break;
        case CardSymbol::ellipsis: {
            const double dot = box.height();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (int i = 0; i < 3; ++i) {
                // The outer dots touch the box's ends at regular weight. At size 20 the centres
                // lie 2.2, 11 and 19.8 from the left. A heavier weight enlarges the dots around
                // the same centres, so bold ones reach slightly past the box.
                const double dotX = box.left() + dot / 2 + i * (box.width() - dot) / 2;
                painter.drawEllipse(QPointF(dotX, y), dot / 2 * weight, dot / 2 * weight);
            }
            break;
        }
        case CardSymbol::xmark:
            painter.setPen(QPen(color, size * 0.13 * weight, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
            break;
        case CardSymbol::minus:
        case CardSymbol::plus: {
            // Half of the 0.72 in the table; change both together. The round caps reach half a
            // stroke further.
            const double half = size * 0.36;
            painter.setPen(roundPen(color, size * 0.13 * weight));
            painter.drawLine(QPointF(x - half, y), QPointF(x + half, y));
            if (symbol == CardSymbol::plus) painter.drawLine(QPointF(x, y - half), QPointF(x, y + half));
            break;
        }
        case CardSymbol::chevronDown:
        case CardSymbol::chevronLeft:
        case CardSymbol::chevronRight: {
            // One open angle, turned to point down, left or right.
            const double half = size * 0.4;
            // The angle spans 0.8 by 2 * 0.18 = 0.36 of the size, the table's box for the downward
            // chevron, with the sides swapped for the turned ones.
            const double depth = half * 0.45;
            const double turn = symbol == CardSymbol::chevronDown ? 0 : symbol == CardSymbol::chevronLeft ? 90 : -90;
            QTransform rotation;
            // Qt applies the later call first, so the points turn around the origin and then move
            // to the centre. With y downwards a positive turn is clockwise, so 90 takes the tip
            // from down to left.
            rotation.translate(x, y).rotate(turn);
            QPainterPath path;
            path.moveTo(-half, -depth);
            path.lineTo(0, depth);
            path.lineTo(half, -depth);
            painter.setPen(roundPen(color, size * 0.16 * weight));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rotation.map(path));
            break;
        }
        case CardSymbol::restart: paintRestart(painter, center, size, color, weight); break;
        case CardSymbol::beacon: paintBeacon(painter, center, size, color, weight); break;
        case CardSymbol::musicNote: paintMusicNote(painter, box, size, color, weight); break;
        case CardSymbol::exclamationCircle: paintExclamationCircle(painter, box, size, color, weight); break;
        case CardSymbol::pin: paintPin(painter, box, size, color, weight); break;
        // A symbol that neither paintLineGlyph nor a case above handles draws nothing, and this
        // default also keeps the compiler from warning about a missing case.
        default: break;
        }
    }
    painter.restore();
}

void paintCardSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
    const CardSymbol symbol = cardSymbolFromName(name).value_or(CardSymbol::circle);
    const QSizeF unit = entry(symbol).box;
    const double side = std::min(box.width(), box.height());
    // In a 20 by 20 box the beacon is held by its width, 20 / 1.36 = 14.7, while play could reach
    // 21.05 by its height but is capped at the side, 20.
    const double size = std::min({side, box.width() / unit.width(), box.height() / unit.height()});
    paintCardSymbol(painter, symbol, box.center(), size, color);
}

}  // namespace perchlight
