#include "core/clock.h"

#include <chrono>

namespace perchlight {

WallClock systemWallClock() {
    return [] { return Date::now(); };
}

UptimeClock systemUptimeClock() {
    // steady_clock is CLOCK_MONOTONIC on Linux, which stops during suspend.
    return [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

}  // namespace perchlight
