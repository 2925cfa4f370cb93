#include "platform/device_pixel_point.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace perchlight {

namespace {

// The screen's rectangle in the display server's pixels: the same top-left
// corner, its size times the ratio.
QRect devicePixelRectOf(const ScaledScreen& screen) {
    const double ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
    return QRect(screen.geometry.topLeft(), QSize(static_cast<int>(std::lround(screen.geometry.width() * ratio)),
                                                  static_cast<int>(std::lround(screen.geometry.height() * ratio))));
}

QPoint logicalOnScreen(QPoint devicePoint, const ScaledScreen& screen) {
    const double ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
    const QPoint origin = screen.geometry.topLeft();
    const QPoint offset = devicePoint - origin;
    return origin +
           QPoint(static_cast<int>(std::floor(offset.x() / ratio)), static_cast<int>(std::floor(offset.y() / ratio)));
}

}  // namespace

QPoint logicalPointOfDevicePixel(QPoint devicePoint, const std::vector<ScaledScreen>& screens) {
    if (screens.empty()) return devicePoint;
    for (const ScaledScreen& screen : screens) {
        if (devicePixelRectOf(screen).contains(devicePoint)) return logicalOnScreen(devicePoint, screen);
    }
    return logicalOnScreen(devicePoint, screens.front());
}

QPoint logicalPointOfDevicePixel(QPoint devicePoint) {
    std::vector<ScaledScreen> screens;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) screens.push_back({primary->geometry(), primary->devicePixelRatio()});
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary) screens.push_back({screen->geometry(), screen->devicePixelRatio()});
        }
    }
    return logicalPointOfDevicePixel(devicePoint, screens);
}

}  // namespace perchlight
