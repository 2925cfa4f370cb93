/*
 * Names the screen edge a panel window lies along. An empty or non-finite panel has none, even
 * with a declared edge; otherwise the declared edge wins, and failing that the panel's shape picks
 * which two opposite edges to test.
 */
#include "core/panel_edge.h"

#include <cmath>

namespace perchlight {

namespace {
// A panel may float a little off its edge (a margin, a floating style).
constexpr double panelEdgeReach = 16;
}  // namespace

std::optional<ScreenEdge> panelEdge(Rect panel, Rect screen, std::optional<ScreenEdge> declared) {
    const bool finite =
        std::isfinite(panel.x) && std::isfinite(panel.y) && std::isfinite(panel.width) && std::isfinite(panel.height);
    if (!finite || !(panel.width > 0) || !(panel.height > 0)) return std::nullopt;
    if (declared) return declared;
    const bool top = panel.minY() <= screen.minY() + panelEdgeReach;
    const bool bottom = panel.maxY() >= screen.maxY() - panelEdgeReach;
    const bool left = panel.minX() <= screen.minX() + panelEdgeReach;
    const bool right = panel.maxX() >= screen.maxX() - panelEdgeReach;
    if (panel.width >= panel.height) {
        // Equal flags mean both edges or neither are in reach. On a screen from y 0 to 1080, a
        // wide panel from 1030 to 1070 is at the bottom, as 1070 >= 1064.
        if (top == bottom) return std::nullopt;
        return bottom ? ScreenEdge::bottom : ScreenEdge::top;
    }
    if (left == right) return std::nullopt;
    return right ? ScreenEdge::right : ScreenEdge::left;
}

}  // namespace perchlight
