/*
 * Draws card symbols as line art from coordinates in a unit square, with y growing downwards. The
 * entry function builds a Glyph for the target square, and the case for the symbol makes its
 * shapes through it; Glyph scales every coordinate and sets the pen and brush anew for each shape,
 * so shapes can be stroked or filled in any order. The painter's pen and brush are left changed
 * afterwards. The result tells the caller whether the symbol is one drawn here.
 */
#include "cards/card_symbol_glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

namespace perchlight {

namespace {

// Drawing in a unit square mapped onto the symbol's square.
class Glyph {
public:
    // Only the square's width sets the scale; its height is not looked at.
    Glyph(QPainter& painter, const QRectF& square, const QColor& color, double weight)
        : p_(painter), color_(color), origin_(square.topLeft()), side_(square.width()) {
        // Built in the body because it needs side_, which is declared, and so initialised, after
        // pen_. The line is 9% of the side but at least 1 before the weight applies: 1.44 for a
        // side of 16, 1 for a side of 10. A weight below 1 can still make it thinner than 1.
        pen_ = QPen(color, std::max(1.0, side_ * 0.09) * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    QPointF at(double x, double y) const { return origin_ + QPointF(x * side_, y * side_); }
    QRectF box(double x, double y, double w, double h) const { return {at(x, y), QSizeF(w * side_, h * side_)}; }
    double scale(double v) const { return v * side_; }

    void line(double x1, double y1, double x2, double y2) {
        stroke();
        p_.drawLine(at(x1, y1), at(x2, y2));
    }
    void circle(double cx, double cy, double r, bool filled = false) {
        filled ? fill() : stroke();
        p_.drawEllipse(at(cx, cy), scale(r), scale(r));
    }
    void rect(double x, double y, double w, double h, double radius, bool filled = false) {
        filled ? fill() : stroke();
        p_.drawRoundedRect(box(x, y, w, h), scale(radius), scale(radius));
    }
    // Maps the path's points instead of scaling the painter, which would scale the pen's width
    // along with them.
    void path(const QPainterPath& unitPath, bool filled = false) {
        QTransform transform;
        transform.translate(origin_.x(), origin_.y());
        transform.scale(side_, side_);
        filled ? fill() : stroke();
        p_.drawPath(transform.map(unitPath));
    }
    // Holds for every later stroke of this glyph; filled shapes do not change.
    void thinner(double factor) { pen_.setWidthF(pen_.widthF() * factor); }

private:
    // The brush is cleared each time, or an outline drawn after a filled shape would be filled
    // too.
    void stroke() {
        p_.setPen(pen_);
        p_.setBrush(Qt::NoBrush);
    }
    // Without a pen a filled shape ends exactly at its given size, not half a line further out.
    void fill() {
        p_.setPen(Qt::NoPen);
        p_.setBrush(color_);
    }

    QPainter& p_;
    QColor color_;
    QPen pen_;
    QPointF origin_;
    double side_ = 0;
};

// A check mark whose top right end is at (x + size, y); it is `size` wide and 0.85 of that high.
// For (0.14, 0.24, 0.72) it runs from (0.14, 0.6) through about (0.41, 0.85) to (0.86, 0.24).
QPainterPath checkPath(double x, double y, double size) {
    QPainterPath path;
    path.moveTo(x, y + size * 0.5);
    path.lineTo(x + size * 0.38, y + size * 0.85);
    path.lineTo(x + size, y);
    return path;
}

void drawClockFace(Glyph& g, double cx, double cy, double r) {
    g.circle(cx, cy, r);
    g.line(cx, cy, cx, cy - r * 0.55);
    g.line(cx, cy, cx + r * 0.4, cy + r * 0.25);
}

// The shaft runs the full height of the square. Pointing down, the tip is at y = 1 and the barbs
// start at 0.65; pointing up, they are at 0 and 0.35. The round line ends therefore reach a little
// past the square.
void drawArrow(Glyph& g, bool down) {
    const double direction = down ? 1 : -1;
    const double tip = 0.5 + direction * 0.5;
    g.line(0.5, 0.5 - direction * 0.5, 0.5, tip);
    QPainterPath head;
    head.moveTo(0.15, tip - direction * 0.35);
    head.lineTo(0.5, tip);
    head.lineTo(0.85, tip - direction * 0.35);
    g.path(head);
}

}  // namespace

bool paintLineGlyph(QPainter& painter, CardSymbol symbol, const QRectF& square, const QColor& color, double weight) {
    Glyph g(painter, square, color, weight);
    switch (symbol) {
    case CardSymbol::sliders: {
        const double ys[] = {0.22, 0.5, 0.78};
        const double knobs[] = {0.68, 0.32, 0.58};
        for (int i = 0; i < 3; ++i) {
            g.line(0.1, ys[i], 0.9, ys[i]);
            g.circle(knobs[i], ys[i], 0.1, true);
        }
        return true;
    }
    case CardSymbol::halfFilledCircle: {
        g.circle(0.5, 0.5, 0.4);
        QPainterPath half;
        half.moveTo(0.5, 0.1);
        // Angles count anticlockwise from the right, so this goes from the top over the left side
        // to the bottom, and closing the path adds the diameter: the left half is filled.
        half.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 90, 180);
        half.closeSubpath();
        g.path(half, true);
        return true;
    }
    case CardSymbol::grid:
        for (double x : {0.1, 0.56})
            for (double y : {0.1, 0.56}) g.rect(x, y, 0.34, 0.34, 0.08);
        return true;
    case CardSymbol::musicNoteList: {
        g.line(0.06, 0.2, 0.5, 0.2);
        g.line(0.06, 0.42, 0.5, 0.42);
        g.line(0.06, 0.64, 0.34, 0.64);
        g.circle(0.6, 0.8, 0.11, true);
        QPainterPath stem;
        // The stem stands at 0.7, just inside the note head's right edge at 0.71, so the two join.
        stem.moveTo(0.7, 0.8);
        stem.lineTo(0.7, 0.16);
        stem.lineTo(0.94, 0.24);
        g.path(stem);
        return true;
    }
    // The stem ends where the face begins, at 0.55 - 0.38 = 0.17; the stopwatch's does the same at
    // 0.57 - 0.36 = 0.21. Moving or resizing a face means moving its stem too.
    case CardSymbol::timer:
        drawClockFace(g, 0.5, 0.55, 0.38);
        g.line(0.5, 0.06, 0.5, 0.17);
        return true;
    case CardSymbol::stopwatch:
        drawClockFace(g, 0.5, 0.57, 0.36);
        g.line(0.4, 0.08, 0.6, 0.08);
        g.line(0.5, 0.08, 0.5, 0.21);
        g.line(0.8, 0.24, 0.86, 0.18);
        return true;
    case CardSymbol::checklist:
        g.thinner(0.9);
        for (double y : {0.14, 0.56}) {
            g.path(checkPath(0.06, y, 0.24));
            // Half the check's size of 0.24 further down, level with the check's left end. The
            // last row below has a line but no check.
            g.line(0.44, y + 0.12, 0.94, y + 0.12);
        }
        g.line(0.44, 0.9, 0.94, 0.9);
        return true;
    // Top and height of each bar add up to 0.9, which gives them a common base.
    case CardSymbol::chartBar:
        g.rect(0.1, 0.5, 0.2, 0.4, 0.04);
        g.rect(0.4, 0.3, 0.2, 0.6, 0.04);
        g.rect(0.7, 0.1, 0.2, 0.8, 0.04);
        return true;
    case CardSymbol::terminal: {
        g.rect(0.06, 0.14, 0.88, 0.72, 0.12);
        QPainterPath prompt;
        prompt.moveTo(0.24, 0.36);
        prompt.lineTo(0.38, 0.5);
        prompt.lineTo(0.24, 0.64);
        g.path(prompt);
        g.line(0.46, 0.66, 0.7, 0.66);
        return true;
    }
    case CardSymbol::gauge: {
        // A dial open at the bottom, dots along its scale, the needle straight up.
        QPainterPath dial;
        // Starts the path on the arc itself; a plain arcTo would first draw a line from the
        // origin. The sweep goes clockwise from the lower left to the lower right and leaves 90
        // degrees open at the bottom.
        dial.arcMoveTo(QRectF(0.08, 0.1, 0.84, 0.84), 225);
        dial.arcTo(QRectF(0.08, 0.1, 0.84, 0.84), 225, -270);
        g.path(dial);
        for (int i = 0; i < 5; ++i) {
            // Five dots 67.5 degrees apart, from 225 down to -45 degrees, the same ends as the
            // dial's. The sine is subtracted below because y grows downwards.
            const double angle = std::numbers::pi * (1.25 - 0.375 * i);
            g.circle(0.5 + 0.27 * std::cos(angle), 0.52 - 0.27 * std::sin(angle), 0.045, true);
        }
        g.line(0.5, 0.6, 0.5, 0.3);
        g.circle(0.5, 0.62, 0.07, true);
        return true;
    }
    case CardSymbol::calendar:
        g.rect(0.08, 0.14, 0.84, 0.76, 0.12);
        g.line(0.08, 0.36, 0.92, 0.36);
        g.line(0.3, 0.06, 0.3, 0.2);
        g.line(0.7, 0.06, 0.7, 0.2);
        return true;
    case CardSymbol::checkmarkCircleFill: {
        // The check is cut out of the disc so the background shows through.
        QPainterPath disc;
        disc.addEllipse(QPointF(0.5, 0.5), 0.45, 0.45);
        QPainterPathStroker stroker;
        stroker.setWidth(0.1);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The check is an open line, so it is first turned into the outline of a stroke, an area
        // that can be subtracted. Its width is in unit coordinates: it grows with the square, and
        // the weight has no effect on it.
        g.path(disc.subtracted(stroker.createStroke(checkPath(0.3, 0.34, 0.4))), true);
        return true;
    }
    case CardSymbol::checkmark: g.path(checkPath(0.14, 0.24, 0.72)); return true;
    case CardSymbol::waveform: {
        const double heights[] = {0.2, 0.5, 0.8, 0.44, 0.64, 0.26};
        for (int i = 0; i < 6; ++i) {
            // The six bars spread evenly from 0.12 to 0.88, each centred on the middle height.
            const double x = 0.12 + i * 0.152;
            g.line(x, 0.5 - heights[i] / 2, x, 0.5 + heights[i] / 2);
        }
        return true;
    }
    case CardSymbol::arrowUp:
    case CardSymbol::arrowDown: drawArrow(g, symbol == CardSymbol::arrowDown); return true;
    case CardSymbol::circle: g.circle(0.5, 0.5, 0.3); return true;
    case CardSymbol::clockArrowCirclepath: {
        // A clock face inside an arc that turns back with an arrowhead.
        QPainterPath arc;
        arc.arcMoveTo(QRectF(0.06, 0.06, 0.88, 0.88), 160);
        // Goes clockwise for 300 degrees, leaving a gap of 60 on the left. The arrowhead's point
        // at (0.09, 0.44) lies in that gap, just below the arc's start at about (0.09, 0.35).
        arc.arcTo(QRectF(0.06, 0.06, 0.88, 0.88), 160, -300);
        g.path(arc);
        QPainterPath head;
        head.moveTo(0.02, 0.28);
        head.lineTo(0.09, 0.44);
        head.lineTo(0.25, 0.36);
        g.path(head);
        g.line(0.5, 0.5, 0.5, 0.3);
        g.line(0.5, 0.5, 0.64, 0.6);
        return true;
    }
    case CardSymbol::sunMax:
        g.circle(0.5, 0.5, 0.17);
        for (int i = 0; i < 8; ++i) {
            const double angle = std::numbers::pi * i / 4;
            // Eight rays, 45 degrees apart, start at 0.3 from the centre and so stay clear of the
            // disc's radius of 0.17.
            g.line(0.5 + 0.3 * std::cos(angle), 0.5 + 0.3 * std::sin(angle), 0.5 + 0.44 * std::cos(angle),
                   0.5 + 0.44 * std::sin(angle));
        }
        return true;
    case CardSymbol::rectangleOnRectangle: {
        // The back rectangle shows only where the front one does not cover it.
        QPainterPath back;
        // The front rectangle is not filled and would hide nothing, so this path is left open: it
        // starts on the front's top edge (0.34) and ends on its right edge (0.06 + 0.68 = 0.74).
        back.moveTo(0.26, 0.34);
        back.lineTo(0.26, 0.14);
        back.lineTo(0.94, 0.14);
        back.lineTo(0.94, 0.66);
        back.lineTo(0.74, 0.66);
        g.path(back);
        g.rect(0.06, 0.34, 0.68, 0.52, 0.08);
        return true;
    }
    case CardSymbol::mappinAndEllipse: {
        // A map pin standing on an ellipse of ground.
        g.circle(0.5, 0.3, 0.19);
        g.circle(0.5, 0.3, 0.06, true);
        // The needle starts at the head's lower edge, 0.3 + 0.19. The ground's outline stays open
        // between 0.36 and 0.64, so no line crosses the needle there.
        g.line(0.5, 0.49, 0.5, 0.8);
        QPainterPath ground;
        ground.moveTo(0.36, 0.72);
        ground.cubicTo(0.02, 0.76, 0.06, 0.92, 0.5, 0.92);
        ground.cubicTo(0.94, 0.92, 0.98, 0.76, 0.64, 0.72);
        g.path(ground);
        return true;
    }
    case CardSymbol::handDraw: {
        // A finger drawing a squiggle.
        QPainterPath squiggle;
        squiggle.moveTo(0.06, 0.82);
        squiggle.cubicTo(0.16, 0.56, 0.28, 1.02, 0.42, 0.8);
        squiggle.cubicTo(0.5, 0.68, 0.56, 0.84, 0.62, 0.82);
        g.path(squiggle);
        QPainterPath finger;
        finger.moveTo(0.52, 0.62);
        finger.lineTo(0.78, 0.14);
        // Half a turn clockwise rounds the fingertip; arcTo joins the side drawn before to the
        // arc's start with a short line.
        finger.arcTo(QRectF(0.76, 0.06, 0.18, 0.18), 150, -180);
        finger.lineTo(0.66, 0.7);
        finger.lineTo(0.56, 0.72);
        finger.closeSubpath();
        g.path(finger);
        return true;
    }
    case CardSymbol::rectangleBadgeXmark: {
        // A window whose corner carries a round badge with a cross.
        QPainterPath frame;
        // Left open at the top right to make room for the badge, which spans 0.59 to 0.97 across
        // and 0.07 to 0.45 down: the frame stops at 0.56 before it and at 0.52 below it.
        frame.moveTo(0.56, 0.3);
        frame.lineTo(0.06, 0.3);
        frame.lineTo(0.06, 0.88);
        frame.lineTo(0.82, 0.88);
        frame.lineTo(0.82, 0.52);
        g.path(frame);
        g.circle(0.78, 0.26, 0.19);
        g.line(0.71, 0.19, 0.85, 0.33);
        g.line(0.85, 0.19, 0.71, 0.33);
        return true;
    }
    // Nothing has been drawn at this point, so the caller can still paint the symbol another way.
    default: return false;
    }
}

}  // namespace perchlight
