#pragma once

#include <functional>

#include "core/date.h"

namespace perchlight {

// Injected clocks: services never read the time themselves.
using WallClock = std::function<Date()>;
// Seconds on a monotonic clock that, like a sleeping laptop's uptime, does not
// advance during suspend.
using UptimeClock = std::function<double()>;

WallClock systemWallClock();
UptimeClock systemUptimeClock();

}  // namespace perchlight
