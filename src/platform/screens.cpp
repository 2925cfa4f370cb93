/*
 * Describes the displays Qt knows, with the desktop's panels sorted to the edges they hold.
 * `currentScreens` builds one entry per display; each takes its geometry from Qt and then has the
 * panels, given in device pixels, clipped and scaled by `onScreen`. Panels without a strut are
 * added last, to the same lists, and need the entry's frame to be set by then.
 */
#include "platform/screens.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

#include "platform/device_pixel_point.h"

namespace perchlight {

std::uint32_t stableScreenNumber(const QString& name, const QString& serial) {
    // FNV-1a over "name|serial": stable across runs, unlike qHash.
    std::uint32_t hash = 2166136261u;
    // The separator keeps "a" with "bc" apart from "ab" with "c".
    const QByteArray bytes = (name + "|" + serial).toUtf8();
    for (const char c : bytes) {
        // Through an unsigned byte, because a signed char would extend its sign into the upper
        // bits and change the number for non-ASCII names.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

std::vector<QRect> onScreen(const std::vector<QRect>& deviceRects, QRect frame, double devicePixelRatio) {
    std::vector<QRect> rects;
    // Written as a negation so that NaN is refused along with zero and negative ratios.
    if (!(devicePixelRatio > 0)) return rects;
    const ScaledScreen screen{frame, devicePixelRatio};
    const QRect device = devicePixelRectOf(screen);
    for (const QRect& rect : deviceRects) {
        // Clipped while still in device pixels, since this screen's scale holds only within it.
        const QRect part = rect.intersected(device);
        if (part.isEmpty()) continue;
        const QPointF topLeft = logicalPointOnScreen(part.topLeft(), screen);
        // Width and height are added by hand: QRect's own `bottomRight` lies one pixel short of
        // the far edge.
        const QPointF bottomRight = logicalPointOnScreen(part.topLeft() + QPoint(part.width(), part.height()), screen);
        // Near edges round down and far edges up. At ratio 1.5 on a screen at 0, device pixels 100
        // to 151 map to 66.7 and 100.7, so the rectangle runs from 66 to 101.
        const int left = static_cast<int>(std::floor(topLeft.x()));
        const int top = static_cast<int>(std::floor(topLeft.y()));
        const int right = static_cast<int>(std::ceil(bottomRight.x()));
        const int bottom = static_cast<int>(std::ceil(bottomRight.y()));
        // Rounding outwards can pass the frame's edge, so the result is clipped again.
        rects.push_back(QRect(left, top, right - left, bottom - top).intersected(frame));
    }
    return rects;
}

void addStrutlessPanels(ScreenInfo& screen, const std::vector<StrutlessPanel>& strutless, double devicePixelRatio) {
    const auto toRect = [](const QRect& rect) {
        return Rect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
    };
    for (const StrutlessPanel& panel : strutless) {
        // Gives one part, or none for a panel that does not touch this screen.
        for (const QRect& part : onScreen({panel.rect}, screen.frame, devicePixelRatio)) {
            // No edge found is treated as the top, which is dropped below.
            switch (panelEdge(toRect(part), toRect(screen.frame), panel.edge).value_or(ScreenEdge::top)) {
            case ScreenEdge::bottom: screen.bottomPanels.push_back(part); break;
            case ScreenEdge::left: screen.leftPanels.push_back(part); break;
            case ScreenEdge::right: screen.rightPanels.push_back(part); break;
            case ScreenEdge::top: break;  // far from the corner, or along no edge
            }
        }
    }
}

ScreenInfo screenInfo(const QScreen* screen, const std::vector<QRect>& bottomPanels,
                      const std::vector<StrutlessPanel>& strutless) {
    ScreenInfo info;
    info.number = stableScreenNumber(screen->name(), screen->serialNumber());
    info.name = screen->name();
    info.frame = screen->geometry();
    info.visibleFrame = screen->availableGeometry();
    info.primary = screen == QGuiApplication::primaryScreen();
    info.bottomPanels = onScreen(bottomPanels, info.frame, screen->devicePixelRatio());
    addStrutlessPanels(info, strutless, screen->devicePixelRatio());
    return info;
}

std::vector<ScreenInfo> currentScreens(const std::vector<QRect>& bottomPanels,
                                       const std::vector<StrutlessPanel>& strutless) {
    std::vector<ScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screenInfo(screen, bottomPanels, strutless));
    // Stable, so the other displays keep Qt's order behind the primary one.
    std::stable_partition(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.primary; });
    return screens;
}

}  // namespace perchlight
