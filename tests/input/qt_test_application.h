#pragma once

#include <QApplication>

// One QApplication for the whole test binary: widgets and queued calls need it.
inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "test_input";
    static char* argv[] = {name, nullptr};
    static QApplication* application =
        QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *application;
}
