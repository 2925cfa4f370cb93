#include "shell/card_transition.h"

#include <cmath>
#include <numbers>

#include <QPointF>

namespace perchlight {

namespace {

constexpr double springResponse = 0.36;
constexpr double springDamping = 0.88;
constexpr int playerOffset = 56;

double springEasing(double progress) {
    if (progress >= 1) return 1;
    return springProgress(progress * springMilliseconds / 1000.0);
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

QEasingCurve cornerEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double springProgress(double seconds) {
    if (seconds <= 0) return 0;
    // An underdamped spring from rest: 1 − e^(−ζωt) (cos ω_d t + ζω/ω_d sin ω_d t).
    const double omega = 2 * std::numbers::pi / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    return 1 - std::exp(-decay * seconds) *
                   (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

QEasingCurve springCurve() {
    QEasingCurve curve;
    curve.setCustomType(&springEasing);
    return curve;
}

CardTransition cornerCardTransition(bool reduceMotion) {
    return {reduceMotion ? 100 : 250, cornerEaseInOut(), 0};
}

CardTransition playerCardTransition(bool reduceMotion, int browseDirection) {
    if (reduceMotion) return {150, easeOut(), 0};
    const int offset = browseDirection > 0 ? playerOffset : browseDirection < 0 ? -playerOffset : 0;
    return {springMilliseconds, springCurve(), offset};
}

}  // namespace perchlight
