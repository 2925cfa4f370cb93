#include "platform/display_reachability.h"

#include <cstring>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>
namespace perchlight {

namespace {

bool x11Answers(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool waylandAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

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
