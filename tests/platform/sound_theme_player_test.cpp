/*
 * Checks how a sound name becomes player commands and how those commands are run. A fixture lays
 * out its own bin and data folders, and shell scripts written into bin take the place of the
 * players, appending their arguments to one shared log. The first test only inspects the list
 * soundCommands builds from that environment; the second plays through a hand-driven executor and
 * reads the log to see which scripts ran, and in what order.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/executor.h"
#include "platform/sound_theme_player.h"
#include "temporary_folder.h"

using namespace perchlight;

namespace {

// A stand-in player that records its arguments and exits with `status`.
void writeFakePlayer(const std::string& folder, const std::string& name, const std::string& log, int status) {
    const std::string path = folder + "/" + name;
    // One argument per line and a closing line of two dashes keep arguments with spaces whole and
    // let the log tell one call from the next. The temporary stream closes at the end of this
    // statement, so the script is complete before it becomes executable.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n"
                        << "printf '%s\\n' '--' >> '" << log << "'\nexit " << status << "\n";
    ::chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct SoundFixture {
    TemporaryFolder folder;
    std::string bin = folder.path() + "/bin";
    std::string data = folder.path() + "/share";
    std::string log = folder.path() + "/log";
    std::string themeFile = data + "/sounds/freedesktop/stereo/complete.oga";

    SoundFixture() {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(data + "/sounds/freedesktop/stereo");
        // The content need not be real audio, since the scripts print the path and never open it.
        std::ofstream(themeFile) << "ogg";
    }
    // A relative data folder comes ahead of the real one, so it must not stop the search from
    // reaching the theme file.
    SoundThemeEnvironment environment() const { return SoundThemeEnvironment{bin, {"relative/ignored", data}}; }
};

}  // namespace

TEST(SoundThemePlayerTest, ChoosesCanberraThenPaplayWithTheThemeFile) {
    SoundFixture fixture;
    EXPECT_TRUE(soundCommands("complete", fixture.environment()).empty());  // no player: silent

    writeFakePlayer(fixture.bin, "paplay", fixture.log, 0);
    auto commands = soundCommands("complete", fixture.environment());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].executable, fixture.bin + "/paplay");
    EXPECT_EQ(commands[0].arguments, std::vector<std::string>{fixture.themeFile});
    EXPECT_TRUE(soundCommands("bell", fixture.environment()).empty());  // no such sound file

    writeFakePlayer(fixture.bin, "canberra-gtk-play", fixture.log, 0);
    commands = soundCommands("complete", fixture.environment());
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].executable, fixture.bin + "/canberra-gtk-play");
    EXPECT_EQ(commands[0].arguments, (std::vector<std::string>{"--id=complete", "--description=Perchlight"}));

    // Names are never paths.
    for (const char* name : {"../complete", "", "a b", "stereo/complete"}) {
        EXPECT_TRUE(soundCommands(name, fixture.environment()).empty()) << name;
    }
}

TEST(SoundThemePlayerTest, FallsBackToPaplayWhenCanberraFails) {
    SoundFixture fixture;
    writeFakePlayer(fixture.bin, "canberra-gtk-play", fixture.log, 1);
    writeFakePlayer(fixture.bin, "paplay", fixture.log, 0);
    auto executor = std::make_shared<ManualExecutor>();
    SoundThemePlayer player(fixture.environment(), executor);
    player.play("complete");
    EXPECT_EQ(readAll(fixture.log), "");  // nothing runs on the caller's thread
    // Both players run inside one posted task, because the fallback depends on how the first one
    // exits.
    EXPECT_EQ(executor->runAll(), 1u);
    EXPECT_EQ(readAll(fixture.log), "--id=complete\n--description=Perchlight\n--\n" + fixture.themeFile + "\n--\n");
}
