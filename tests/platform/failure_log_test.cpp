#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/failure_log.h"
#include "platform/private_files.h"
#include "temporary_folder.h"

using namespace perchlight;

namespace {

struct LoggedFailure {
    FailureArea area;
    bool warning;
    std::string message;
};

std::mutex loggedFailuresMutex;
std::vector<LoggedFailure> loggedFailures;

void recordFailure(FailureArea area, bool warning, const std::string& message) {
    const std::lock_guard lock(loggedFailuresMutex);
    loggedFailures.push_back({area, warning, message});
}

// Whether a line holding every one of `parts` was logged, at that level.
bool wasLogged(bool warning, const std::vector<std::string>& parts) {
    const std::lock_guard lock(loggedFailuresMutex);
    for (const auto& failure : loggedFailures) {
        if (failure.area != FailureArea::platform || failure.warning != warning) continue;
        bool all = true;
        for (const auto& part : parts) all = all && failure.message.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

struct FailureLogFixture : ::testing::Test {
    void SetUp() override {
        loggedFailures.clear();
        setFailureListener(recordFailure);
    }
    void TearDown() override { setFailureListener(nullptr); }
    TemporaryFolder folder;
};

}  // namespace

// A failed write is said once: as a warning when the caller does not take
// the message, else to the caller (who says it) and to the log as a detail.
TEST_F(FailureLogFixture, AFailedWriteIsLoggedWithItsCause) {
    const std::string target = folder.path() + "/missing/settings.json";
    std::string error;
    EXPECT_FALSE(writePrivateFileAtomically(target, "data", &error));
    // The caller's sentence and the log line name the folder and errno's text.
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_TRUE(wasLogged(false, {folder.path() + "/missing", std::strerror(ENOENT)}));
    EXPECT_FALSE(wasLogged(true, {folder.path() + "/missing"}));
    EXPECT_FALSE(writePrivateFileAtomically(target, "data"));
    EXPECT_TRUE(wasLogged(true, {folder.path() + "/missing", std::strerror(ENOENT)}));

    const std::string file = folder.path() + "/file";
    ASSERT_TRUE(writePrivateFileAtomically(file, "x"));
    EXPECT_FALSE(createPrivateFolders(file, &error));
    EXPECT_TRUE(wasLogged(false, {file, std::strerror(ENOTDIR)}));
    EXPECT_FALSE(createPrivateFolders(file));
    EXPECT_TRUE(wasLogged(true, {file, std::strerror(ENOTDIR)}));
    error.clear();
    EXPECT_FALSE(createPrivateFolders("", &error));
    EXPECT_FALSE(error.empty()) << "a path without a name is refused with a cause";
}

TEST_F(FailureLogFixture, AChildThatCannotStartIsAWarningAndABadExitADetail) {
    ProcessRequest request;
    request.spawn.executable = folder.path() + "/not-a-program";
    EXPECT_EQ(runProcess(request).outcome, ProcessResult::Outcome::failedToStart);
    EXPECT_TRUE(wasLogged(true, {"cannot start", "not-a-program", std::strerror(ENOENT)}));

    // Optional programs are looked for by name: not finding one is a detail.
    request.spawn.executable = "perchlight-no-such-program";
    EXPECT_EQ(runProcess(request).outcome, ProcessResult::Outcome::failedToStart);
    EXPECT_TRUE(wasLogged(false, {"perchlight-no-such-program", "not found"}));

    request.spawn.executable = "/bin/sh";
    request.spawn.arguments = {"-c", "exit 7"};
    EXPECT_EQ(runProcess(request).exitStatus, 7);
    EXPECT_TRUE(wasLogged(false, {"/bin/sh", "exited with status 7"}));
}

TEST(FailureLog, WithoutAListenerFailuresGoNowhere) {
    // The status-line mode sets none: failing code runs as before, silently.
    setFailureListener(nullptr);
    TemporaryFolder folder;
    std::string error;
    EXPECT_FALSE(writePrivateFileAtomically(folder.path() + "/missing/x", "data", &error));
    EXPECT_FALSE(error.empty());
}
