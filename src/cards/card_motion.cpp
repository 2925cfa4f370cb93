/*
 * Builds the easing curves and the spring formula behind the cards' movement, as plain functions
 * without state.
 */
#include "cards/card_motion.h"

#include <cmath>
#include <numbers>

#include <QPointF>

namespace perchlight {

QEasingCurve cardEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point is the segment's end; a curve must end at (1, 1) to finish at full progress.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve cardEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double cardSpringProgress(double seconds, double response, double damping) {
    if (seconds <= 0) return 0;
    // An underdamped spring from rest: 1 − e^(−ζωt) (cos ω_d t + ζω/ω_d sin ω_d t).
    const double omega = 2 * std::numbers::pi / response;
    // With response 0.5 and damping 0.6, `omega` is about 12.57, `decay` 7.54 and `damped` 10.05;
    // the spring peaks near 1.095 after about 0.31 seconds, so results above 1 are normal.
    const double decay = damping * omega;
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

}  // namespace perchlight
