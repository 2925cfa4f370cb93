#pragma once

#include <cmath>
#include <optional>

namespace perchlight {

// The phase of one scroll event as every scroll recogniser consumes it.
// Platform scroll events are mapped to it once, by whoever receives them.
enum class ScrollPhase { began, changed, ended, cancelled, none };

enum class ScrollAxis { horizontal, vertical };

// A gesture keeps the axis it locked first. Until then an axis locks once its
// movement reaches `distance` and beats the other by `dominance`.
inline std::optional<ScrollAxis> lockScrollAxis(std::optional<ScrollAxis> current, double x, double y, double distance,
                                                double dominance) {
    if (current) return current;
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    if (ax >= distance && ax > dominance * ay) return ScrollAxis::horizontal;
    if (ay >= distance && ay > dominance * ax) return ScrollAxis::vertical;
    return std::nullopt;
}

}  // namespace perchlight
