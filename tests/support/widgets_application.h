#pragma once

#include <QApplication>

// One QApplication for the whole test binary: widgets, fonts and pixmaps need it.
inline void ensureWidgetsApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "perchlight_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
