#pragma once

#include <string>

namespace perchlight {

// "M:SS" of seconds rounded up to a whole second (so 0.2 s left reads 0:01
// and only a finished phase reads 0:00); minutes are not capped at 59.
std::string minutesSecondsText(double seconds);

}  // namespace perchlight
