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
};

// A stable non-zero number from the connector name and serial, so a chosen
// display stays chosen across restarts and re-plugging.
std::uint32_t stableScreenNumber(const QString& name, const QString& serial);

ScreenInfo screenInfo(const QScreen* screen);
std::vector<ScreenInfo> currentScreens();  // primary first

}  // namespace perchlight
