#include "platform/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace perchlight {

std::uint32_t stableScreenNumber(const QString& name, const QString& serial) {
    // FNV-1a over "name|serial": stable across runs, unlike qHash.
    std::uint32_t hash = 2166136261u;
    const QByteArray bytes = (name + "|" + serial).toUtf8();
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

ScreenInfo screenInfo(const QScreen* screen) {
    ScreenInfo info;
    info.number = stableScreenNumber(screen->name(), screen->serialNumber());
    info.name = screen->name();
    info.frame = screen->geometry();
    info.visibleFrame = screen->availableGeometry();
    info.primary = screen == QGuiApplication::primaryScreen();
    return info;
}

std::vector<ScreenInfo> currentScreens() {
    std::vector<ScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screenInfo(screen));
    std::stable_partition(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.primary; });
    return screens;
}

}  // namespace perchlight
