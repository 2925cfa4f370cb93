#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"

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

}  // namespace perchlight
