#pragma once

#include <QEasingCurve>

namespace perchlight {

// The corner's ease-in-out curve (its hover, size and card changes).
QEasingCurve cornerEaseInOut();

// The settling of a spring released from 0 towards 1, as an easing curve
// over `springMilliseconds`: `response` is its period in seconds (undamped),
// `dampingFraction` 1 for no overshoot. The media card's players move on
// a spring of 0.36 s and 0.88.
QEasingCurve springCurve();
inline constexpr int springMilliseconds = 450;
// Its position after `seconds`, for tests and the curve.
double springProgress(double seconds);

// How one card of the corner replaces another: the new one fades in while
// the old one fades out, over the same time and curve. The new one also
// comes in from `offset` points to the side (positive: from the right), the
// old one leaves by as much to the other side.
struct CardTransition {
    int milliseconds = 0;
    QEasingCurve curve;
    int offset = 0;
};

// A change of the visible card: 0.25 s ease-in-out, 0.1 s under reduce motion.
CardTransition cornerCardTransition(bool reduceMotion);
// A change of player on the media card: a spring with the offset of 56
// points towards the side the user browsed to; opacity alone (0.15 s
// ease-out) under reduce motion or when the change was not a browse
// (`browseDirection` 0).
CardTransition playerCardTransition(bool reduceMotion, int browseDirection);

}  // namespace perchlight
