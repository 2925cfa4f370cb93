#pragma once

#include <array>
#include <string>

#include <QIcon>
#include <QImage>
#include <QRectF>

namespace perchlight {

// The app's mark: four rounded squares in a two-by-two grid. The tray shows
// it bare; the app's icon (windows, launchers, notifications) shows it light
// on a dark rounded tile. Everything is drawn from `appMarkCells`, so the
// installed icons, the window icon and the tray agree. Main thread (QIcon);
// the image and text functions are plain and run anywhere.

struct AppMarkCells {
    std::array<QRectF, 4> cells;
    double radius = 0;
};
// The grid filling `area`.
AppMarkCells appMarkCells(QRectF area);

// The tray's image: light squares with a dark rim, readable on light and
// dark bars, at the sizes trays ask for.
QIcon trayMarkIcon();

// The app icon drawn at `size` × `size` pixels, and as SVG text (scalable).
QImage appIconImage(int size);
std::string appIconSvg();
// The app icon at the usual sizes, for windows.
QIcon appIcon();

}  // namespace perchlight
