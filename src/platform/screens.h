#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QRect>
#include <QString>

#include "core/panel_edge.h"

class QScreen;

namespace perchlight {

// A panel window that keeps no strut (one that hides itself, or that windows
// may cover), in the root window's device pixels: the area it takes when
// shown, and the edge the desktop names for it, if it names one.
struct StrutlessPanel {
    QRect rect;
    std::optional<ScreenEdge> edge;
    friend bool operator==(const StrutlessPanel&, const StrutlessPanel&) = default;
};

// A display as the corner placement sees it, in Qt's top-left coordinates.
struct ScreenInfo {
    std::uint32_t number = 0;  // stable, never 0 (0 means "the main display")
    QString name;
    QRect frame;
    QRect visibleFrame;  // without panels and docks
    bool primary = false;
    // Panels that hold the bottom edge, with a strut or without one, clipped
    // to the screen; empty where the desktop does not say (Wayland, no panel).
    std::vector<QRect> bottomPanels;
    // Panels along the left and right edges that keep no strut (those that
    // keep one are out of `visibleFrame` already), clipped to the screen.
    std::vector<QRect> leftPanels;
    std::vector<QRect> rightPanels;
};

// A stable non-zero number from the connector name and serial, so a chosen
// display stays chosen across restarts and re-plugging.
std::uint32_t stableScreenNumber(const QString& name, const QString& serial);

// The desktop's bottom panels and its panels without a strut, in the root
// window's device pixels (see DesktopPanels), are mapped onto each screen
// they touch; a panel without a strut counts along the edge it lies along
// there (`panelEdge`), and along none but the bottom and the sides.
ScreenInfo screenInfo(const QScreen* screen, const std::vector<QRect>& bottomPanels = {},
                      const std::vector<StrutlessPanel>& strutless = {});
std::vector<ScreenInfo> currentScreens(const std::vector<QRect>& bottomPanels = {},
                                       const std::vector<StrutlessPanel>& strutless = {});  // primary first
// The same for one screen's frame and device pixel ratio.
void addStrutlessPanels(ScreenInfo& screen, const std::vector<StrutlessPanel>& strutless, double devicePixelRatio);

// The parts of device-pixel rectangles on a screen, in Qt's coordinates: Qt
// keeps a screen's top-left corner in device pixels and scales what lies
// within it by the screen's device pixel ratio. Rounded outwards.
std::vector<QRect> onScreen(const std::vector<QRect>& deviceRects, QRect frame, double devicePixelRatio);

}  // namespace perchlight
