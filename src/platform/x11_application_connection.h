#pragma once

// The app's own connection to the X server, as Qt opened it, for the few
// requests Qt has no call for. None off X11, and none in a process without a
// QGuiApplication (a tool, a test with a plain QCoreApplication). Main thread.

struct _XDisplay;
struct xcb_connection_t;

namespace perchlight {

_XDisplay* applicationX11Display();
xcb_connection_t* applicationX11Connection();

}  // namespace perchlight
