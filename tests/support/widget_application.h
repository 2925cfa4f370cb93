#pragma once

#include <QApplication>

// One widget application for a test program with views, whoever asks first
// (offscreen unless the caller chose a platform).
inline void ensureWidgetApplication() {
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "perchlight-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
