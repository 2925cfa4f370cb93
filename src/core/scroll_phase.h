#pragma once

namespace perchlight {

// The phase of one scroll event as every scroll recogniser consumes it.
// Platform scroll events are mapped to it once, by whoever receives them.
enum class ScrollPhase { began, changed, ended, cancelled, none };

}  // namespace perchlight
