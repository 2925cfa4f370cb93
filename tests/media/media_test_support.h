#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include "core/clock.h"
#include "core/date.h"
#include "manual_scheduler.h"

namespace media_test {

// One application object for the whole test program (offscreen, so that
// images and fonts work without a display).
inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_media";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Keeps the event loop going for a while (to show that nothing happens).
inline void spin(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

using perchlight::testing::ManualClock;
using perchlight::testing::ManualScheduler;

inline QByteArray encodedImage(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage filledImage(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace media_test
