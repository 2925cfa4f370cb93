#pragma once
// The session bus as it can be reached without launching one. With no
// DBUS_SESSION_BUS_ADDRESS, libdbus (Qt's D-Bus) and GLib both start a bus of
// their own through dbus-launch, and that bus, with the services it
// activates (the calendar store's registry, dconf), outlives the app.
// Main thread, before any D-Bus use; failures are answers, not errors.
#include <string>

namespace perchlight {

// The address given, else the socket in the runtime folder as a unix
// address; empty where there is no bus to reach.
std::string sessionBusWithoutLaunch();

// Where there is no session bus, makes every connection to it fail at once
// instead of launching one, for the rest of the process: besides Qt's shared
// connection, the tray and the accessibility bridge open named connections
// of their own later. The programs the app starts see the same address and
// launch no bus either; a desktop without a session bus has no services for
// them to reach.
void keepSessionBusFromLaunching();

}  // namespace perchlight
