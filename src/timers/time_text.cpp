/*
 * Formats seconds as countdown text: 61.2 rounds up to 62 and gives 1:02, while negative or
 * non-finite input gives 0:00.
 */
#include "timers/time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace perchlight {

std::string minutesSecondsText(double seconds) {
    const double rounded = std::isfinite(seconds) ? std::ceil(std::max(seconds, 0.0)) : 0;
    const auto whole = static_cast<long long>(rounded);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace perchlight
