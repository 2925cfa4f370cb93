/*
 * Tests how provider tools are found, given an environment and signed in to, and how a child
 * process is run, read and stopped. Instead of mocks, FakeTools links a real scripted program
 * under a provider's name and writes its actions beside it. The tests start that program through
 * CLIProcess, runOneShot or UsageCLI::detect, then look at its output, the kind of failure or its
 * record of calls. Reading goes on until the output ends or a deadline, a cancellation or the
 * output cap stops it. Timing checks keep their upper bound below the time the tool would take if
 * left alone.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>

#include "usage/cli_process.h"
#include "usage/usage_tools.h"
#include "deep_json.h"
#include "usage_test_support.h"

using namespace perchlight;
using namespace usage_test;
using nlohmann::json;

namespace {

// Writes a small script for the search tests, which look at its place and permissions and never
// run it. Pass false for a file that exists but may not be executed.
void makeExecutable(const std::string& path, bool executable = true) {
    writeText(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// A CLIProcess reading a fake tool that runs `actions` for any command.
std::unique_ptr<CLIProcess> started(const FakeTools& tools, const json& actions, double timeout = 5,
                                    UsageCancellation token = {}) {
    // The program link and its scenario lie in the temporary folder of `tools`, so `tools` must
    // outlive the returned process. Callers declare it first for that reason.
    const auto tool = tools.install("codex", {{"commands", {{"*", actions}}}});
    auto process = std::make_unique<CLIProcess>(timeout, token);
    process->launch(tool, {"run"}, std::nullopt);
    // Closes the tool's input at once, so a test that wants to write to the tool cannot use this
    // helper.
    process->closeInput();
    return process;
}

}  // namespace

TEST(UsageToolsTest, FindPrefersFixedFoldersAndSkipsRelativeAndNonExecutableEntries) {
    TemporaryFolder folder;
    const std::string fixed = folder.path() + "/fixed", early = folder.path() + "/early",
                      late = folder.path() + "/late";
    // Both copies can be run, so only the order decides, and the fixed folder wins over PATH.
    makeExecutable(early + "/codex");
    makeExecutable(fixed + "/codex");
    EXPECT_EQ(UsageCLI::find(AIProvider::codex, ToolLookup{{fixed}, early}), fixed + "/codex");

    makeExecutable(late + "/claude");
    // This copy comes first on PATH but has mode 0644, so the search has to go on to the next
    // folder.
    makeExecutable(early + "/claude", false);
    EXPECT_EQ(UsageCLI::find(AIProvider::claude, ToolLookup{{fixed}, early + ":" + late}), late + "/claude");

    // Only absolute PATH entries count: the current folder never supplies a tool.
    const auto previous = std::filesystem::current_path();
    // The current folder now holds a claude that can be run, so honouring a relative entry would
    // find it. The text ".::" splits into a dot and two empty entries, and shells read an empty
    // entry as the current folder.
    std::filesystem::current_path(late);
    EXPECT_FALSE(UsageCLI::find(AIProvider::claude, ToolLookup{{}, ".::"}));
    EXPECT_FALSE(UsageCLI::find(AIProvider::claude, ToolLookup{{}, ""}));
    // Leaves the folder again before the temporary folder is removed.
    std::filesystem::current_path(previous);

    const auto lookup = ToolLookup::make("/home/me", "/x");
    EXPECT_EQ(lookup.fixedFolders,
              (std::vector<std::string>{"/usr/local/bin", "/home/me/.local/bin", "/home/me/.npm-global/bin"}));
}

TEST(UsageToolsTest, EnvironmentRemovesProviderVariablesAndPointsAtTheFolder) {
    // Mixes what must go, a foreign CLAUDE_CONFIG_DIR and each provider variable, with what must
    // stay. Comparing complete maps below means that a single leftover fails the test.
    ToolEnvironment base{{"PATH", "/bin"}, {"CLAUDE_CONFIG_DIR", "/elsewhere"}, {"HOME", "/home/me"}};
    for (const auto& variable : UsageCLI::providerVariables) base[variable] = "secret";

    const auto own = AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Work",
                                          "/home/me/.perchlight-claude-abc123", std::nullopt, "/home/me");
    const auto defaults =
        AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Me", "/home/me/.claude", std::nullopt, "/home/me");
    const auto ownEnvironment = UsageCLI::environment(own, base);
    EXPECT_EQ(ownEnvironment, (ToolEnvironment{{"PATH", "/bin"},
                                               {"HOME", "/home/me"},
                                               {"NO_COLOR", "1"},
                                               {"CLAUDE_CONFIG_DIR", "/home/me/.perchlight-claude-abc123"}}));
    // For the default folder CLAUDE_CONFIG_DIR is left out altogether and not set to the default
    // path.
    EXPECT_EQ(UsageCLI::environment(defaults, base),
              (ToolEnvironment{{"PATH", "/bin"}, {"HOME", "/home/me"}, {"NO_COLOR", "1"}}));
}

TEST(UsageToolsTest, ShellQuoteAndSignInCommand) {
    EXPECT_EQ(UsageCLI::shellQuote("plain"), "'plain'");
    // Nothing can be escaped inside single quotes in a shell. The quote therefore ends the string,
    // follows as an escaped character and opens a new string.
    EXPECT_EQ(UsageCLI::shellQuote("it's"), "'it'\\''s'");

    // With no folders to search the tool is not found, and the command falls back to its bare
    // name.
    const ToolLookup nothing{{}, ""};
    const auto own = AIUsageAccount::make(Uuid::random(), AIProvider::codex, "W", "/home/me/.perchlight-codex-0a1b2c",
                                          std::nullopt, "/home/me");
    // The folder is made first, and "&&" keeps the login from running if that fails.
    EXPECT_EQ(
        UsageCLI::signInCommand(own, nothing),
        "mkdir -p '/home/me/.perchlight-codex-0a1b2c' && CODEX_HOME='/home/me/.perchlight-codex-0a1b2c' 'codex' login");
    const auto defaults =
        AIUsageAccount::make(Uuid::random(), AIProvider::claude, "W", "/home/me/.claude", std::nullopt, "/home/me");
    // The command runs in the user's own shell, which may export CLAUDE_CONFIG_DIR. For the
    // default folder env -u removes it, or the sign-in could land in another folder.
    EXPECT_EQ(UsageCLI::signInCommand(defaults, nothing),
              "mkdir -p '/home/me/.claude' && env -u CLAUDE_CONFIG_DIR 'claude' auth login");

    FakeTools tools;
    tools.install("codex", json::object());
    // Once the tool is found its full quoted path is used, so the command does not depend on the
    // PATH of the shell it is run in.
    EXPECT_EQ(UsageCLI::signInCommand(own, tools.lookup()),
              "mkdir -p '/home/me/.perchlight-codex-0a1b2c' && CODEX_HOME='/home/me/.perchlight-codex-0a1b2c' '" +
                  tools.tool("codex") + "' login");
}

TEST(UsageToolsTest, DetectReadsTheVersionOrSaysInstalled) {
    FakeTools tools;
    EXPECT_FALSE(UsageCLI::detect(AIProvider::codex, tools.lookup()));

    struct Case {
        json actions;
        std::string version;
    };
    const std::string longVersion(200, 'v');
    // The version is trimmed and cut to 80 characters, and text beyond ASCII comes through
    // unchanged. A silent tool gives an empty version, which is not the same as "Installed": that
    // stands for output that could not be used, here bytes that are not UTF-8 and a flood one byte
    // over the cap.
    const Case cases[] = {
        {writes("  codex-cli 1.2.3 \n"), "codex-cli 1.2.3"},
        {writes(longVersion), std::string(80, 'v')},
        {writes("caf\u00E9 \u00E9\u0301"), "caf\u00E9 \u00E9\u0301"},
        {json::array(), ""},
        {json::array({{{"writeHex", "fffe"}}}), "Installed"},
        {json::array({{{"flood", 2'000'001}}}), "Installed"},
    };
    for (const auto& c : cases) {
        tools.install("codex", {{"commands", {{"--version", c.actions}}}});
        const auto detected = UsageCLI::detect(AIProvider::codex, tools.lookup());
        ASSERT_TRUE(detected);
        EXPECT_EQ(detected->version, c.version) << c.actions.dump().substr(0, 60);
        EXPECT_EQ(detected->executable, tools.tool("codex"));
    }
    // Installing again replaces the link and the scenario but leaves the record file alone, so the
    // last entry belongs to the latest run.
    const auto record = tools.records("codex").back();
    EXPECT_EQ(record["arguments"], json::array({"--version"}));
    // The tool is started in the root folder, not in the caller's current one.
    EXPECT_EQ(record["directory"], "/");
}

TEST(UsageToolsTest, DetectGivesInstalledForAHangingTool) {
    EXPECT_EQ(UsageCLI::detectionTimeLimit, 5);
    FakeTools tools;
    // The version text arrives at once, but the tool then lingers past the limit. Text from a run
    // that did not finish is not used.
    tools.install("codex", {{"commands", {{"--version", json::array({{{"write", "1.0"}}, {{"sleep", 6}}})}}}});
    const auto start = std::chrono::steady_clock::now();
    // The limit is passed in to keep the test short; the detection limit checked above is 5
    // seconds.
    EXPECT_EQ(UsageCLI::detect(AIProvider::codex, tools.lookup(), 0.3)->version, "Installed");
    EXPECT_LT(secondsSince(start), 0.3 + 1.5);  // the tool would take 6 s
}

TEST(CLIProcessTest, ResponseAssemblesSplitLinesAndKeepsASecondReply) {
    FakeTools tools;
    // Everything before the real reply has to be passed over: plain text, a message without an id,
    // the id "1" as a string, and 1.5, which would match if it were cut to a whole number. The
    // wanted line breaks off inside a key and is completed after a pause, so it has to be joined
    // from separate reads.
    auto process = started(
        tools,
        json::array({
            {{"write",
              "log line\n{\"method\":\"note\"}\n{\"id\":\"1\",\"result\":{}}\n{\"id\":1.5,\"result\":{}}\n{\"id\":1,\"res"}},
            {{"sleep", 0.15}},
            // A whole number written with a fraction part is still the id.
            {{"write", "ult\":{\"a\":1}}\n{\"id\":2.0,\"result\":[1]}\n"}},
            {{"sleep", 5}},
        }));
    EXPECT_EQ(process->response(1), R"({"a":1})");
    // Already read: found without waiting for more output.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(process->response(2), "[1]");
    EXPECT_LT(secondsSince(start), 1.0);  // the tool sleeps 5 s next
}

TEST(CLIProcessTest, ResponseFailures) {
    // A reply needs an object or an array as its result and no error key, not even a null one. The
    // last two rows hold no usable line at all: the output ends without a reply, which is reported
    // as the same kind of failure.
    const json cases[] = {
        writes("{\"id\":1,\"result\":null}\n"),
        writes("{\"id\":1,\"error\":null,\"result\":{}}\n"),
        writes("{\"id\":1}\n"),
        writes("{\"id\":1,\"result\":3}\n"),
        writes("{\"id\":1,\"result\":{}}"),  // no line feed before the end of output
        // Too deep to be read: skipped like any line that is not JSON.
        writes("{\"id\":1,\"result\":" + test_support::nestedArrays(test_support::stackBreakingDepth) + "}\n"),
    };
    for (const auto& actions : cases) {
        FakeTools tools;
        auto process = started(tools, actions);
        EXPECT_EQ(failureOf([&] { process->response(1); }), AIUsageError::Kind::invalidReply) << actions.dump();
    }
}

TEST(CLIProcessTest, AFloodOfJunkLinesIsReadInLinearTime) {
    // The junk comes to 1,250,000 bytes: 900,000 empty lines, 200,000 bytes of "x" lines and
    // 150,000 bytes of broken objects. That stays below the 2,000,000-byte cap, which would
    // otherwise end the reading first.
    std::string junk(900'000, '\n');
    for (int i = 0; i < 100'000; ++i) junk += "x\n";
    for (int i = 0; i < 50'000; ++i) junk += " {\n";  // looks like an object, is not JSON
    FakeTools tools;
    auto process = started(tools, writes(junk + "{\"id\":1,\"result\":{}}\n{\"id\":2,\"result\":[]}\n"), 60);
    // The reading's own work, counted in this thread's processor time: a
    // machine busy with other work makes it take longer, not cost more.
    const double start = threadProcessorSeconds();
    EXPECT_EQ(process->response(1), "{}");
    EXPECT_LT(threadProcessorSeconds() - start, 15.0);  // a front erase per line took minutes
    // Reading stops right after the line that answers, and what follows is kept whole for the next
    // call.
    EXPECT_EQ(process->pending(), "{\"id\":2,\"result\":[]}\n");
}

TEST(CLIProcessTest, OutputCapDeadlineAndCancellation) {
    {
        FakeTools tools;
        // Exactly the cap is still accepted. readAvailable gives false once the output has ended,
        // and what was read collects in pending.
        auto process = started(tools, json::array({{{"flood", 2'000'000}}}));
        while (process->readAvailable()) {}
        EXPECT_EQ(process->pending().size(), 2'000'000u);
    }
    {
        FakeTools tools;
        // One byte more is too much. The tool stays alive afterwards, so the failure comes from
        // the count and not from its exit.
        auto process = started(tools, json::array({{{"flood", 2'000'001}}, {{"sleep", 5}}}));
        EXPECT_EQ(failureOf([&] {
                      while (process->readAvailable()) {}
                  }),
                  AIUsageError::Kind::invalidReply);
    }
    {
        FakeTools tools;
        // The tool writes something before it hangs, and the deadline still applies.
        auto process = started(tools, json::array({{{"write", "{}"}}, {{"hang", true}}}), 0.5);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf([&] {
                      while (process->readAvailable()) {}
                  }),
                  AIUsageError::Kind::timedOut);
        // Bounds loose enough for a loaded machine: never before the limit, nowhere near the hang.
        EXPECT_GE(secondsSince(start), 0.45);
        EXPECT_LT(secondsSince(start), 2.5);
    }
    {
        FakeTools tools;
        UsageCancellation token;
        auto process = started(tools, json::array({{{"hang", true}}}), 10, token);
        // The thread and the process each hold a copy of the token. The cancel only gets through
        // because copies share one state.
        std::thread canceller([token] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            token.cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf([&] {
                      while (process->readAvailable()) {}
                  }),
                  AIUsageError::Kind::cancelled);
        EXPECT_LT(secondsSince(start), 2.5);  // the limit is 10 s
        canceller.join();
    }
    {
        // With a token cancelled beforehand, launch throws before the tool is started, and the
        // empty record shows it.
        UsageCancellation token;
        token.cancel();
        FakeTools tools;
        const auto tool = tools.install("codex", json::object());
        CLIProcess process(5, token);
        EXPECT_EQ(failureOf([&] { process.launch(tool, {}, std::nullopt); }), AIUsageError::Kind::cancelled);
        EXPECT_EQ(tools.starts("codex"), 0u);
    }
}

TEST(CLIProcessTest, StopEndsStubbornToolsAndTheirChildren) {
    FakeTools tools;
    // The tool ignores the polite signal and has a child of its own. "ready" is written after both
    // are set up, so waiting for it keeps stop from arriving too early.
    auto process = started(
        tools, json::array({{{"ignoreTerm", true}}, {{"grandchild", 30}}, {{"write", "ready\n"}}, {{"hang", true}}}));
    while (process->pending().empty()) process->readAvailable();
    const auto start = std::chrono::steady_clock::now();
    process->stop();
    EXPECT_GE(secondsSince(start), 0.25);  // the grace period first
    EXPECT_LT(secondsSince(start), 2.5);  // then killed, not waited for (30 s)
    // Stopping a process that has already been stopped must do nothing.
    EXPECT_NO_THROW(process->stop());
}

TEST(CLIProcessTest, ExitedToolWhoseChildHoldsTheOutputTimesOutAndTheChildIsEnded) {
    FakeTools tools;
    // The tool exits after writing, but its child has inherited the output pipe. A pipe only ends
    // when its last writer closes it, so the reader sees no end and runs into the deadline.
    auto process = started(tools, json::array({{{"grandchild", 30}}, {{"write", "{}"}}}), 0.6);
    EXPECT_EQ(failureOf([&] {
                  while (process->readAvailable()) {}
              }),
              AIUsageError::Kind::timedOut);
    const auto start = std::chrono::steady_clock::now();
    process->stop();  // the grandchild holds the pipe; stop returns at once, having ended it
    EXPECT_LT(secondsSince(start), 2.0);  // the grandchild would hold it 30 s
}

TEST(CLIProcessTest, OneShotIgnoresExitStatusAndTimesOutOnALingeringTool) {
    FakeTools tools;
    // The exit status of 3 is not treated as a failure; the output is what counts.
    const auto failing =
        tools.install("claude", {{"commands", {{"*", json::array({{{"write", "{\"ok\":1}"}}, {{"exit", 3}}})}}}});
    EXPECT_EQ(runOneShot(failing, {"auth"}, std::nullopt, 5, {}), "{\"ok\":1}");

    // Installing under the same name gives the same path, so `failing` now runs this lingering
    // scenario.
    tools.install("claude", {{"commands", {{"*", json::array({{{"write", "{}"}}, {{"sleep", 5}}})}}}});
    // The complete "{}" is there early, but a one-shot run waits for the end of the output and so
    // times out.
    EXPECT_EQ(failureOf([&] { runOneShot(failing, {}, std::nullopt, 0.4, {}); }), AIUsageError::Kind::timedOut);
    // A tool that cannot be started is reported with an exception type of its own, apart from the
    // usage failures.
    EXPECT_THROW(runOneShot(tools.bin() + "/missing", {}, std::nullopt, 1, {}), CLILaunchError);
}

TEST(CLIProcessTest, WritingToAToolThatStoppedReadingFailsWithoutASignal) {
    FakeTools tools;
    const auto tool = tools.install("codex", {{"commands", {{"*", json::array({{{"exit", 0}}})}}}});
    // Launched directly because the started helper closes the input, which this test needs for
    // writing.
    CLIProcess process(5, {});
    process.launch(tool, {}, std::nullopt);
    // Reading to the end and waiting for the exit make sure that nobody holds the other end of the
    // input pipe when the write begins.
    while (process.readAvailable()) {}
    process.waitForExit();
    // Run with SIGPIPE at its default action: only the thread-local block saves us.
    struct sigaction previous {
    }, fallback{};
    // The test support ignores SIGPIPE for the whole process, which would hide a missing block.
    // With the default action a stray signal would end the test program.
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, &previous);
    EXPECT_THROW(process.write(std::string(1 << 20, 'x')), CLIWriteError);
    ::sigaction(SIGPIPE, &previous, nullptr);
}
