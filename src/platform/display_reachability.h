#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// Whether a display server answers, asked before the application object
// connects: Qt ends a failed connection with an abort and a core dump.
struct DisplayProbe {
    // DISPLAY's value: whether the X server accepts a connection.
    std::function<bool(const std::string&)> x11;
    // The Wayland socket's path: whether a compositor listens on it.
    std::function<bool(const std::string&)> wayland;

    static DisplayProbe system();
};

// The display number of a DISPLAY on this machine (":1", ":1.0",
// "unix:1"), whose server listens on a local socket; none for any other form.
std::optional<std::string> localX11DisplayNumber(std::string_view display);

// The one line to print when the display the app would connect to (by
// QT_QPA_PLATFORM, else WAYLAND_DISPLAY, else DISPLAY) does not answer; none
// when it does, or when Qt is told to use another kind of platform.
std::optional<std::string> unreachableDisplay(const std::function<const char*(const char*)>& variable,
                                              const DisplayProbe& probe);

}  // namespace perchlight
