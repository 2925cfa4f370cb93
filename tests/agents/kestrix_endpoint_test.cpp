/*
 * Builds small folder trees and checks which socket endpoints and which kestrix program are found
 * in them, and in what order. The discovery tests create files first, then hand discover a made-up
 * environment map and a home folder, so the expected paths come from the same temporary folder.
 * Results are reduced to path and name pairs, which lets one comparison catch a wrong order, a
 * repeat or an extra entry. Program lookup is checked in two steps: building the folder list, then
 * searching a given list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agents/kestrix_endpoint.h"
#include "temporary_folder.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

// The default permissions leave out the execute bit, and the executable lookup test relies on that
// for a file that must be skipped. Discovery is expected to accept these ordinary files under a
// socket's name.
void touch(const std::string& path, fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    // An output stream does not create missing folders, so without this step the write would fail
    // silently.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, permissions);
}

std::vector<std::pair<std::string, std::string>> listed(const std::vector<KestrixEndpoint>& endpoints) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& endpoint : endpoints) out.emplace_back(endpoint.path, endpoint.name);
    return out;
}

}  // namespace

TEST(KestrixEndpointDiscovery, OrdersFoldersSessionsAndDropsRepeats) {
    TemporaryFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string xdg = folder.path() + "/xdg";
    const std::string custom = folder.path() + "/custom";
    touch(custom + "/kestrix.sock");
    touch(home + "/.config/kestrix/kestrix.sock");
    touch(home + "/.config/kestrix/sessions/b/kestrix.sock");
    touch(home + "/.config/kestrix/sessions/a/kestrix.sock");
    // Upper case B comes before a and b in byte order, while the files are created as b, a, B, so
    // creation order cannot pass by chance. The test needs a file system that tells b from B.
    touch(home + "/.config/kestrix/sessions/B/kestrix.sock");
    touch(home + "/.config/kestrix/sessions/.hidden/kestrix.sock");
    fs::create_directories(home + "/.config/kestrix/sessions/empty");  // no socket inside
    touch(xdg + "/kestrix/kestrix.sock");

    // KESTRIX_SOCKET_PATH names the same file as the default under home, so that path is expected
    // once, first, as "Current session". The config.toml is not created: its path just leads to
    // the socket beside it.
    const KestrixEndpoint::Environment environment{
        {"KESTRIX_CONFIG_PATH", custom + "/config.toml"},
        {"XDG_CONFIG_HOME", xdg},
        {"KESTRIX_SOCKET_PATH", home + "/.config/kestrix/kestrix.sock"},
    };
    const auto found = KestrixEndpoint::discover(environment, home);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {home + "/.config/kestrix/kestrix.sock", "Current session"},
        {custom + "/kestrix.sock", "Default"},
        {home + "/.config/kestrix/sessions/B/kestrix.sock", "B"},
        {home + "/.config/kestrix/sessions/a/kestrix.sock", "a"},
        {home + "/.config/kestrix/sessions/b/kestrix.sock", "b"},
        {xdg + "/kestrix/kestrix.sock", "Default"},
    };
    EXPECT_EQ(listed(found), expected);
}

TEST(KestrixEndpointDiscovery, IgnoresRelativeAndMissingPlaces) {
    TemporaryFolder folder;
    const std::string home = folder.path() + "/home";
    touch(home + "/.config/kestrix/kestrix.sock");
    // The relative values must add nothing, and the absolute but missing folder must be passed
    // over without an error.
    const KestrixEndpoint::Environment environment{
        {"KESTRIX_SOCKET_PATH", "relative/kestrix.sock"},
        {"KESTRIX_CONFIG_PATH", "config.toml"},
        {"XDG_CONFIG_HOME", folder.path() + "/nothing-here"},
    };
    EXPECT_EQ(listed(KestrixEndpoint::discover(environment, home)),
              (std::vector<std::pair<std::string, std::string>>{{home + "/.config/kestrix/kestrix.sock", "Default"}}));
    EXPECT_TRUE(KestrixEndpoint::discover({}, folder.path() + "/nobody").empty());
    EXPECT_EQ(KestrixEndpoint::defaultPath("/home/u"), "/home/u/.config/kestrix/kestrix.sock");
}

TEST(KestrixSessionDiscovery, ConfigurationPathLosesItsLastComponentEvenWithATrailingSlash) {
    TemporaryFolder folder;
    const std::string custom = folder.path() + "/custom";
    touch(custom + "/kestrix.sock");
    touch(custom + "/conf/kestrix.sock");  // would be found by taking the folder of "conf/"
    // All three spellings must lead to custom/kestrix.sock. The standard parent_path turns "conf/"
    // into "conf", which would pick the decoy socket instead.
    for (const std::string& config : {custom + "/conf", custom + "/conf/", custom + "/conf//"}) {
        const auto found = KestrixEndpoint::discover({{"KESTRIX_CONFIG_PATH", config}}, folder.path() + "/nobody");
        EXPECT_EQ(listed(found),
                  (std::vector<std::pair<std::string, std::string>>{{custom + "/kestrix.sock", "Default"}}))
            << config;
    }
}

TEST(KestrixExecutableLookup, SearchesFixedFoldersThenAbsolutePathEntries) {
    // The PATH value splits into five entries. The empty one, "bin" and "./tools" are dropped, as
    // their meaning would depend on the working directory, and the other two follow the three
    // fixed folders.
    const auto folders = KestrixEndpoint::executableFolders("/home/u", std::string("/usr/bin::bin:./tools:/opt/k/bin"));
    EXPECT_EQ(folders, (std::vector<std::string>{"/home/u/.local/bin", "/home/linuxbrew/.linuxbrew/bin",
                                                 "/usr/local/bin", "/usr/bin", "/opt/k/bin"}));
    EXPECT_EQ(KestrixEndpoint::executableFolders("/home/u", std::nullopt).size(), 3u);

    TemporaryFolder folder;
    const std::string first = folder.path() + "/first";
    const std::string second = folder.path() + "/second";
    const std::string notExecutable = folder.path() + "/plain";
    touch(first + "/kestrix", fs::perms::owner_all);
    touch(second + "/kestrix", fs::perms::owner_all);
    touch(notExecutable + "/kestrix");
    fs::create_directories(folder.path() + "/folder/kestrix");  // a folder is no program
    // The first two candidates are a folder and a file without the execute bit. Of the two real
    // programs, the one listed earlier wins, whatever its name.
    EXPECT_EQ(KestrixEndpoint::findExecutable({folder.path() + "/folder", notExecutable, second, first}),
              second + "/kestrix");
    EXPECT_EQ(KestrixEndpoint::findExecutable({notExecutable}), std::nullopt);
}
