/*
 * Finds a session bus from the environment or the runtime folder and, where neither gives one,
 * sets an address that makes connecting fail.
 */
#include "platform/session_bus_address.h"

#include <cstdlib>

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusError>

#include "platform/platform_log.h"

namespace perchlight {

std::string sessionBusWithoutLaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as unset.
    if (address && *address) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    // Only the socket's presence is checked; whether a bus answers on it shows when connecting.
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    return "unix:path=" + socket;
}

void keepSessionBusFromLaunching() {
    if (!sessionBusWithoutLaunch().empty()) return;
    // An address of no known kind: libdbus and GLib refuse it without launching.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Connects only after the address is set, so this attempt cannot launch a bus, and its error
    // supplies the reason for the log.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    qCWarning(platformLog()) << "No session bus (DBUS_SESSION_BUS_ADDRESS is unset and there is no bus socket in"
                             << "XDG_RUNTIME_DIR): tray, notifications, the desktop calendars and a second start's"
                             << "reopen are unavailable;" << bus.lastError().message();
}

}  // namespace perchlight
