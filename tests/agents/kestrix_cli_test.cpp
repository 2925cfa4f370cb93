/*
 * Runs the command line transport against a shell script that stands in for the real tool. Each
 * test writes the replies or shell behaviour it wants into the script's folder, sends request
 * lines through a transport, and reads back the result, the error code and whether the request may
 * have been delivered. An exchange first lists the machines and only then runs its own command, so
 * the constructor prepares a listing and call logs start with it. The last test puts a whole
 * client on top of the same transport.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "agents/kestrix_cli.h"
#include "agents/kestrix_client.h"
#include "agents/kestrix_endpoint.h"
#include "deep_json.h"
#include "temporary_folder.h"

using namespace perchlight;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Has the accepted form: exactly 32 lower-case hex digits. The refused ids below each break one
// part of that.
const std::string knownMachineID = "0123456789abcdef0123456789abcdef";

// The fake tool copied into a folder of its own with its answers.
class FakeKestrix {
public:
    // Copies the script into a private folder, so replies and logs of one test cannot reach
    // another. The folder for replies must exist before the first answer, because opening an
    // output file does not create folders.
    FakeKestrix() {
        tool_ = folder_.path() + "/kestrix";
        fs::copy_file(build_paths::built("tests/agents/fake_kestrix.sh"), tool_);
        // The copy must be executable, or the runner could not start it.
        fs::permissions(tool_, fs::perms::owner_all);
        fs::create_directory(folder_.path() + "/replies");
        // Matches machine(), so the check before each exchange passes unless a test changes one
        // side.
        answer("machine list --json", json::array({machineJSON()}).dump());
    }

    const std::string& tool() const { return tool_; }

    static json machineJSON(std::string id = knownMachineID, bool enabled = true) {
        return json{
            {"id", id}, {"label", "Build box"}, {"target", "build.lan"}, {"session", "main"}, {"enabled", enabled}};
    }
    // Built from the same JSON as the listing, which keeps the expected machine and the listed one
    // equal field by field.
    static KestrixMachine machine() { return machineJSON().get<KestrixMachine>(); }

    // Prints `output` for these arguments (without "--machine <id>").
    void answer(const std::string& arguments, const std::string& output) const {
        // Binary mode keeps bytes such as an invalid UTF-8 sequence as they are. The temporary
        // stream closes at the end of the statement, so the file is complete before the tool can
        // run.
        std::ofstream(replyPath(arguments), std::ios::binary) << output;
    }
    // Runs `shell` for these arguments.
    void behave(const std::string& arguments, const std::string& shell) const {
        std::ofstream(replyPath(arguments) + ".sh") << shell << "\n";
    }

    // Returns one line per run of the tool, in order. Without a log the result is empty, which is
    // how a test sees that nothing ran.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream log(folder_.path() + "/calls.log");
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }
    // Removing a log that does not exist is no error, so this can be called at any time.
    void clearCalls() const { fs::remove(folder_.path() + "/calls.log"); }
    std::string read(const std::string& name) const {
        std::ifstream file(folder_.path() + "/" + name);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    // Each call builds a new tool object with its own runner. The timeout is in seconds and the
    // limit in bytes of output.
    KestrixCLI cli(double timeout = 8, std::size_t limit = KestrixCommand::defaultOutputLimit) const {
        return KestrixCLI(tool_, std::make_shared<KestrixCommand>(timeout, limit));
    }

private:
    std::string replyPath(const std::string& arguments) const {
        // Spaces and slashes become underscores to give one flat file name: "agent get p1" is
        // stored as "agent_get_p1".
        std::string name = arguments;
        for (char& c : name)
            if (c == ' ' || c == '/') c = '_';
        return folder_.path() + "/replies/" + name;
    }

    TemporaryFolder folder_;
    std::string tool_;
};

// The fixed id lets tests check that a reply carries the id of the request and not one made up by
// the tool.
std::string request(const std::string& method, json params = json::object(), std::string id = "REQ-1") {
    return json{{"id", id}, {"method", method}, {"params", params}}.dump();
}

// After an exchange either the reply or the code is set. An unset deliveryPossible means that a
// plain error was thrown, which is different from a wrapped failure that says false.
struct Outcome {
    std::optional<json> reply;
    std::optional<KestrixError::Code> code;
    std::optional<bool> deliveryPossible;  // set for wrapped failures
};

// Turns both kinds of failure into values, so a test can compare them in a table. A returned line
// that is not JSON is not caught here and fails the test.
Outcome exchangeWith(const KestrixTransport& transport, const std::string& line,
                     KestrixCancellation cancellation = {}) {
    Outcome outcome;
    try {
        outcome.reply = json::parse(transport.exchange(line, "", cancellation));
    } catch (const KestrixTransportFailure& failure) {
        outcome.code = failure.cause().code();
        outcome.deliveryPossible = failure.deliveryPossible();
    } catch (const KestrixError& error) {
        outcome.code = error.code();
    }
    return outcome;
}

// An empty result means that the listing succeeded.
std::optional<KestrixError::Code> machinesError(const KestrixCLI& cli) {
    try {
        cli.machines({});
    } catch (const KestrixError& error) {
        return error.code();
    }
    return std::nullopt;
}

}  // namespace

TEST(KestrixCommandLine, MachineListKeepsEnabledMachinesWithPlainIds) {
    FakeKestrix fake;
    fake.answer(
        "machine list --json",
        json::array({FakeKestrix::machineJSON(), FakeKestrix::machineJSON(std::string(32, 'f'), false)}).dump());
    // The second machine has a valid id but is disabled, so it is left out without an error.
    EXPECT_EQ(fake.cli().machines({}), std::vector<KestrixMachine>{FakeKestrix::machine()});

    // One bad entry refuses the whole listing. The repeated id counts even though its second entry
    // is disabled, so disabled entries are checked too and not just skipped. The option-like id
    // has the right length of 32, so it is the dash that refuses it.
    const struct {
        const char* name;
        std::string output;
    } refused[] = {
        {"upper-case hex", json::array({FakeKestrix::machineJSON("0123456789ABCDEF0123456789abcdef")}).dump()},
        {"31 characters", json::array({FakeKestrix::machineJSON(std::string(31, 'a'))}).dump()},
        {"option-like id", json::array({FakeKestrix::machineJSON("-" + std::string(31, 'a'))}).dump()},
        {"repeated id",
         json::array({FakeKestrix::machineJSON(), FakeKestrix::machineJSON(knownMachineID, false)}).dump()},
        {"not an array", FakeKestrix::machineJSON().dump()},
        {"missing field", "[{\"id\":\"" + knownMachineID + "\"}]"},
        {"not JSON", "machines: none"},
    };
    for (const auto& c : refused) {
        fake.answer("machine list --json", c.output);
        EXPECT_EQ(machinesError(fake.cli()), KestrixError::malformedResponse) << c.name;
    }

    // The output would be a valid empty list; the exit status decides, so a failed tool is not
    // mistaken for one without machines.
    fake.behave("machine list --json", "echo '[]'; exit 1");
    EXPECT_EQ(machinesError(fake.cli()), KestrixError::machineUnavailable);
}

TEST(KestrixCommandLine, WithoutTheToolThereAreNoMachines) {
    TemporaryFolder empty;
    // These fixed places do not depend on the environment, so a tool installed there would be
    // found whatever PATH says.
    for (const char* fixed : {"/home/linuxbrew/.linuxbrew/bin/kestrix", "/usr/local/bin/kestrix"})
        if (fs::exists(fixed)) GTEST_SKIP() << fixed << " is installed";
    // Saved before the change, because later tests in this process use the same environment.
    const std::string savedPath = ::getenv("PATH") ? ::getenv("PATH") : "";
    const std::string savedHome = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("PATH", (empty.path() + ":relative").c_str(), 1);
    ::setenv("HOME", empty.path().c_str(), 1);
    // PATH now holds an empty folder and a relative entry, and HOME is the empty folder, so the
    // search finds nothing.
    const KestrixCLI cli;
    const auto machines = cli.machines({});
    // Listing and exchange both run before the environment is put back; the checks wait until
    // after it.
    const auto outcome = exchangeWith(*cli.transport(FakeKestrix::machine()), request("ping"));
    ::setenv("PATH", savedPath.c_str(), 1);
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_TRUE(machines.empty());
    // A missing tool is a normal state for listing, but an exchange with a machine needs it and
    // fails.
    EXPECT_EQ(outcome.code, KestrixError::machineUnavailable);
}

// Requests become an argument list and not a shell line, so "p 1" stays one argument without
// quoting. A read asks for text even when the request says "ansi".
TEST(KestrixCommandLine, ArgumentsPerMethod) {
    const struct {
        std::string method;
        json params;
        std::vector<std::string> arguments;
    } cases[] = {
        {"ping", json::object(), {"status", "server"}},
        {"agent.list", json::object(), {"agent", "list"}},
        {"workspace.list", json::object(), {"workspace", "list"}},
        {"agent.get", {{"target", "p1"}}, {"agent", "get", "p1"}},
        {"agent.read",
         {{"target", "p1"}, {"source", "visible"}, {"format", "ansi"}},
         {"agent", "read", "p1", "--source", "visible", "--format", "text"}},
        {"pane.process_info", {{"pane_id", "p1"}}, {"pane", "process-info", "--pane", "p1"}},
        {"agent.focus", {{"target", "p 1"}}, {"agent", "focus", "p 1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(commandArguments(c.method, c.params), c.arguments) << c.method;

    // The first two rows are methods without a command; names match by exact case. The others lack
    // a usable argument: it is absent, empty or not a string, starts with a dash, or holds a zero
    // byte. The explicit length 4 keeps that byte inside the test string.
    const struct {
        std::string method;
        json params;
    } refused[] = {
        {"agent.prompt", {{"target", "p1"}, {"text", "hi"}}},
        {"Agent.get", {{"target", "p1"}}},
        {"agent.get", json::object()},
        {"agent.get", {{"target", ""}}},
        {"agent.get", {{"target", 7}}},
        {"agent.get", {{"target", "--all"}}},  // would become an option
        {"agent.focus", {{"target", std::string("p1\0x", 4)}}},  // would be cut short
        {"agent.read", {{"target", "p1"}}},
    };
    for (const auto& c : refused) {
        try {
            commandArguments(c.method, c.params);
            // Reached only when nothing was thrown, so an accepted request counts as a failure.
            ADD_FAILURE() << c.method << " " << c.params.dump();
        } catch (const KestrixError& error) {
            EXPECT_EQ(error.code(), KestrixError::malformedResponse);
        }
    }
}

// The status text is read as "key: value" lines. In "version: 1:2:3 " only the first colon
// separates, giving "1:2:3", and of two protocol lines the later "+23" gives 23. "version: " with
// a space is an empty version, while "version:" counts as missing and refuses the status.
TEST(KestrixCommandLine, StatusOutputBecomesAPingReply) {
    FakeKestrix fake;
    const auto transport = fake.cli().transport(FakeKestrix::machine());
    const struct {
        const char* name;
        std::string output;
        std::optional<json> result;
    } cases[] = {
        {"plain", "status: running\nversion: 0.9.2\nprivate_protocol: 22\n",
         json{{"version", "0.9.2"}, {"protocol", 22}}},
        {"colons kept, last key wins, junk ignored",
         "::status:running\nversion: 1:2:3 \nno colon here\nprivate_protocol: 21\nprivate_protocol:+23\n",
         json{{"version", "1:2:3"}, {"protocol", 23}}},
        {"empty version", "status: running\nversion: \nprivate_protocol: -4", json{{"version", ""}, {"protocol", -4}}},
        {"stopped", "status: stopped\nversion: 1\nprivate_protocol: 22", std::nullopt},
        {"no version", "status: running\nversion:\nprivate_protocol: 22", std::nullopt},
        {"protocol not an integer", "status: running\nversion: 1\nprivate_protocol: 22.5", std::nullopt},
        {"status in another case", "status: Running\nversion: 1\nprivate_protocol: 22", std::nullopt},
    };
    for (const auto& c : cases) {
        fake.answer("status server", c.output);
        const auto outcome = exchangeWith(*transport, request("ping"));
        if (c.result) {
            ASSERT_TRUE(outcome.reply) << c.name;
            // The tool's text has no id, so the reply is given the id of the request.
            EXPECT_EQ(*outcome.reply, (json{{"id", "REQ-1"}, {"result", *c.result}})) << c.name;
        } else {
            EXPECT_EQ(outcome.code, KestrixError::machineUnavailable) << c.name;
            EXPECT_FALSE(outcome.deliveryPossible) << c.name;  // a plain error
        }
    }
    // The file holds the machine id the tool was last called with, which shows that the status was
    // asked of that machine.
    EXPECT_EQ(fake.read("machine"), knownMachineID + "\n");
}

TEST(KestrixCommandLine, RepliesFromToolOutput) {
    FakeKestrix fake;
    const auto transport = fake.cli().transport(FakeKestrix::machine());

    fake.answer("agent list", "{\"id\":\"tool-made\",\"result\":{\"agents\":[]}}\n");
    auto outcome = exchangeWith(*transport, request("agent.list"));
    ASSERT_TRUE(outcome.reply);
    // The tool's own id "tool-made" is replaced by the request's, because a client matches replies
    // by id.
    EXPECT_EQ(*outcome.reply, (json{{"id", "REQ-1"}, {"result", {{"agents", json::array()}}}}));

    fake.answer("agent read p1 --source visible --format text", "\xE2\x80\xBA\n");
    outcome =
        exchangeWith(*transport, request("agent.read", {{"target", "p1"}, {"source", "visible"}, {"format", "ansi"}}));
    ASSERT_TRUE(outcome.reply);
    // The tool prints bare screen text, so the other fields are filled in: the pane comes from the
    // request, the revision is 0, and the read is marked as not verified.
    EXPECT_EQ((*outcome.reply)["result"]["read"], (json{{"pane_id", "p1"},
                                                        {"text", "\xE2\x80\xBA\n"},
                                                        {"revision", 0},
                                                        {"truncated", false},
                                                        {"metadata_verified", false}}));

    // Each output comes from a command that ran and ended well, so delivery counts as possible
    // although the reply is unusable. Text that is not UTF-8 is refused here, before it would have
    // to go into a JSON string.
    const struct {
        const char* name;
        std::string arguments;
        std::string method;
        json params;
        std::string output;
    } malformed[] = {
        {"read that is not UTF-8",
         "agent read p1 --source visible --format text",
         "agent.read",
         {{"target", "p1"}, {"source", "visible"}},
         "\xFF\xFE"},
        {"not JSON", "agent get p1", "agent.get", {{"target", "p1"}}, "agent p1: idle"},
        {"no id", "agent get p1", "agent.get", {{"target", "p1"}}, "{\"result\":{}}"},
        {"numeric id", "agent get p1", "agent.get", {{"target", "p1"}}, "{\"id\":1,\"result\":{}}"},
        {"neither result nor error", "agent get p1", "agent.get", {{"target", "p1"}}, "{\"id\":\"x\"}"},
        {"an array", "workspace list", "workspace.list", json::object(), "[]"},
        {"nested too deeply to write out again",
         "agent get p1",
         "agent.get",
         {{"target", "p1"}},
         "{\"id\":\"x\",\"result\":" + test_support::nestedArrays(test_support::stackBreakingDepth) + "}"},
    };
    for (const auto& c : malformed) {
        fake.answer(c.arguments, c.output);
        outcome = exchangeWith(*transport, request(c.method, c.params));
        EXPECT_EQ(outcome.code, KestrixError::malformedResponse) << c.name;
        EXPECT_EQ(outcome.deliveryPossible, true) << c.name;
    }
}

TEST(KestrixCommandLine, EveryExchangeChecksTheMachineFirst) {
    FakeKestrix fake;
    // Same id but another target than the listing gives, as if the machine had been pointed
    // elsewhere since it was chosen.
    auto repointed = FakeKestrix::machine();
    repointed.target = "old-host.lan";
    fake.answer("agent list", "{\"id\":\"x\",\"result\":{\"agents\":[]}}");
    EXPECT_EQ(exchangeWith(*fake.cli().transport(repointed), request("agent.list")).code, KestrixError::changedAgent);
    // Only the listing ran; the agent command was never started on the wrong host.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"machine list --json"}));

    // A new label is still the same machine.
    auto relabelled = FakeKestrix::machine();
    relabelled.label = "Renamed";
    fake.clearCalls();
    EXPECT_TRUE(exchangeWith(*fake.cli().transport(relabelled), request("agent.list")).reply);
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"machine list --json", "--machine " + knownMachineID + " agent list"}));

    // Replies are never sent to remote agents; nothing of their own runs.
    fake.clearCalls();
    auto outcome =
        exchangeWith(*fake.cli().transport(relabelled), request("agent.prompt", {{"target", "p1"}, {"text", "hi"}}));
    EXPECT_EQ(outcome.code, KestrixError::malformedResponse);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"machine list --json"}));

    fake.clearCalls();
    // "-h" would reach the tool as an option, so the request is refused after the listing and
    // before any command of its own.
    outcome = exchangeWith(*fake.cli().transport(relabelled), request("agent.get", {{"target", "-h"}}));
    EXPECT_EQ(outcome.code, KestrixError::malformedResponse);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"machine list --json"}));

    // Three broken request lines: no JSON at all, an id that is a number, and parameters that are
    // an array instead of an object.
    for (const std::string& line :
         {std::string("not json"), json{{"id", 1}, {"method", "ping"}, {"params", json::object()}}.dump(),
          json{{"id", "1"}, {"method", "ping"}, {"params", json::array()}}.dump()})
        EXPECT_EQ(exchangeWith(*fake.cli().transport(relabelled), line).code, KestrixError::malformedResponse) << line;
}

TEST(KestrixCommandLine, RunnerLimitsAndEnvironment) {
    FakeKestrix fake;
    // The machine listing goes through the same runner first, so the limits below must leave room
    // for it as well.
    const auto run = [&](const KestrixCLI& cli, KestrixCancellation cancellation = {}) {
        return exchangeWith(*cli.transport(FakeKestrix::machine()), request("agent.list"), cancellation);
    };
    // A complete valid reply, put in front of a misbehaviour to show that good output alone is not
    // enough.
    const std::string wrap = "printf '{\"id\":\"x\",\"result\":{\"agents\":[]}}'; ";

    // The limit counts bytes of output: exactly the limit passes.
    fake.behave("agent list",
                "printf '{\"id\":\"x\",\"result\":{\"agents\":[]}}'; head -c 967 /dev/zero | tr '\\0' ' '");
    // The JSON is 33 bytes long and 967 spaces bring it to exactly 1000. The next case adds one
    // space, which makes 1001 and goes over.
    EXPECT_TRUE(run(fake.cli(8, 1000)).reply);
    fake.behave("agent list",
                "printf '{\"id\":\"x\",\"result\":{\"agents\":[]}}'; head -c 968 /dev/zero | tr '\\0' ' '");
    auto outcome = run(fake.cli(8, 1000));
    EXPECT_EQ(outcome.code, KestrixError::outputTooLarge);
    EXPECT_EQ(outcome.deliveryPossible, true);

    // 1048576 bytes is the default limit, and one byte more is too much. The two error codes tell
    // the cases apart: the first output is blank but was accepted by the runner.
    fake.behave("agent list", "head -c 1048576 /dev/zero | tr '\\0' ' '");
    EXPECT_EQ(run(fake.cli()).code, KestrixError::malformedResponse);  // read whole, then refused as JSON
    fake.behave("agent list", "head -c 1048577 /dev/zero | tr '\\0' ' '");
    EXPECT_EQ(run(fake.cli()).code, KestrixError::outputTooLarge);

    // Long enough for the machine listing before it on a loaded machine.
    fake.behave("agent list", wrap + "exec >&-; sleep 8");
    // The script closes its output and keeps running. End of output must not count as the end of
    // the command, so the runner waits for the exit until its two seconds are over.
    auto start = std::chrono::steady_clock::now();
    outcome = run(fake.cli(2));
    EXPECT_EQ(outcome.code, KestrixError::timeout);
    EXPECT_EQ(outcome.deliveryPossible, true);
    // Below the script's sleep of 8 seconds, so passing shows that the command was given up and
    // not waited for.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 6.0);

    fake.behave("agent list", wrap + "exit 1");
    outcome = run(fake.cli());
    EXPECT_EQ(outcome.code, KestrixError::machineUnavailable);
    // The command had run when it failed, so it may already have had an effect.
    EXPECT_EQ(outcome.deliveryPossible, true);

    fake.behave("agent list", wrap);
    ::setenv("NO_COLOR", "0", 1);
    EXPECT_TRUE(run(fake.cli()).reply);
    ::unsetenv("NO_COLOR");
    // NO_COLOR was "0" in this process, yet the tool saw "1": the runner's own value replaces an
    // inherited one. The tool also runs in the root folder and not in the test's.
    EXPECT_EQ(fake.read("environment"), "SSH_ASKPASS_REQUIRE=never NO_COLOR=1 PWD=/\n");

    // Cancelled once the command runs, not while the machines are listed
    // first (which a loaded machine can stretch past any fixed delay).
    fake.behave("agent list", ": > \"$here/started\"; sleep 5");
    const std::string started = fs::path(fake.tool()).parent_path() / "started";
    KestrixCancellation cancellation;
    // The token is captured by copy, and cancelling the copy must reach the waiting command, so
    // copies share their state. The thread waits for the marker file and then a little longer, so
    // the command is surely running.
    std::thread canceller([cancellation, started] {
        while (!fs::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancellation.cancel();
    });
    start = std::chrono::steady_clock::now();
    outcome = run(fake.cli(), cancellation);
    // Joined before the checks, because a thread that is still joinable ends the program when it
    // is destroyed.
    canceller.join();
    EXPECT_EQ(outcome.code, KestrixError::cancelled);
    EXPECT_EQ(outcome.deliveryPossible, true);
    // The script sleeps 5 seconds, so less than 3 shows that cancelling ended the wait early.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
}

// Calls the runner directly, without a machine listing. When the program never started, the
// failure must say that delivery was impossible, since callers report an uncertain delivery
// otherwise.
TEST(KestrixCommandLine, RunnerFailuresBeforeTheStartCannotHaveDelivered) {
    FakeKestrix fake;
    KestrixCancellation cancelled;
    cancelled.cancel();
    try {
        KestrixCommand().run(fake.tool(), {"agent", "list"}, cancelled);
        ADD_FAILURE();
    } catch (const KestrixTransportFailure& failure) {
        EXPECT_EQ(failure.cause().code(), KestrixError::cancelled);
        EXPECT_FALSE(failure.deliveryPossible());
    }
    // The tool left no log, so the cancelled token was noticed before the start.
    EXPECT_TRUE(fake.calls().empty());

    TemporaryFolder folder;
    // The file exists but is neither executable nor a program, so starting it fails.
    const std::string notAProgram = folder.path() + "/kestrix";
    std::ofstream(notAProgram) << "plain text";
    try {
        KestrixCommand().run(notAProgram, {"agent", "list"}, {});
        ADD_FAILURE();
    } catch (const KestrixTransportFailure& failure) {
        EXPECT_EQ(failure.cause().code(), KestrixError::machineUnavailable);
        EXPECT_FALSE(failure.deliveryPossible());
    }
}

TEST(KestrixCommandLine, ClientWorksUnchangedOverTheTool) {
    FakeKestrix fake;
    // The list and both looks of an observation return this same agent, so its state does not seem
    // to move between them.
    const json agent = {{"pane_id", "p1"},  {"terminal_id", "t1"},    {"workspace_id", "w1"}, {"tab_id", "tab"},
                        {"agent", "codex"}, {"agent_status", "idle"}, {"revision", 4},        {"state_change_seq", 2}};
    fake.answer("status server", "status: running\nversion: 0.9.4\nprivate_protocol: 22\n");
    fake.answer("agent list", json{{"id", "a"}, {"result", {{"agents", {agent}}}}}.dump());
    fake.answer("workspace list",
                json{{"id", "b"}, {"result", {{"workspaces", {{{"workspace_id", "w1"}, {"label", "Site"}}}}}}}.dump());
    fake.answer("agent get p1", json{{"id", "c"}, {"result", {{"agent", agent}}}}.dump());
    fake.answer(
        "pane process-info --pane p1",
        json{{"id", "d"}, {"result", {{"process_info", {{"pane_id", "p1"}, {"foreground_process_group_id", 50}}}}}}
            .dump());
    fake.answer("agent read p1 --source visible --format text", "Done.\n\xE2\x80\xBA\n");
    fake.answer("agent focus p1", json{{"id", "e"}, {"result", {{"type", "focused"}}}}.dump());

    const auto cli = fake.cli();
    const auto machines = cli.machines({});
    ASSERT_EQ(machines.size(), 1u);
    // The client gets the machine as the listing returned it, so the check before each exchange
    // finds the same target.
    const KestrixClient client("", cli.transport(machines[0]), machines[0], "Workstation");
    KestrixCancellation cancellation;

    EXPECT_EQ(client.server(cancellation), (KestrixServer{"0.9.4", 22}));
    const auto agents = client.agents(cancellation);
    ASSERT_EQ(agents.size(), 1u);
    // A remote id also carries the machine id, which keeps equal pane and terminal ids on two
    // machines apart.
    EXPECT_EQ(agents[0].id(), "remote:" + knownMachineID + ":p1:t1");
    EXPECT_EQ(agents[0].workspaceName, "Site");
    // The machine's label is used, not the local computer's name that was given to the client.
    EXPECT_EQ(agents[0].machineName, "Build box");

    const auto observation = client.observation(agents[0], cancellation);
    EXPECT_EQ(observation.output.text, "Done.\n\xE2\x80\xBA\n");
    EXPECT_FALSE(observation.canReply());  // remote reads are never verified
    try {
        client.reply("go on", observation, cancellation);
        ADD_FAILURE();
    } catch (const KestrixError& error) {
        EXPECT_EQ(error.code(), KestrixError::notReady);
    }
    // The focus itself worked; there is just no local server process to report for a remote
    // machine.
    EXPECT_EQ(client.focus(agents[0], cancellation), std::nullopt);
    EXPECT_EQ(fake.calls().back(), "--machine " + knownMachineID + " agent focus p1");
}
