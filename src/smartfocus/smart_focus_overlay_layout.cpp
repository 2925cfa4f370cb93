/*
 * Computes the countdown bar's rectangles and the overlay's texts, opacity and redraw interval
 * from plain values, keeping no state between calls.
 */
#include "smartfocus/smart_focus_overlay_layout.h"

#include <algorithm>

namespace perchlight {

SmartFocusBar smartFocusBar(Size size, double remaining, double duration, PlayerCorner corner) {
    // A width of 200 leaves a track of 176 from x 12 to 188; an overlay narrower than both margins
    // gets an empty track.
    const double track = std::max(0.0, size.width - 2 * SmartFocusBar::margin);
    // The test for a positive duration avoids dividing by zero and gives an empty fill.
    const double fraction = duration > 0 ? std::clamp(remaining / duration, 0.0, 1.0) : 0.0;
    const double fill = track * fraction;
    SmartFocusBar bar;
    const double top = size.height - SmartFocusBar::centreAboveBottom - SmartFocusBar::thickness / 2;
    bar.track = {size.width / 2 - track / 2, top, track, SmartFocusBar::thickness};
    // In a right corner the fill keeps its right end fixed: with 2 of 5 s left on that track it is
    // 70.4 wide and starts at 117.6.
    const double fillLeft = corner == PlayerCorner::right ? bar.track.maxX() - fill : bar.track.minX();
    bar.fill = {fillLeft, top, fill, SmartFocusBar::thickness};
    return bar;
}

SmartFocusBar smartFocusBar(Size size, const SmartFocusPresentation& presentation, double now, PlayerCorner corner) {
    // A paused presentation reports its saved time whatever the value of now, so the bar stands
    // still.
    return smartFocusBar(size, presentation.remaining(now), duration(presentation.event.kind()), corner);
}

std::string smartFocusOverlayLabel(const SmartFocusPresentation& presentation) {
    return "Temporary " + std::string(cornerAppName(presentation.event.target().app)) + " preview";
}

std::string smartFocusOverlayValue(const SmartFocusPresentation& presentation) {
    if (presentation.isPaused()) return "Paused";
    const std::string returnTo =
        presentation.returnApp ? std::string(cornerAppName(*presentation.returnApp)) : std::string("your app");
    return "Returns to " + returnTo + ". Hover or interact to stay.";
}

double smartFocusOverlayOpacity(bool reduceTransparency) { return reduceTransparency ? 1.0 : 0.72; }

// Rounded up, so the bar never redraws more than 30 times a second.
int smartFocusOverlayInterval(bool reduceMotion) { return reduceMotion ? 1000 : (1000 + 29) / 30; }

}  // namespace perchlight
