#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// One core application for a test program without widgets, whoever asks first.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "perchlight-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds or the time is up; says whether it holds.
template <typename Predicate>
bool spinUntil(Predicate done, int milliseconds = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
