#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/install_layout.h"
#include "media/adapter_location.h"
#include "temporary_folder.h"

using namespace perchlight;

namespace {

void placeFile(const std::filesystem::path& path, bool executable) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path,
                                 executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
}

}  // namespace

// The program finds the adapter from its own path, installed (bin/ and
// lib/perchlight/) or in a build tree (side by side), and takes nothing that
// cannot run.
TEST(AdapterLocationTest, FindsTheAdapterInTheInstalledAndTheBuildLayout) {
    struct Case {
        const char* name;
        const char* adapter;  // relative to the prefix; null: none
        bool executable;
        const char* expected;  // relative to the prefix; null: none found
    };
    const Case cases[] = {
        {"installed", "lib/perchlight/perchlight-nowplaying", true, "lib/perchlight/perchlight-nowplaying"},
        {"build tree", "bin/perchlight-nowplaying", true, "bin/perchlight-nowplaying"},
        {"not executable", "lib/perchlight/perchlight-nowplaying", false, nullptr},
        {"elsewhere", "libexec/perchlight-nowplaying", true, nullptr},
        {"absent", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder prefix;
        const std::filesystem::path root(prefix.path());
        placeFile(root / "bin/perchlight", true);
        if (c.adapter) placeFile(root / c.adapter, c.executable);
        const auto found = locateAdapterFor((root / "bin/perchlight").string());
        if (!c.expected) {
            EXPECT_FALSE(found.has_value()) << *found;
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, (root / c.expected).string());
        }
    }
}

// Installed beats a stray file beside an installed program.
TEST(AdapterLocationTest, PrefersThePrivateFolder) {
    TemporaryFolder prefix;
    const std::filesystem::path root(prefix.path());
    placeFile(root / "bin/perchlight-nowplaying", true);
    placeFile(root / "lib/perchlight/perchlight-nowplaying", true);
    EXPECT_EQ(locateAdapterFor((root / "bin/perchlight").string()),
              (root / "lib/perchlight/perchlight-nowplaying").string());
    EXPECT_EQ(privateFileCandidates("perchlight", "x")[1], "./x");
}
