#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace perchlight {

// What to do about QT_QPA_PLATFORM before the application object connects.
// Qt aborts (with advice to reinstall) when no platform of the list can be
// loaded; a list naming Wayland on a machine without Qt's Wayland plugin is
// the common case. Main thread, before QApplication; no failures of its own.
struct DisplayPlatformChoice {
    // The list to give Qt instead of the user's; none: the value stands.
    std::optional<std::string> platform;
    // The one line to print (and leave with status 1) when nothing can load.
    std::optional<std::string> failure;
};

// Drops the Wayland entries of QT_QPA_PLATFORM when Qt's Wayland plugin is
// missing; when that leaves nothing, X11 where DISPLAY is set, else the one
// line. Entries may carry options ("xcb:dpi=96").
DisplayPlatformChoice choosePlatformWithPlugins(const std::function<const char*(const char*)>& variable,
                                                const std::function<bool()>& waylandPluginInstalled);

// Whether a Qt Wayland platform plugin lies in one of the folders Qt loads
// platform plugins from (its own plugin folder, QT_PLUGIN_PATH,
// QT_QPA_PLATFORM_PLUGIN_PATH).
bool qtWaylandPluginInstalled();

// The one line that replaces Qt's fatal message when its platform fails to
// connect after the display check passed (an X server that reset in
// between); none for any other fatal message. `lastWarning` is Qt's last
// platform warning before it, which names the display.
std::optional<std::string> displayFailureLine(std::string_view fatalMessage, std::string_view lastWarning);

// Turns Qt's fatal "no platform plugin could be initialized" into that line
// and exit status 1, until the returned guard's release (the application
// object exists by then). Other messages go on to the handler before.
class DisplayFailureHandler {
public:
    DisplayFailureHandler();
    ~DisplayFailureHandler();
    DisplayFailureHandler(const DisplayFailureHandler&) = delete;
    DisplayFailureHandler& operator=(const DisplayFailureHandler&) = delete;
    void release();

private:
    bool installed_ = false;
};

}  // namespace perchlight
