#include "platform/folder_watch.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "event_loop.h"
#include "temporary_folder.h"
#include "text_files.h"

using namespace perchlight;
namespace fs = std::filesystem;

// Only file systems whose every change passes through this kernel count as
// telling every change; anything else, known or not, is looked at in full.
TEST(FolderWatch, TellsEveryChangeOnlyOnLocalFileSystems) {
    const struct {
        const char* what;
        unsigned long type;
        bool hears;
    } cases[] = {
        {"ext4", 0xEF53, true},         {"xfs", 0x58465342, true},      {"btrfs", 0x9123683E, true},
        {"tmpfs", 0x01021994, true},    {"NFS", 0x6969, false},         {"SMB", 0x517B, false},
        {"CIFS", 0xFF534D42, false},    {"SMB2", 0xFE534D42, false},    {"FUSE (sshfs, rclone)", 0x65735546, false},
        {"9p", 0x01021997, false},      {"AFS", 0x5346414F, false},     {"Ceph", 0x00C36400, false},
        {"overlay", 0x794C7630, false}, {"unknown", 0x12345678, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderWatch::hearsEveryChangeOn(c.type), c.hears) << c.what;
    EXPECT_FALSE(FolderWatch::hearsEveryChange("/no/such/folder/here"));
}

// A change made before the question is either told already or still
// waiting, and the watch says which; a file written in place is told.
TEST(FolderWatch, SaysWhileAChangeWaitsToBeTold) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const fs::path file = fs::path(temporary.path()) / "milk.ics";
    writeText(file.string(), "first");
    FolderWatch watch(FolderWatch::Entries::items, nullptr);
    const auto before = FolderWatch::Clock::now();
    watch.watch({temporary.path()});
    ASSERT_EQ(watch.watched().size(), 1u);
    EXPECT_GE(watch.watched()[0].since, before);
    EXPECT_FALSE(watch.isBehind());

    std::vector<FolderChange> told;
    QObject::connect(&watch, &FolderWatch::changed, [&](const FolderChanges& changes) {
        EXPECT_TRUE(watch.isBehind()) << "still being told";
        told.insert(told.end(), changes.entries.begin(), changes.entries.end());
    });
    {
        // Written in place and left open: told before it is closed.
        std::FILE* open = std::fopen(file.c_str(), "r+");
        ASSERT_NE(open, nullptr);
        std::fputs("second", open);
        std::fflush(open);
        EXPECT_TRUE(watch.isBehind());
        EXPECT_TRUE(spinUntil([&told] { return !told.empty(); }, 2000));
        std::fclose(open);
    }
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0].name, "milk.ics");
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(watch.isBehind());
}
