/*
 * Converts a point in display-server pixels to Qt's logical coordinates. One overload collects the
 * system's screens; the other finds the screen whose pixel rectangle holds the point and scales
 * the distance from its corner. Order matters, as the first match wins and the first screen also
 * serves points that lie on none.
 */
#include "platform/device_pixel_point.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace perchlight {

namespace {

double usableRatio(const ScaledScreen& screen) { return screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0; }

QPoint logicalOnScreen(QPoint devicePoint, const ScaledScreen& screen) {
    const QPointF logical = logicalPointOnScreen(devicePoint, screen);
    // Floor keeps the result on the screen: at ratio 2, pixel 3839 of 3840 gives 1919.5, and
    // rounding up to 1920 would leave a 1920-wide screen.
    return QPoint(static_cast<int>(std::floor(logical.x())), static_cast<int>(std::floor(logical.y())));
}

}  // namespace

QRect devicePixelRectOf(const ScaledScreen& screen) {
    const double ratio = usableRatio(screen);
    return QRect(screen.geometry.topLeft(), QSize(static_cast<int>(std::lround(screen.geometry.width() * ratio)),
                                                  static_cast<int>(std::lround(screen.geometry.height() * ratio))));
}

QPointF logicalPointOnScreen(QPoint devicePoint, const ScaledScreen& screen) {
    const QPointF origin = screen.geometry.topLeft();
    // With origin (1920, 0) and ratio 2, pixel (2120, 100) becomes (2020, 50).
    return origin + (QPointF(devicePoint) - origin) / usableRatio(screen);
}

QPoint logicalPointOfDevicePixel(QPoint devicePoint, const std::vector<ScaledScreen>& screens) {
    if (screens.empty()) return devicePoint;
    for (const ScaledScreen& screen : screens) {
        if (devicePixelRectOf(screen).contains(devicePoint)) return logicalOnScreen(devicePoint, screen);
    }
    return logicalOnScreen(devicePoint, screens.front());
}

QPoint logicalPointOfDevicePixel(QPoint devicePoint) {
    std::vector<ScaledScreen> screens;
    // Without a GUI application the list stays empty and the point comes back unchanged.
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
