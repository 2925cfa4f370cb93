#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "core/panel_edge.h"

namespace perchlight {

// The stretch of the desktop's bottom edge that a panel keeps for itself, as
// it says in its window's strut. Values come from another program and are
// bounded here: a strut never reaches outside the desktop.
//
// `partial` is the window's _NET_WM_STRUT_PARTIAL (12 cardinals: the left,
// right, top and bottom widths, then the first and last pixel of each edge's
// stretch; the bottom's are the last two), `whole` its older _NET_WM_STRUT
// (the four widths, each edge taken in full), read only without the partial
// one. The desktop is the root window: the bottom width counts up from its
// bottom edge, whichever monitor the panel is on. The result is in the root
// window's device pixels; none when the window keeps no bottom stretch.
std::optional<Rect> bottomStrut(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole,
                                Size desktop);

// Whether the window keeps no stretch of any edge: neither strut is set, or
// every width it names is 0 (a panel that hides itself keeps its strut at 0).
// Each strut is read as `bottomStrut` reads it.
bool keepsNoStrut(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole);

// The edge KWin shows the window at when the pointer reaches it, from its
// _KDE_NET_WM_SCREEN_EDGE_SHOW (one cardinal: the edge in the low byte, 0 to
// 3 for top, right, bottom, left, and how it shows above); none when the
// property is missing or names no edge.
std::optional<ScreenEdge> edgeThatShowsWindow(const std::vector<std::uint32_t>& edgeShow);

}  // namespace perchlight
