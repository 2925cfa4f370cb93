/*
 * Tests the status line helper at three levels: the pure text function, the helper called in
 * process against a fake `claude`, and the built executable started as a child process. The
 * fixture installs the bridge into a temporary home, and each run then reads that installation,
 * prints its line or the previous command's output, and may refresh the usage cache. In-process
 * runs take the time from the fixture's clock, while child processes use the system's, so refresh
 * spacing is steered through file modification times. A test has to call connect() before it runs
 * the helper, because without a manifest nothing is printed.
 */
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include "build_paths.h"
#include "platform/child_process.h"
#include "usage/claude_statusline_mode.h"
#include "usage_test_support.h"

using namespace perchlight;
using namespace usage_test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The fake `claude` writes this reply, and the tests pass the same text to readCachedUsage, so the
// cached identity matches the one being asked for.
const std::string signedIn = R"({"loggedIn":true,"authMethod":"claude.ai","email":"me@example.com","orgId":"org-1"})";

// The default of 42.9 shows that percentages are cut, not rounded: it has to print as 42%. The
// reset time is in Unix seconds, and its key is left out entirely when no value is given.
std::string statusInput(double fiveHour = 42.9, double sevenDay = 10,
                        std::optional<double> fiveHourReset = std::nullopt) {
    json fiveHourWindow = {{"used_percentage", fiveHour}};
    if (fiveHourReset) fiveHourWindow["resets_at"] = *fiveHourReset;
    return json{{"model", {{"id", "claude-opus"}}},
                {"rate_limits", {{"five_hour", fiveHourWindow}, {"seven_day", {{"used_percentage", sevenDay}}}}}}
        .dump();
}

// Splits the time into whole seconds and nanoseconds: 1000.25 becomes tv_sec 1000 and tv_nsec
// 250000000. The cast cuts towards zero, so this holds for times from 1970 on. The file must
// already exist, as utimensat does not create it.
void setModificationTime(const std::string& path, Date when) {
    const double unix = when.unixSeconds();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((unix - static_cast<double>(times[0].tv_sec)) * 1e9);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string perchlightPath() { return build_paths::built("src/perchlight"); }

// A connected Claude account: settings installed by the bridge with the real
// perchlight executable, a fake `claude` answering who is signed in.
struct StatusLineFixture : ::testing::Test {
    // Declared first because the folder, bridge, account and context below are all initialised
    // from it.
    FakeTools tools;
    // This is the default folder under the fake home, which is why the refresh test expects no
    // CLAUDE_CONFIG_DIR in the tool's environment.
    std::string configFolder = tools.home() + "/.claude";
    ClaudeUsageBridge bridge{tools.home() + "/.local/share/Perchlight/AIUsage"};
    AIUsageAccount account =
        AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Me", configFolder, std::nullopt, tools.home());
    Date clock = Date::now();
    // The lambda reads the member at each call, so a test that moves `clock` forward changes the
    // time seen by its next run. The fake tool's folder is not on this PATH; the tool is found
    // through the lookup.
    StatusLineContext context{[this] { return clock; }, tools.lookup(), ToolEnvironment{{"PATH", "/usr/bin:/bin"}}};

    // Only the tool is prepared here. Connecting is left to each test, since the previous command
    // has to be chosen before the bridge is installed.
    void SetUp() override { tools.install("claude", {{"commands", {{"auth status --json", writes(signedIn)}}}}); }
    void connect(std::optional<std::string> previousCommand = std::nullopt) {
        if (previousCommand)
            writeText(configFolder + "/settings.json",
                      json{{"statusLine", {{"type", "command"}, {"command", *previousCommand}}}}.dump());
        // The settings are written before this call because install takes the entry it finds there
        // as the previous one, which the helper later runs.
        bridge.install(account, perchlightPath());
    }
    std::string run(std::string_view input) { return runStatusLineHelper(bridge, account.id, input, context); }
    std::string settingsCommand() const {
        return json::parse(readText(configFolder + "/settings.json"))["statusLine"]["command"];
    }

    // Runs the command line written into settings.json through /bin/sh, the
    // way Claude Code does, with `input` on standard input.
    ProcessResult runAsClaudeCode(const std::string& input, const std::string& workingFolder = "/") {
        ProcessRequest request;
        request.spawn.executable = "/bin/sh";
        request.spawn.arguments = {"-c", settingsCommand()};
        // The fake tools come first on PATH so that the real executable finds the fake `claude`,
        // and HOME points at the temporary home instead of the user's.
        request.spawn.environment =
            std::vector<std::string>{"PATH=" + tools.bin() + ":/usr/bin:/bin", "HOME=" + tools.home()};
        request.spawn.workingDirectory = workingFolder;
        request.standardInput = input;
        request.timeoutSeconds = 20;
        return runProcess(request);
    }
};

ProcessResult runPerchlight(const std::vector<std::string>& arguments, const std::string& input) {
    ProcessRequest request;
    request.spawn.executable = perchlightPath();
    request.spawn.arguments = arguments;
    // With no usable home folder, the outcome rests on the arguments alone and not on data of
    // whoever runs the tests.
    request.spawn.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
    request.standardInput = input;
    request.timeoutSeconds = 10;
    return runProcess(request);
}

}  // namespace

TEST(StatusLineTextTest, CurrentWindowsOnOneLine) {
    // The two reset times lie on either side of this moment: 1.7 billion is past, so that window
    // is dropped, and 1.9 billion is still ahead, so it is shown.
    const Date now = Date::fromUnix(1'800'000'000);
    EXPECT_EQ(statusLineText(statusInput(42.9, 10), now), "5h: 42% \u00B7 7d: 10%\n");
    EXPECT_EQ(statusLineText(statusInput(42.9, 10, 1'700'000'000), now), "7d: 10%\n");  // five_hour has reset
    EXPECT_EQ(statusLineText(statusInput(42.9, 10, 1'900'000'000), now), "5h: 42% \u00B7 7d: 10%\n");
    // When the only window has expired the text is wholly empty, without even a newline.
    EXPECT_EQ(statusLineText(R"({"rate_limits":{"five_hour":{"used_percentage":5,"resets_at":1700000000}}})", now), "");
    EXPECT_EQ(statusLineText(R"({"model":{}})", now), "");
    EXPECT_EQ(statusLineText("not json", now), "");
    // 99.99 has to stay at 99%, so a limit that is not quite used up never reads as 100%.
    EXPECT_EQ(statusLineText(R"({"rate_limits":{"spend_limit":{"used_percentage":99.99}}})", now), "Spend: 99%\n");
}

TEST_F(StatusLineFixture, RefreshesAtMostEveryFifteenSeconds) {
    connect();
    EXPECT_EQ(run(statusInput()), "5h: 42% \u00B7 7d: 10%\n");
    EXPECT_EQ(tools.starts("claude"), 1u);
    EXPECT_TRUE(fs::exists(bridge.refreshPath(account.id)));
    const auto cached = bridge.readCachedUsage(account, signedIn);
    EXPECT_EQ(cached.windows.size(), 2u);
    EXPECT_EQ(cached.identity, "me@example.com");
    const auto call = tools.records("claude").front();
    EXPECT_EQ(call["environment"]["NO_COLOR"], "1");
    EXPECT_FALSE(call["environment"].contains("CLAUDE_CONFIG_DIR"));  // the default folder
    EXPECT_EQ(call["directory"], "/");
    // Pin the files' times to the test's clock: on a loaded machine the fake
    // tool's run can take long enough to shift them past its 15 s.
    setModificationTime(bridge.usagePath(account.id), clock);
    setModificationTime(bridge.refreshPath(account.id), clock);

    // Five seconds after the pinned time is within the spacing, so the tool is not started again
    // and the 50 is not cached.
    clock = clock.adding(5);
    run(statusInput(50));
    EXPECT_EQ(tools.starts("claude"), 1u);
    // 5 + 10.5 makes 15.5 seconds since the pinned time, just past the spacing, so this run
    // refreshes and stores its 60.
    clock = clock.adding(10.5);
    run(statusInput(60));
    EXPECT_EQ(tools.starts("claude"), 2u);
    EXPECT_EQ(bridge.readCachedUsage(account, signedIn).windows.at(0).usedPercent, 60);
}

// A refresh time slightly ahead of the clock counts as recent, so 3 seconds starts no tool. One an
// hour ahead is disregarded; otherwise refreshes would stop until the clock caught up.
TEST_F(StatusLineFixture, ARefreshTimeFarInTheFutureDoesNotHoldRefreshesBack) {
    connect();
    writeText(bridge.refreshPath(account.id), "");
    setModificationTime(bridge.refreshPath(account.id), clock.adding(3));  // file-system clock jitter
    run(statusInput());
    EXPECT_EQ(tools.starts("claude"), 0u);
    setModificationTime(bridge.refreshPath(account.id), clock.adding(3600));  // clock set back, copied file
    run(statusInput());
    EXPECT_EQ(tools.starts("claude"), 1u);
}

TEST_F(StatusLineFixture, FailedRefreshKeepsTheCacheAndStillPrints) {
    connect();
    run(statusInput(10));
    const std::string cache = readText(bridge.usagePath(account.id));
    // First way to fail: the tool answers, but nobody is signed in. Moving the clock by 20 seconds
    // passes the 15 second spacing, so a refresh is really due.
    tools.install("claude", {{"commands", {{"auth status --json", writes(R"({"loggedIn":false})")}}}});
    clock = clock.adding(20);
    EXPECT_EQ(run(statusInput(20)), "5h: 20% \u00B7 7d: 10%\n");
    EXPECT_EQ(readText(bridge.usagePath(account.id)), cache);

    // Second way to fail: the tool is gone. The printed text comes from the new input, so it
    // changes to 30% while the cache file stays identical.
    fs::remove(tools.tool("claude"));
    clock = clock.adding(20);
    EXPECT_EQ(run(statusInput(30)), "5h: 30% \u00B7 7d: 10%\n");
    EXPECT_EQ(readText(bridge.usagePath(account.id)), cache);
}

// The identity is still stored, with no windows, so a reader can tell who is signed in before any
// limits have been reported.
TEST_F(StatusLineFixture, InputWithoutRateLimitsPrintsNothingButRefreshes) {
    connect();
    EXPECT_EQ(run(R"({"model":{"id":"x"}})"), "");
    const auto cached = bridge.readCachedUsage(account, signedIn);
    EXPECT_TRUE(cached.windows.empty());
    EXPECT_EQ(cached.identity, "me@example.com");
    EXPECT_TRUE(fs::exists(bridge.usagePath(account.id)));
}

TEST_F(StatusLineFixture, OversizeInputAndMissingManifestDoNothing) {
    connect();
    std::string exact = statusInput();
    // Trailing spaces are valid JSON whitespace, so the input grows to exactly the 2,000,000 byte
    // limit without changing its meaning.
    exact.resize(2'000'000, ' ');
    EXPECT_EQ(run(exact), "5h: 42% \u00B7 7d: 10%\n");
    // With both files gone a refresh would be due, so the absent refresh file below proves that
    // the oversize input was dropped before that step.
    fs::remove(bridge.usagePath(account.id));
    fs::remove(bridge.refreshPath(account.id));
    EXPECT_EQ(run(exact + " "), "");
    EXPECT_FALSE(fs::exists(bridge.refreshPath(account.id)));

    // Uninstalling removes the manifest, and without it the helper prints nothing and starts no
    // tool: the one start counted is from the first run.
    bridge.uninstall(account);
    EXPECT_EQ(run(statusInput()), "");
    EXPECT_EQ(tools.starts("claude"), 1u);
}

TEST_F(StatusLineFixture, RunsOnlyWhatAPrivateManifestOfThisAccountNames) {
    // "ran" shows that the manifest was accepted. Each mode is put back after its check, so every
    // refusal below has a single cause.
    connect("printf ran");
    EXPECT_EQ(run(statusInput()), "ran");

    // A folder that others can write to could hold anyone's command.
    ::chmod(bridge.root.c_str(), 0777);
    EXPECT_EQ(run(statusInput()), "");
    ::chmod(bridge.root.c_str(), 0700);

    ::chmod(bridge.manifestPath(account.id).c_str(), 0622);
    EXPECT_EQ(run(statusInput()), "");
    ::chmod(bridge.manifestPath(account.id).c_str(), 0600);

    // Another account's manifest copied under this id.
    const Uuid otherId = Uuid::random();
    // copy_file carries the permissions over, so the copy is as private as the original. What
    // differs is the account id inside, which does not match the file's name.
    fs::copy_file(bridge.manifestPath(account.id), bridge.manifestPath(otherId));
    EXPECT_EQ(runStatusLineHelper(bridge, otherId, statusInput(), context), "");

    // A manifest reached through a link is not taken either.
    const std::string moved = tools.root() + "/manifest.json";
    // Renaming keeps content and mode, so only the link stands between this manifest and an
    // accepted one.
    fs::rename(bridge.manifestPath(account.id), moved);
    fs::create_symlink(moved, bridge.manifestPath(account.id));
    EXPECT_EQ(run(statusInput()), "");
}

TEST_F(StatusLineFixture, PreviousCommandOutputIsPrintedByteForByte) {
    const std::string copy = tools.root() + "/input-copy";
    // The command saves its input, prints without a final newline and exits with 3. The output
    // must come through unchanged, with no newline added and despite the failing status.
    connect("cat > '" + copy + "'; printf 'word\\tnext'; exit 3");
    const std::string input = statusInput() + std::string(1'500'000, ' ');  // more than a pipe holds
    EXPECT_EQ(run(input), "word\tnext");
    EXPECT_EQ(readText(copy), input);
    EXPECT_EQ(tools.starts("claude"), 1u);  // the cache is still refreshed
}

TEST_F(StatusLineFixture, PreviousCommandThatIgnoresItsInputDoesNotDisturbTheRun) {
    // `echo` exits without reading, so most of the input is still unwritten when its end closes.
    // That must neither end the helper nor lose the output.
    connect("echo quick");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(statusInput() + std::string(1'000'000, ' ')), "quick\n");
    EXPECT_LT(secondsSince(start), 2);
}

TEST_F(StatusLineFixture, SlowPreviousCommandIsStoppedAndPrintsNothing) {
    // Checked on a fresh context, because the fixture's own limit is shortened below to keep the
    // test quick.
    EXPECT_EQ(StatusLineContext().previousCommandTimeLimit, 8);
    // "early" is written well before the limit, yet it must not appear: output of a stopped
    // command is dropped whole, not printed in part.
    connect("echo early; sleep 10");
    context.previousCommandTimeLimit = 0.4;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(statusInput()), "");
    // The refresh before runs a tool too; the command itself would take 10 s.
    EXPECT_GE(secondsSince(start), 0.4);
    EXPECT_LT(secondsSince(start), 0.4 + 2);
}

TEST(StatusLineProcessTest, ArgumentRules) {
    const std::string id = Uuid::random().text();
    // Accepted arguments are exactly a valid id and an absolute, existing folder. Each row breaks
    // that in one way, and the result is still exit status 0 with no output.
    const std::vector<std::vector<std::string>> quiet{
        {"--claude-statusline"},
        {"--claude-statusline", id},
        {"--claude-statusline", id, "/tmp", "extra"},
        {"--claude-statusline", "not-a-uuid", "/tmp"},
        {"--claude-statusline", id, "relative/folder"},
        {"--claude-statusline", id, "/nonexistent/folder"},
    };
    for (const auto& arguments : quiet) {
        const auto result = runPerchlight(arguments, statusInput());
        EXPECT_EQ(result.outcome, ProcessResult::Outcome::exited) << arguments.size();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, "");
    }
}

TEST_F(StatusLineFixture, EndToEndAsClaudeCodeRunsIt) {
    connect();
    // A position of 0 means the command starts with this text. The last apostrophe opens the
    // quoted bridge folder, whose path is not compared here.
    EXPECT_EQ(settingsCommand().find("'" + perchlightPath() + "' --claude-statusline " + account.id.text() + " '"), 0u);

    auto result = runAsClaudeCode(statusInput());
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, "5h: 42% \u00B7 7d: 10%\n");
    EXPECT_EQ(tools.starts("claude"), 1u);
    EXPECT_EQ(bridge.readCachedUsage(account, signedIn).windows.size(), 2u);

    result = runAsClaudeCode(statusInput(43));
    EXPECT_EQ(result.standardOutput, "5h: 43% \u00B7 7d: 10%\n");
    EXPECT_EQ(tools.starts("claude"), 1u);  // within 15 seconds: no refresh

    // The child process reads the real clock, so the files are aged by 20 seconds instead of
    // having the test wait out the 15.
    const Date past = Date::now().adding(-20);
    setModificationTime(bridge.refreshPath(account.id), past);
    setModificationTime(bridge.usagePath(account.id), past);
    runAsClaudeCode(statusInput(44));
    EXPECT_EQ(tools.starts("claude"), 2u);
    EXPECT_EQ(bridge.readCachedUsage(account, signedIn).windows.at(0).usedPercent, 44);

    std::string oversize = statusInput();
    // One byte over the limit, this time through the real process and its standard input.
    oversize.resize(2'000'001, ' ');
    EXPECT_EQ(runAsClaudeCode(oversize).standardOutput, "");
}

TEST_F(StatusLineFixture, EndToEndPreviousCommandRunsInClaudeCodesFolder) {
    TemporaryFolder project;
    connect("pwd; cat");
    const auto result = runAsClaudeCode("{}", project.path());
    EXPECT_TRUE(result.succeeded());
    // The path is made canonical because `pwd` is expected to name the physical folder, even if
    // the temporary path runs through a link. The "{}" after it is the input, echoed by `cat`.
    EXPECT_EQ(result.standardOutput, fs::canonical(project.path()).string() + "\n{}");
}
