/*
 * Both getters go through one lookup of Qt's native X11 interface, made afresh on each call, and
 * pass its null on. What they return belongs to Qt, so callers must not close it.
 */
#include "platform/x11_application_connection.h"

#include <QGuiApplication>

namespace perchlight {

namespace {
QNativeInterface::QX11Application* x11Application() {
    // qGuiApp would take a plain QCoreApplication for a QGuiApplication.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}
}  // namespace

_XDisplay* applicationX11Display() {
    auto* x11 = x11Application();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* applicationX11Connection() {
    auto* x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace perchlight
