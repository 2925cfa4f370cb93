#pragma once

#include <functional>
#include <optional>
#include <string>

namespace perchlight {

// The one line to print when there is no graphical session to show the app
// in (no DISPLAY or WAYLAND_DISPLAY, e.g. over SSH), read from environment
// variables; none when there is one or Qt is told which platform to use.
std::optional<std::string> missingGraphicalSession(const std::function<const char*(const char*)>& variable);

// Everything main() does: the headless modes first, then the app's event loop.
int runPerchlight(int argc, char** argv);

}  // namespace perchlight
