#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/clock.h"

// One application object for the whole test program (QTimer and queued calls
// need it; the cards need a QApplication).
inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_timers";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Runs queued calls until none are left.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Spins the event loop for real time (for the half-second tickers).
inline void spinFor(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A wall clock the test moves by hand.
struct ManualWallClock {
    perchlight::Date current{1000};
    perchlight::WallClock function() {
        return [this] { return current; };
    }
    void advance(double seconds) { current = current.adding(seconds); }
};
