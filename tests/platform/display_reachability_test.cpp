#include <map>

#include <gtest/gtest.h>

#include "platform/display_reachability.h"

using namespace perchlight;

// Which server is asked follows Qt's own choice of platform; a server that
// does not answer gives one line instead of Qt's abort.
TEST(DisplayReachabilityTest, AsksTheServerQtWouldUseAndNamesTheOneThatFailed) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"X answers", {{"DISPLAY", ":0"}}, std::nullopt},
        {"X silent", {{"DISPLAY", ":987"}}, "Perchlight can\u2019t open its display: no X server answers on :987."},
        {"Wayland answers", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, std::nullopt},
        {"Wayland silent", {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/user/1"}},
         "Perchlight can\u2019t open its display: no Wayland compositor answers on wayland-9."},
        {"xcb asked for, no DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, "Perchlight can\u2019t open its display: DISPLAY is not set."},
        {"either of two", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, std::nullopt},
        {"another platform", {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
        {"options after the name", {{"QT_QPA_PLATFORM", "xcb:dpi=96"}, {"DISPLAY", ":987"}},
         "Perchlight can\u2019t open its display: no X server answers on :987."},
    };
    DisplayProbe probe;
    probe.x11 = [](const std::string& display) { return display == ":0"; };
    probe.wayland = [](const std::string& path) { return path == "/run/user/1/wayland-1"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto variable = [&](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(unreachableDisplay(variable, probe), c.line);
    }
}

TEST(DisplayReachabilityTest, TheSystemProbesSayNoWhereNothingListens) {
    const DisplayProbe probe = DisplayProbe::system();
    EXPECT_FALSE(probe.x11(":987"));
    EXPECT_FALSE(probe.wayland("/nonexistent/wayland-0"));
}
