#pragma once

#include <QEasingCurve>

namespace perchlight {

// The curves the cards move on.

// Ease in and out (0.42, 0, 0.58, 1) and ease out (0, 0, 0.58, 1).
QEasingCurve cardEaseInOut();
QEasingCurve cardEaseOut();

// Where a spring released from rest at 0 stands after `seconds` on its way
// to 1: `response` is its undamped period in seconds, `damping` the fraction
// of critical damping (1 for no overshoot).
double cardSpringProgress(double seconds, double response, double damping);

// That spring as an easing curve over `Milliseconds` (long enough for it to
// settle); response and damping in thousandths, as an easing curve takes a
// plain function.
template <int ResponseThousandths, int DampingThousandths, int Milliseconds>
QEasingCurve cardSpringCurve() {
    QEasingCurve curve;
    curve.setCustomType([](qreal progress) -> qreal {
        if (progress >= 1) return 1;
        return cardSpringProgress(progress * Milliseconds / 1000.0, ResponseThousandths / 1000.0,
                                  DampingThousandths / 1000.0);
    });
    return curve;
}

}  // namespace perchlight
