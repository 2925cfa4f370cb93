#pragma once

#include <optional>

#include "core/geometry.h"

namespace perchlight {

// Which edge of a screen a panel window lies along when it keeps no strut:
// a panel that hides itself until the pointer reaches the edge, or one that
// windows may cover. Such a panel takes its area only while it shows, so the
// screen's available area says nothing of it; its window's rectangle does.
//
// `panel` is the window's part on the screen (Qt's top-left coordinates,
// already clipped to `screen`). The edge the desktop names for it (KWin's
// edge that shows it) wins; otherwise a strip along one edge, within a few
// pixels of it, lies along that edge: a wide one along the top or bottom, a
// tall one along the left or right. A window that touches neither or both of
// the edges it runs between (one that fills the screen) lies along none.
enum class ScreenEdge { top, right, bottom, left };

std::optional<ScreenEdge> panelEdge(Rect panel, Rect screen, std::optional<ScreenEdge> declared = std::nullopt);

}  // namespace perchlight
