#pragma once

#include <string>

#include "core/corner_geometry.h"
#include "core/geometry.h"
#include "smartfocus/smart_focus_event.h"

namespace perchlight {

// The countdown bar drawn over a previewed card: a thin track near the
// bottom edge of the corner square and, over it, a fill that empties as the
// preview's time runs out, shrinking towards the screen's outer edge.
struct SmartFocusBar {
    static constexpr double margin = 12;
    static constexpr double thickness = 3;
    static constexpr double centreAboveBottom = 5.5;
    static constexpr double trackOpacity = 0.12;

    Rect track;
    Rect fill;
    friend bool operator==(const SmartFocusBar&, const SmartFocusBar&) = default;
};

// The bar in an overlay of `size` for `remaining` of `duration` seconds.
SmartFocusBar smartFocusBar(Size size, double remaining, double duration, PlayerCorner corner);
// The bar of a presentation at uptime `now`.
SmartFocusBar smartFocusBar(Size size, const SmartFocusPresentation& presentation, double now, PlayerCorner corner);

// What assistive technologies read: "Temporary Timer preview", and
// "Returns to Media. Hover or interact to stay." or "Paused".
std::string smartFocusOverlayLabel(const SmartFocusPresentation& presentation);
std::string smartFocusOverlayValue(const SmartFocusPresentation& presentation);

// The whole overlay's opacity.
double smartFocusOverlayOpacity(bool reduceTransparency);
// Milliseconds between redraws while the bar runs: 30 a second, or one a
// second when motion is reduced.
int smartFocusOverlayInterval(bool reduceMotion);

}  // namespace perchlight
