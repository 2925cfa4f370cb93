/*
 * Covers what happens around opening a display: choosing a platform whose plugin is there, asking
 * the server behind it, and putting a failure into one line. Variables come in through a lookup
 * function and servers through probe callbacks, so the table tests run on maps and lambdas alone.
 * The system probes are tried on real sockets, one of them opened by the test itself. The last
 * test changes the process environment and checks that leaving the scope puts it back.
 */
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/connection_environment.h"
#include "platform/display_platform_choice.h"
#include "platform/display_reachability.h"

#include <QByteArray>
#include <QtGlobal>

using namespace perchlight;

// Which server is asked follows Qt's own choice of platform; a server that
// does not answer gives one line instead of Qt's abort.
TEST(DisplayReachabilityTest, AsksTheServerQtWouldUseAndNamesTheOneThatFailed) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        std::optional<std::string> line;
    };
    // A nullopt line means the start may go on, either because a server answered or because the
    // platform is not one that gets asked, such as offscreen. In "either of two" no Wayland
    // display is named, yet the answering X server is enough. Options after a colon are cut off
    // before the platform is compared, so "xcb:dpi=96" is treated as xcb.
    const Case cases[] = {
        {"X answers", {{"DISPLAY", ":0"}}, std::nullopt},
        {"X silent", {{"DISPLAY", ":987"}}, "Perchlight can\u2019t open its display: no X server answers on :987."},
        {"Wayland answers", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, std::nullopt},
        {"Wayland silent",
         {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/user/1"}},
         "Perchlight can\u2019t open its display: no Wayland compositor answers on wayland-9."},
        {"xcb asked for, no DISPLAY",
         {{"QT_QPA_PLATFORM", "xcb"}},
         "Perchlight can\u2019t open its display: DISPLAY is not set."},
        {"either of two", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, std::nullopt},
        {"another platform", {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
        {"options after the name",
         {{"QT_QPA_PLATFORM", "xcb:dpi=96"}, {"DISPLAY", ":987"}},
         "Perchlight can\u2019t open its display: no X server answers on :987."},
    };
    DisplayProbe probe;
    probe.x11 = [](const std::string& display) { return display == ":0"; };
    // The probe gets a whole path, so the runtime folder and the display name must have been
    // joined: "/run/user/1" and "wayland-1". The failure line names only the display, as in
    // "wayland-9".
    probe.wayland = [](const std::string& path) { return path == "/run/user/1/wayland-1"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns null for a missing name, as getenv does. The pointer stays valid during the call
        // because the case's map is not changed.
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

// A local display is asked through its socket alone; other forms are left
// to a whole connection.
TEST(DisplayReachabilityTest, KnowsWhichDisplaysListenOnThisMachine) {
    // The number lies between the colon and an optional dot, so ":12.1" gives "12" and the screen
    // is dropped. Only an empty host or "unix" counts as local here; "localhost:0" does not. Ten
    // digits are refused although each one is valid.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {":0", "0"},
        {":12.1", "12"},
        {"unix:3", "3"},
        {"localhost:0", std::nullopt},
        {"host:10.0", std::nullopt},
        {":", std::nullopt},
        {":x", std::nullopt},
        {"", std::nullopt},
        {":1234567890", std::nullopt},
        {"/tmp/launch-x/org.x:0", std::nullopt},
    };
    for (const auto& [display, number] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(localX11DisplayNumber(display), number);
    }
}

// The X probe finds a server on its abstract socket, the way X servers on
// Linux listen, without a connection's handshake.
TEST(DisplayReachabilityTest, AnAbstractX11SocketAnswers) {
    // Stays within 7000 to 7999, clear of the usual low display numbers, and differs between most
    // processes running at once: process 12345 gets 7345.
    const std::string number = std::to_string(7000 + ::getpid() % 1000);
    const std::string name = "/tmp/.X11-unix/X" + number;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte stays zero from the initialisation above, which makes the name abstract: no
    // file appears and none has to be removed.
    std::memcpy(address.sun_path + 1, name.c_str(), name.size());
    // In an abstract name every byte up to the length counts, trailing zeros too. Passing the size
    // of the whole structure would bind a different name. With display 7345 the name has 20 bytes,
    // so the length is 2 + 1 + 20 = 23.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Nothing here calls accept: the kernel completes the connection from the backlog. A probe
    // that waited for an X reply would get none.
    EXPECT_TRUE(DisplayProbe::system().x11(":" + number));
    ::close(listener);
    // An abstract name disappears with its last socket, so the same display stops answering at
    // once.
    EXPECT_FALSE(DisplayProbe::system().x11(":" + number));
}

// A Wayland platform named without Qt's Wayland plugin falls back to X11,
// or ends in one line; everything else is left to Qt.
TEST(DisplayPlatformChoiceTest, LeavesOutWhatCannotLoad) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        bool pluginInstalled;
        std::optional<std::string> platform;
        bool fails;
    };
    // No platform and no failure means Qt's own choice stands. Where a list names xcb itself, its
    // options are kept and DISPLAY is not required; a fallback nobody asked for needs a DISPLAY
    // that is not empty.
    const Case cases[] = {
        {"nothing asked", {{"DISPLAY", ":0"}}, false, std::nullopt, false},
        {"plugin installed", {{"QT_QPA_PLATFORM", "wayland"}}, true, std::nullopt, false},
        {"wayland, X11 there", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, false, "xcb", false},
        {"wayland-egl with options",
         {{"QT_QPA_PLATFORM", "wayland-egl:foo=1"}, {"DISPLAY", ":0"}},
         false,
         "xcb",
         false},
        {"a list keeps the rest", {{"QT_QPA_PLATFORM", "wayland;xcb:dpi=96"}}, false, "xcb:dpi=96", false},
        {"xcb alone untouched", {{"QT_QPA_PLATFORM", "xcb"}}, false, std::nullopt, false},
        {"wayland, no X11",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         false,
         std::nullopt,
         true},
        {"empty DISPLAY", {{"QT_QPA_PLATFORM", "wayland;"}, {"DISPLAY", ""}}, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto variable = [&](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        bool lookedForPlugin = false;
        const DisplayPlatformChoice choice = choosePlatformWithPlugins(variable, [&] {
            lookedForPlugin = true;
            return c.pluginInstalled;
        });
        // Looking costs every start some milliseconds: only for a Wayland platform asked for.
        const auto given = c.variables.find("QT_QPA_PLATFORM");
        EXPECT_EQ(lookedForPlugin, given != c.variables.end() && given->second.find("wayland") != std::string::npos);
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.failure.has_value(), c.fails);
        if (choice.failure) {
            // Only the opening words and the single line are fixed, which leaves the cause free to
            // vary.
            EXPECT_EQ(choice.failure->find('\n'), std::string::npos);
            EXPECT_TRUE(choice.failure->starts_with("Perchlight can\u2019t open its display: "));
        }
    }
}

// Qt's fatal message for a platform that failed to connect becomes the one
// line, naming the display from Qt's warning before it.
TEST(DisplayPlatformChoiceTest, TurnsQtsConnectionFailureIntoOneLine) {
    const std::string fatal =
        "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
        "application may fix this problem.\n\nAvailable platform plugins are: xcb.";
    EXPECT_EQ(displayFailureLine(fatal, "could not connect to display :5"),
              "Perchlight can\u2019t open its display: no X server answers on :5.");
    EXPECT_EQ(displayFailureLine(fatal, ""), "Perchlight can\u2019t open its display: Qt could not connect to it.");
    // A different fatal message gives nullopt even after a connection warning, so an unrelated
    // crash is not reported as a display failure.
    EXPECT_EQ(displayFailureLine("ASSERT failure in QList", "could not connect to display :5"), std::nullopt);
}

TEST(ConnectionEnvironmentTest, SetOverridesTheUsersValueUntilRestored) {
    // One variable starts with a value and the other without, so both ways of restoring are
    // tested.
    qputenv("PERCHLIGHT_TEST_PLATFORM", "wayland");
    qunsetenv("PERCHLIGHT_TEST_OTHER");
    {
        ConnectionEnvironment environment;
        environment.set("PERCHLIGHT_TEST_PLATFORM", "xcb");
        environment.setUnlessGiven("PERCHLIGHT_TEST_PLATFORM", "offscreen");  // given now: stays
        environment.set("PERCHLIGHT_TEST_OTHER", "1");
        // Setting the same name twice must not make "1" the remembered value: the state before the
        // first call is what returns.
        environment.set("PERCHLIGHT_TEST_OTHER", "2");
        EXPECT_EQ(qgetenv("PERCHLIGHT_TEST_PLATFORM"), "xcb");
        EXPECT_EQ(qgetenv("PERCHLIGHT_TEST_OTHER"), "2");
    }
    EXPECT_EQ(qgetenv("PERCHLIGHT_TEST_PLATFORM"), "wayland");
    // Asks whether the variable is set, because comparing qgetenv's result with an empty string
    // could not tell unset from empty.
    EXPECT_FALSE(qEnvironmentVariableIsSet("PERCHLIGHT_TEST_OTHER"));
}
