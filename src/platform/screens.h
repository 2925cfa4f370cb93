#pragma once

#include <cstdint>
#include <vector>

#include <QRect>
#include <QString>

class QScreen;

namespace perchlight {

// A display as the corner placement sees it, in Qt's top-left coordinates.
struct ScreenInfo {
    std::uint32_t number = 0;  // stable, never 0 (0 means "the main display")
    QString name;
    QRect frame;
    QRect visibleFrame;  // without panels and docks
    bool primary = false;
    // Panels that hold the bottom edge, clipped to the screen; empty where
    // the desktop does not say (Wayland, no panel).
    std::vector<QRect> bottomPanels;
};

// A stable non-zero number from the connector name and serial, so a chosen
// display stays chosen across restarts and re-plugging.
std::uint32_t stableScreenNumber(const QString& name, const QString& serial);

// The desktop's bottom panels in the root window's device pixels (see
// DesktopPanels) are mapped onto each screen they touch.
ScreenInfo screenInfo(const QScreen* screen, const std::vector<QRect>& bottomPanels = {});
std::vector<ScreenInfo> currentScreens(const std::vector<QRect>& bottomPanels = {});  // primary first

// The parts of device-pixel rectangles on a screen, in Qt's coordinates: Qt
// keeps a screen's top-left corner in device pixels and scales what lies
// within it by the screen's device pixel ratio. Rounded outwards.
std::vector<QRect> onScreen(const std::vector<QRect>& deviceRects, QRect frame, double devicePixelRatio);

}  // namespace perchlight
