/*
 * Finds the screen that holds the corner window and computes the window's rectangle on it. The
 * settings-level overload returns none early or picks a screen, then hands over to the per-screen
 * one, which converts Qt rectangles to the core's type, lets CornerPlacement compute the frame and
 * rounds the result.
 */
#include "shell/corner_screen_placement.h"

#include <cmath>

#include "core/corner_placement.h"

namespace perchlight {

const ScreenInfo* screenForDisplay(const std::vector<ScreenInfo>& screens, long long displayID) {
    for (const ScreenInfo& screen : screens) {
        if (static_cast<long long>(screen.number) == displayID) return &screen;
    }
    // Covers a chosen display that is not connected. The pointer leads into the caller's vector
    // and is valid only while that stays unchanged.
    return screens.empty() ? nullptr : &screens.front();
}

QRect cornerPanelGeometry(const ScreenInfo& screen, CornerShapeStyle style, PlayerCorner corner, double inset) {
    const auto toRect = [](const QRect& rect) {
        // Width and height are taken directly, since QRect::right() is one less than x plus width.
        return Rect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
    };
    const auto toRects = [&toRect](const std::vector<QRect>& rects) {
        std::vector<Rect> converted;
        for (const QRect& rect : rects) converted.push_back(toRect(rect));
        return converted;
    };
    // All three lists have the same type, so a swapped order would still compile.
    const CornerPlacement::Panels panels{toRects(screen.bottomPanels), toRects(screen.leftPanels),
                                         toRects(screen.rightPanels)};
    const Rect frame =
        CornerPlacement::panelFrame(toRect(screen.frame), toRect(screen.visibleFrame), style, corner, inset, panels);
    const int side = static_cast<int>(CornerGeometry::panelSide(style));
    // Only the position is rounded; the side comes from the style, so a fractional position cannot
    // change the window's size.
    return {static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)), side, side};
}

std::optional<QRect> cornerPanelGeometry(const std::vector<ScreenInfo>& screens, bool showCorner, long long displayID,
                                         CornerShapeStyle style, PlayerCorner corner, double inset) {
    if (!showCorner) return std::nullopt;
    const ScreenInfo* screen = screenForDisplay(screens, displayID);
    if (screen == nullptr) return std::nullopt;
    return cornerPanelGeometry(*screen, style, corner, inset);
}

}  // namespace perchlight
