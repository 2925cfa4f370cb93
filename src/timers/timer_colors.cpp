/*
 * Supplies two timer reds, each built on first use and then returned by value.
 */
#include "timers/timer_colors.h"

namespace perchlight {

QColor pomodoroTint() {
    static const QColor tint = QColor::fromRgbF(0.84F, 0.18F, 0.23F);
    return tint;
}

QColor timerSystemRed() {
    static const QColor red = QColor::fromRgbF(1.0F, 0.23F, 0.19F);
    return red;
}

}  // namespace perchlight
