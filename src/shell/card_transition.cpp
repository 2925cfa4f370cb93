/*
 * Chooses duration, curve and sideways offset for a card change, with shorter, motionless variants
 * under reduce motion.
 */
#include "shell/card_transition.h"

#include "cards/card_motion.h"

namespace perchlight {

namespace {

// The players' spring: 0.36 s, damping 0.88 (in thousandths).
constexpr int springResponse = 360;
// Integers because `springCurve` passes them as template arguments; `springProgress` divides by
// 1000.0, as integer division would turn 360 / 1000 into 0.
constexpr int springDamping = 880;
constexpr int playerOffset = 56;

}  // namespace

QEasingCurve cornerEaseInOut() { return cardEaseInOut(); }

double springProgress(double seconds) {
    return cardSpringProgress(seconds, springResponse / 1000.0, springDamping / 1000.0);
}

QEasingCurve springCurve() { return cardSpringCurve<springResponse, springDamping, springMilliseconds>(); }

CardTransition cornerCardTransition(bool reduceMotion) { return {reduceMotion ? 100 : 250, cornerEaseInOut(), 0}; }

CardTransition playerCardTransition(bool reduceMotion, int browseDirection) {
    if (reduceMotion) return {150, cardEaseOut(), 0};
    // Only the sign counts: 3 gives 56, -1 gives -56.
    const int offset = browseDirection > 0 ? playerOffset : browseDirection < 0 ? -playerOffset : 0;
    return {springMilliseconds, springCurve(), offset};
}

}  // namespace perchlight
