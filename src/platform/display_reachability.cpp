#include "platform/display_reachability.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>
namespace perchlight {

namespace {

// Whether something listens on a local socket; `abstractName` is looked up
// in the abstract namespace (a leading NUL), as X servers on Linux offer.
bool socketListens(const std::string& path, bool abstractName) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstractName ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.c_str(), path.size() + 1);
    // An abstract name is as long as its bytes, with no terminating NUL.
    const auto length =
        static_cast<socklen_t>(abstractName ? offsetof(sockaddr_un, sun_path) + 1 + path.size() : sizeof address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

bool x11Answers(const std::string& display) {
    // A local display is answered by its socket: a whole connection (the
    // server's setup, some ten kilobytes) cost a few milliseconds of every
    // start. A server that then refuses Qt is still said in one line (the
    // handler of Qt's failure).
    if (const auto number = localX11DisplayNumber(display)) {
        const std::string path = "/tmp/.X11-unix/X" + *number;
        if (socketListens(path, true) || socketListens(path, false)) return true;
    }
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool waylandAnswers(const std::string& path) { return socketListens(path, false); }

std::vector<std::string> platformsOf(std::string_view list) {
    std::vector<std::string> platforms;
    while (!list.empty()) {
        const auto cut = list.find(';');
        std::string_view entry = list.substr(0, cut);
        if (const auto colon = entry.find(':'); colon != std::string_view::npos)
            entry = entry.substr(0, colon);  // options
        if (!entry.empty()) platforms.emplace_back(entry);
        list = cut == std::string_view::npos ? std::string_view{} : list.substr(cut + 1);
    }
    return platforms;
}

}  // namespace

std::optional<std::string> localX11DisplayNumber(std::string_view display) {
    if (display.starts_with("unix:")) display.remove_prefix(4);
    if (!display.starts_with(':')) return std::nullopt;
    display.remove_prefix(1);
    const std::string_view number = display.substr(0, display.find('.'));
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::string(number);
}

DisplayProbe DisplayProbe::system() { return DisplayProbe{x11Answers, waylandAnswers}; }

std::optional<std::string> unreachableDisplay(const std::function<const char*(const char*)>& variable,
                                              const DisplayProbe& probe) {
    const auto value = [&](const char* name) {
        const char* text = variable(name);
        return std::string(text ? text : "");
    };
    const std::string x11 = value("DISPLAY");
    const std::string wayland = value("WAYLAND_DISPLAY");
    std::vector<std::string> platforms = platformsOf(value("QT_QPA_PLATFORM"));
    if (platforms.empty()) platforms = {wayland.empty() ? "xcb" : "wayland"};

    std::string tried;
    for (const std::string& platform : platforms) {
        if (platform == "xcb") {
            if (!x11.empty() && probe.x11(x11)) return std::nullopt;
            tried = x11.empty() ? "DISPLAY is not set" : "no X server answers on " + x11;
        } else if (platform.starts_with("wayland")) {
            const std::string name = wayland.empty() ? "wayland-0" : wayland;
            const std::string path = name.starts_with('/') ? name : value("XDG_RUNTIME_DIR") + "/" + name;
            if (probe.wayland(path)) return std::nullopt;
            tried = "no Wayland compositor answers on " + name;
        } else {
            return std::nullopt;  // offscreen, a VNC server and the like: Qt's own business
        }
    }
    return "Perchlight can\u2019t open its display: " + tried + ".";
}

}  // namespace perchlight
