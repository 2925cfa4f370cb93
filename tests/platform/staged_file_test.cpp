/*
 * Checks that a staged file either goes in place complete, with the mode asked for, or leaves the
 * target untouched, and that no temporary stays behind in either case. The tests write through a
 * file-call layer whose faults are set per case, then put the result in place by replacing or by
 * adding a new name. Afterwards they read the target's text and mode and list the folder. The
 * parameterised tests run once for each kind of temporary, and a last test covers the atomic
 * writers for whole files.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_calls.h"
#include "platform/file_descriptor.h"
#include "platform/private_files.h"
#include "platform/staged_file.h"
#include "temporary_folder.h"

namespace perchlight {
namespace {

// The system's calls with a disk that misbehaves as asked: writes cut short
// or interrupted, a write that stores nothing, a write or flush that fails.
class FaultyFileCalls final : public FileCalls {
public:
    std::size_t writeLimit = 0;  // 0: whole writes
    // Counts down inside the const write call, hence mutable, so it has to be set again before
    // each use.
    mutable int interruptions = 0;  // the first writes fail with EINTR
    bool writeStoresNothing = false;
    int writeError = 0;
    int syncError = 0;

    ssize_t write(int fd, const void* buffer, std::size_t size) const override {
        // Interruptions come first and wear off one by one; the other faults stay until the object
        // is reset. With two interruptions and a limit of 3, the first two calls fail with EINTR
        // and the third stores up to 3 bytes.
        if (interruptions > 0) {
            --interruptions;
            errno = EINTR;
            return -1;
        }
        // Reports zero bytes without touching errno, so a caller that only looks for -1 would loop
        // forever.
        if (writeStoresNothing) return 0;
        if (writeError) {
            errno = writeError;
            return -1;
        }
        return FileCalls::write(fd, buffer, writeLimit ? std::min(size, writeLimit) : size);
    }
    int sync(int fd) const override {
        struct stat info {};
        // Only a regular file's flush fails; a flush of a folder descriptor still reaches the real
        // call.
        if (syncError && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            errno = syncError;
            return -1;
        }
        return FileCalls::sync(fd);
    }
};

std::string stagedTestRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> stagedTestEntries(const std::string& folder) {
    std::set<std::string> names;
    // The iterator also returns names that start with a dot, so a hidden temporary left behind
    // would show up in the set.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

mode_t stagedTestMode(const std::string& path) {
    struct stat info {};
    // A failed stat gives 0, which matches none of the modes the tests expect. The mask drops the
    // file type and keeps the permission and special bits.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class StagedFileTest : public ::testing::TestWithParam<StagedFile::Temporary> {
protected:
    StagedFile::Options options(std::optional<mode_t> mode = std::nullopt) const {
        StagedFile::Options result;
        result.mode = mode;
        result.temporary = GetParam();
        return result;
    }
    void writeTarget(const std::string& text, mode_t mode) {
        // The stream creates the file under the process umask, so the exact mode is set by chmod
        // afterwards.
        std::ofstream(target()) << text;
        ::chmod(target().c_str(), mode);
    }
    std::string target() const { return folder.path() + "/target.ics"; }

    // Must stay declared before folderFd, whose initialiser opens this folder's path.
    TemporaryFolder folder;
    FileDescriptor folderFd{::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    FaultyFileCalls calls;
};

TEST_P(StagedFileTest, PutsTheTextInPlaceWithTheModeAsked) {
    struct Case {
        const char* what;
        std::optional<mode_t> existing;  // none: no file there yet
        std::optional<mode_t> mode;
        bool addOnly;
        mode_t expected;
    };
    const Case cases[] = {
        {"a replaced file keeps its mode", 0640, 0640, false, 0640},
        {"an owner-only replacement of a shared file", 0644, 0600, false, 0600},
        {"a new file is owner-only", std::nullopt, std::nullopt, false, 0600},
        {"a new name added", std::nullopt, 0604, true, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round put in place. Without it the last case would try to add a
        // name that is already taken. Removing a file that is not there is no error.
        std::filesystem::remove(target());
        if (c.existing) writeTarget("old", *c.existing);
        calls.writeLimit = 3;  // short writes are continued
        // The previous round used the count up, so it is set again. The text is 17 bytes, so at 3
        // bytes a call it cannot be stored in a single write.
        calls.interruptions = 2;
        auto staged = StagedFile::write(calls, folderFd.get(), "BEGIN:VCALENDAR\r\n", options(c.mode));
        ASSERT_TRUE(staged);
        ASSERT_TRUE(c.addOnly ? staged->addAs("target.ics") : staged->replace("target.ics"));
        EXPECT_EQ(stagedTestRead(target()), "BEGIN:VCALENDAR\r\n");
        EXPECT_EQ(stagedTestMode(target()), c.expected);
        // The target as the only entry shows that the temporary is gone or has become the target.
        EXPECT_EQ(stagedTestEntries(folder.path()), std::set<std::string>{"target.ics"});
    }
}

TEST_P(StagedFileTest, LeavesTheTargetAndNoTemporaryWhenItDoesNotGoInPlace) {
    struct Case {
        const char* what;
        void (*arrange)(FaultyFileCalls&);
        bool refuseBeforeRename;  // the caller's check says no
        const char* step;  // the failed step, none when written
        int error;
    };
    const Case cases[] = {
        {"the name is taken", [](FaultyFileCalls&) {}, false, nullptr, EEXIST},
        {"the caller's check refuses", [](FaultyFileCalls&) {}, true, nullptr, 0},
        {"the disk is full", [](FaultyFileCalls& c) { c.writeError = ENOSPC; }, false, "write", ENOSPC},
        {"a write stores nothing", [](FaultyFileCalls& c) { c.writeStoresNothing = true; }, false, "write", ENOSPC},
        {"the flush fails", [](FaultyFileCalls& c) { c.syncError = EIO; }, false, "flush", EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults would otherwise carry over: a write that stores nothing, left on from the fourth
        // case, would make the fifth fail at its write instead of its flush.
        calls = FaultyFileCalls{};
        c.arrange(calls);
        writeTarget("the user's text", 0640);
        const char* step = nullptr;
        errno = 0;
        {
            // The inner block ends the staged file's life before the folder is listed, so the
            // checks below see what its destruction leaves behind. In the refusal case neither
            // addAs nor replace is called, and that destruction is the whole test.
            auto staged = StagedFile::write(calls, folderFd.get(), "new text", options(0640), &step);
            if (c.step) {
                EXPECT_FALSE(staged);
                EXPECT_STREQ(step, c.step);
                // Where a write stores nothing the fake sets no errno and errno was cleared above,
                // so ENOSPC has to come from StagedFile::write itself.
                EXPECT_EQ(errno, c.error);
            } else {
                ASSERT_TRUE(staged);
                // Only a name no entry has is taken: the user's file stays.
                if (!c.refuseBeforeRename) {
                    EXPECT_FALSE(staged->addAs("target.ics"));
                    EXPECT_EQ(errno, c.error);
                }
            }
        }
        EXPECT_EQ(stagedTestRead(target()), "the user's text");
        EXPECT_EQ(stagedTestMode(target()), 0640);
        EXPECT_EQ(stagedTestEntries(folder.path()), std::set<std::string>{"target.ics"});
    }
}

// Runs each TEST_P above twice, once per kind of temporary.
INSTANTIATE_TEST_SUITE_P(Temporaries, StagedFileTest,
                         ::testing::Values(StagedFile::Temporary::unnamedIfPossible, StagedFile::Temporary::named));

TEST(PrivateFileWriter, ARefusedCheckLeavesTheFileAndNoTemporary) {
    TemporaryFolder folder;
    const std::string file = folder.path() + "/settings.json";
    ASSERT_TRUE(writePrivateFileAtomically(file, "first"));
    EXPECT_EQ(stagedTestMode(file), 0600);
    std::string error;
    // The check returns false, so the second text must not reach the file and the reason must
    // arrive in error.
    EXPECT_FALSE(writePrivateFileAtomically(file, "second", &error, [] { return false; }));
    EXPECT_NE(error.find("changed meanwhile"), std::string::npos) << error;
    EXPECT_EQ(stagedTestRead(file), "first");
    EXPECT_EQ(stagedTestEntries(folder.path()), std::set<std::string>{"settings.json"});
    // Another program's file keeps the mode its caller passes.
    ASSERT_TRUE(writeFileAtomically(file, "third", 0644));
    EXPECT_EQ(stagedTestRead(file), "third");
    EXPECT_EQ(stagedTestMode(file), 0644);
}

}  // namespace
}  // namespace perchlight
