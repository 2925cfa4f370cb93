/*
 * Draws a ring of twelve fading spokes and turns it with a timer. Each tick moves the bright spoke
 * on by one and asks for a repaint, which passes the step to the free painting function. Showing
 * the widget starts the timer and hiding it stops it; the step is kept, so the ring goes on where
 * it stopped.
 */
#include "cards/card_spinner.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <QTimer>

namespace perchlight {

void paintCardSpinner(QPainter& painter, QPointF center, double diameter, const QColor& color, int step) {
    constexpr int spokes = 12;
    const double outer = diameter / 2;
    const double inner = outer * 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at `step` is the brightest; those behind it fade.
        const int age = ((step - i) % spokes + spokes) % spokes;
        QColor ink = color;
        // The oldest spoke, at age 11, keeps 0.23 of the colour's alpha, so the whole ring stays
        // visible.
        ink.setAlphaF(color.alphaF() * (1.0 - age * 0.07));
        // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, higher spokes
        // follow clockwise.
        const double angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.setPen(QPen(ink, std::max(diameter / 9, 1.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(center + direction * inner, center + direction * outer);
    }
    painter.restore();
}

CardSpinner::CardSpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Twelve steps of 80 ms make a turn of just under a second.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void CardSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

bool CardSpinner::isTurning() const { return timer_->isActive(); }

void CardSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double diameter = std::min(width(), height());
    paintCardSpinner(painter, QRectF(rect()).center(), diameter, color_, step_);
}

void CardSpinner::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void CardSpinner::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

}  // namespace perchlight
