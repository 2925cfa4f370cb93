/*
 * Draws each symbol inside a box whose sides are fixed fractions of the requested size.
 * paintMediaSymbol() takes the box from mediaSymbolBox(), which gets its proportions from
 * symbolSize(), and places all parts relative to the box, so a symbol scales as a whole. Play and
 * the skip arrows share triangle() and fillRounded(); the other symbols are built from bars, dots,
 * lines and curves. The weight changes the ellipsis, cross, circle and note, and leaves play,
 * pause and the skip symbols as they are.
 */
#include "media/media_symbols.h"

#include <QPainter>

namespace perchlight {

namespace {

// The factors are shares of the symbol's nominal size. At size 20 the ellipsis gets a box of 22 by
// 4.4.
QSizeF symbolSize(MediaSymbol symbol, double size) {
    switch (symbol) {
    case MediaSymbol::forwardEnd:
    case MediaSymbol::backwardEnd: return {size * 1.0, size * 0.8};
    case MediaSymbol::play: return {size * 0.8, size * 0.95};
    case MediaSymbol::pause: return {size * 0.75, size * 0.95};
    case MediaSymbol::ellipsis: return {size * 1.1, size * 0.22};
    case MediaSymbol::xmark: return {size * 0.72, size * 0.72};
    case MediaSymbol::exclamationCircle: return {size * 1.1, size * 1.1};
    case MediaSymbol::musicNote: return {size * 0.75, size * 1.05};
    }
    // Reached for a value outside the enum; it gets a square box.
    return {size, size};
}

// A filled triangle pointing right (or left), with softly rounded corners.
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
    // Filling would close the outline by itself, but the stroke in fillRounded() needs the third
    // side and its two joins.
    path.closeSubpath();
    return path;
}

// The stroke is centred on the outline, so the shape grows by half of `round` on every side.
// Callers shrink the box by that half first.
void fillRounded(QPainter& painter, const QPainterPath& path, const QColor& color, double round) {
    painter.fillPath(path, color);
    QPen pen(color, round);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);  // rounds the sharp corners a little
}

}  // namespace

// For pause at size 20 around (50, 50), the box is 15 by 19 and starts at (42.5, 40.5).
QRectF mediaSymbolBox(MediaSymbol symbol, QPointF center, double size) {
    const QSizeF s = symbolSize(symbol, size);
    return {center.x() - s.width() / 2, center.y() - s.height() / 2, s.width(), s.height()};
}

void paintMediaSymbol(QPainter& painter, MediaSymbol symbol, QPointF center, double size, const QColor& color,
                      double weight) {
    // The cases below change the pen, the brush and the render hint; the matching restore gives
    // the caller its painter state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = mediaSymbolBox(symbol, center, size);
    const double round = size * 0.09;
    switch (symbol) {
    case MediaSymbol::play: {
        fillRounded(painter, triangle(box.adjusted(round / 2, round / 2, -round / 2, -round / 2), true), color, round);
        break;
    }
    case MediaSymbol::pause: {
        // Two bars of 36 % leave a gap of 28 %: at size 20 the box is 15 wide, each bar 5.4 and
        // the gap 4.2.
        const double bar = box.width() * 0.36;
        QPainterPath path;
        path.addRoundedRect(QRectF(box.left(), box.top(), bar, box.height()), bar * 0.3, bar * 0.3);
        path.addRoundedRect(QRectF(box.right() - bar, box.top(), bar, box.height()), bar * 0.3, bar * 0.3);
        painter.fillPath(path, color);
        break;
    }
    case MediaSymbol::forwardEnd:
    case MediaSymbol::backwardEnd: {
        const bool forward = symbol == MediaSymbol::forwardEnd;
        // The arrow gives up 1.6 bar widths, one for the bar and 0.6 for the gap. At size 20 that
        // is an arrow of 14.88, a gap of 1.92 and a bar of 3.2.
        const double bar = box.width() * 0.16;
        const QRectF arrow = forward ? QRectF(box.left(), box.top(), box.width() - bar * 1.6, box.height())
                                     : QRectF(box.left() + bar * 1.6, box.top(), box.width() - bar * 1.6, box.height());
        fillRounded(painter, triangle(arrow.adjusted(round / 2, round / 2, -round / 2, -round / 2), forward), color,
                    round);
        const QRectF barRect = forward ? QRectF(box.right() - bar, box.top(), bar, box.height())
                                       : QRectF(box.left(), box.top(), bar, box.height());
        QPainterPath barPath;
        barPath.addRoundedRect(barRect, bar * 0.4, bar * 0.4);
        painter.fillPath(barPath, color);
        break;
    }
    case MediaSymbol::ellipsis: {
        const double dot = box.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int i = 0; i < 3; ++i) {
            // The outer dots touch the box's sides at weight 1. The weight changes the radius and
            // not the centres, so bolder dots reach beyond the box.
            const double x = box.left() + dot / 2 + i * (box.width() - dot) / 2;
            painter.drawEllipse(QPointF(x, box.center().y()), dot / 2 * weight, dot / 2 * weight);
        }
        break;
    }
    case MediaSymbol::xmark: {
        QPen pen(color, size * 0.13 * weight, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
    case MediaSymbol::exclamationCircle: {
        const double stroke = size * 0.1 * weight;
        painter.setPen(QPen(color, stroke));
        painter.setBrush(Qt::NoBrush);
        // Moving the ring in by half its stroke keeps its outer edge on the box at any weight.
        const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.drawEllipse(ring);
        QPen mark(color, stroke * 1.2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(mark);
        const double cx = ring.center().x();
        painter.drawLine(QPointF(cx, ring.top() + ring.height() * 0.25), QPointF(cx, ring.top() + ring.height() * 0.55));
        // Without this the dot would also get the mark's outline and come out larger than its
        // radius.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(cx, ring.top() + ring.height() * 0.74), stroke * 0.75, stroke * 0.75);
        break;
    }
    case MediaSymbol::musicNote: {
        // An eighth note: an oval head, a stem and a flag.
        const double head = box.width() * 0.62;
        const QRectF headRect(box.left(), box.bottom() - head * 0.78, head, head * 0.78);
        const double stem = size * 0.085 * weight;
        // Puts the stem's right edge level with the head's right side. The stem ends at the head's
        // middle height, where the oval is widest, so the two join without a gap.
        const double stemX = headRect.right() - stem / 2;
        QPainterPath path;
        path.addEllipse(headRect);
        path.addRect(QRectF(stemX - stem / 2, box.top(), stem, headRect.center().y() - box.top()));
        QPainterPath flag;
        flag.moveTo(stemX - stem / 2, box.top());
        flag.cubicTo(stemX + box.width() * 0.15, box.top() + box.height() * 0.12, box.right(),
                     box.top() + box.height() * 0.2, box.right() - box.width() * 0.05,
                     box.top() + box.height() * 0.5);
        flag.cubicTo(box.right() - box.width() * 0.1, box.top() + box.height() * 0.33, stemX + box.width() * 0.1,
                     box.top() + box.height() * 0.3, stemX - stem / 2, box.top() + box.height() * 0.32);
        flag.closeSubpath();
        path.addPath(flag);
        // The stem overlaps the head and the flag overlaps the stem. With the default odd-even
        // rule those overlaps would be left as holes.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, color);
        break;
    }
    }
    painter.restore();
}

}  // namespace perchlight
