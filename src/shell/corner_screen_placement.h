#pragma once

#include <optional>
#include <vector>

#include <QRect>

#include "core/corner_geometry.h"
#include "platform/screens.h"

namespace perchlight {

// The screen that holds the corner: the one whose number is the chosen
// display, else the first (primary) screen; none when there is no screen.
const ScreenInfo* screenForDisplay(const std::vector<ScreenInfo>& screens, long long displayID);

// The corner window's frame in Qt's screen coordinates on that screen, the
// square plus its margin on every side, above a bottom panel beneath it and
// beside a side panel without a strut.
// Edges are rounded to whole pixels.
QRect cornerPanelGeometry(const ScreenInfo& screen, CornerShapeStyle style, PlayerCorner corner, double inset);

// Where the corner window goes for the current settings and screens; none
// when the corner is turned off or no screen exists.
std::optional<QRect> cornerPanelGeometry(const std::vector<ScreenInfo>& screens, bool showCorner, long long displayID,
                                         CornerShapeStyle style, PlayerCorner corner, double inset);

}  // namespace perchlight
