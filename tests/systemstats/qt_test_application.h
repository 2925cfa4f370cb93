#pragma once

#include <QApplication>

// One QApplication for the whole test binary: queued calls, timers and widgets need it.
inline void ensureQtApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_systemstats";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
