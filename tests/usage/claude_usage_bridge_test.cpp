/*
 * Tests the bridge that puts a status line command into a Claude settings file, remembers the
 * entry it replaced in a manifest, and keeps a usage cache per account. Most cases install,
 * disturb the settings or cache, and then check both what is reported and what is left on disk. A
 * refused operation has to leave the user's file as it was, and the manifest has to survive while
 * it is still needed to restore the previous entry. Later tests drive the same bridge through the
 * local reader and the usage service, with fake command line tools in place of the real ones.
 */
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/failure_log.h"
#include "usage/claude_usage_bridge.h"
#include "usage/usage_reading.h"
#include "deep_json.h"
#include "usage_test_support.h"
#include "ai_usage_service_support.h"

using namespace perchlight;
using namespace usage_test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The subscription type is what the placeholder reading later reports as its plan, "max".
const std::string bridgeSignedIn =
    R"({"loggedIn":true,"authMethod":"claude.ai","email":"me@example.com","orgId":"org-1","subscriptionType":"max"})";
// Differs from the first reply in both email and organisation, so a cache written for one must not
// be given to the other.
const std::string otherPerson =
    R"({"loggedIn":true,"authMethod":"claude.ai","email":"you@example.com","orgId":"org-2"})";
const std::string bridgeStatusInput =
    R"({"rate_limits":{"five_hour":{"used_percentage":42.9},"seven_day":{"used_percentage":10}}})";

// The mask keeps the permission bits and the set-id and sticky bits but drops the file type, so
// the result compares directly with 0600. Links are followed. The struct starts zeroed, so a
// missing path gives 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

struct BridgeFixture : ::testing::Test {
    FakeTools tools;
    // Not the default folder, so the tool has to be told about it through CLAUDE_CONFIG_DIR.
    std::string configFolder = tools.home() + "/.perchlight-claude-a1b2c3";
    std::string settings = configFolder + "/settings.json";
    ClaudeUsageBridge bridge{tools.root() + "/data/Perchlight/AIUsage"};
    // The id is fixed because one test spells out the whole command line that contains it.
    AIUsageAccount account = AIUsageAccount::make(*Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
                                                  AIProvider::claude, "Work", configFolder, std::nullopt, tools.home());
    // An existing executable is enough for install, which refuses a missing one. This one is only
    // named in the settings, so it needs no scripted replies.
    std::string executable = tools.install("perchlight", json::object());

    json settingsJson() const { return json::parse(readText(settings)); }
    // The exact text install has to write. Tests compare against it, or append to it to imitate a
    // user's edit.
    std::string command() const { return ClaudeUsageBridge::commandLine(executable, account.id, bridge.root); }
};

}  // namespace

TEST_F(BridgeFixture, CommandLineQuotesBothPaths) {
    // A single-quoted shell string cannot contain an apostrophe, so the quote is closed, an
    // escaped apostrophe is added and the quote is opened again: it's becomes it'\''s.
    EXPECT_EQ(ClaudeUsageBridge::commandLine("/opt/it's/app", account.id, "/tmp/cache"),
              "'/opt/it'\\''s/app' --claude-statusline 3F2504E0-4F89-41D3-9A0C-0305E82C3301 '/tmp/cache'");
}

TEST_F(BridgeFixture, InstallWithoutSettingsCreatesThemAndUninstallRemovesTheEntry) {
    bridge.install(account, executable);
    EXPECT_EQ(settingsJson(), (json{{"statusLine", {{"type", "command"}, {"command", command()}}}}));
    EXPECT_EQ(modeOf(settings), 0600u);
    EXPECT_EQ(modeOf(configFolder), 0700u);
    EXPECT_EQ(modeOf(bridge.manifestPath(account.id)), 0600u);
    EXPECT_TRUE(bridge.isInstalled(account));
    const auto manifest = bridge.readManifest(account.id);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->account, account);
    // There was no entry to replace, so nothing is recorded, and uninstall takes the key out
    // instead of restoring something.
    EXPECT_FALSE(manifest->previous);
    // The manifest file stores the byte fields as Base64 text.
    EXPECT_TRUE(json::parse(readText(bridge.manifestPath(account.id)))["installed"].is_string());

    // Install creates neither of these, so they are put in place by hand to show that uninstall
    // clears them too.
    writeText(bridge.usagePath(account.id), "{}");
    writeText(bridge.refreshPath(account.id), "");
    bridge.uninstall(account);
    // The file itself stays as an empty object, even though install created it; only the entry is
    // taken out.
    EXPECT_EQ(settingsJson(), json::object());
    for (const auto& path :
         {bridge.manifestPath(account.id), bridge.usagePath(account.id), bridge.refreshPath(account.id)})
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_FALSE(bridge.isInstalled(account));
    EXPECT_NO_THROW(bridge.uninstall(account));  // nothing left to do
}

TEST_F(BridgeFixture, ReinstallKeepsTheUsersEntryAndOtherKeys) {
    // "padding" stands for the keys of the entry beyond the command. It has to be carried into the
    // installed entry and come back with the original.
    const json userEntry = {{"type", "command"}, {"command", "~/bin/my-status 'x'"}, {"padding", 2}};
    writeText(settings,
              json{{"model", "opus"}, {"statusLine", userEntry}, {"permissions", {{"allow", {"Bash"}}}}}.dump());

    bridge.install(account, executable);
    auto installed = settingsJson();
    EXPECT_EQ(installed["model"], "opus");
    EXPECT_EQ(installed["permissions"], (json{{"allow", {"Bash"}}}));
    // Only the command is swapped: the user's padding keeps applying to the line while the bridge
    // is installed.
    EXPECT_EQ(installed["statusLine"], (json{{"type", "command"}, {"command", command()}, {"padding", 2}}));
    // The manifest holds the user's whole entry, not just its command, as uninstall has nothing
    // else to restore it from.
    EXPECT_EQ(json::parse(*bridge.readManifest(account.id)->previous), userEntry);

    bridge.install(account, executable);  // our own entry never becomes "previous"
    EXPECT_EQ(json::parse(*bridge.readManifest(account.id)->previous), userEntry);
    EXPECT_TRUE(bridge.isInstalled(account));

    bridge.uninstall(account);
    EXPECT_EQ(settingsJson(),
              (json{{"model", "opus"}, {"statusLine", userEntry}, {"permissions", {{"allow", {"Bash"}}}}}));
}

// Connecting and disconnecting gives the user's text back byte for byte, and
// leaves the file owner-only, as it can hold secrets under "env": key order, spacing, inline arrays, number spellings
// (one of them beyond what a double holds) and the final newline all stay.
TEST_F(BridgeFixture, ConnectAndDisconnectKeepTheUsersFileAsWritten) {
    // A parse followed by a dump would respell this: 1.50 would become 1.5, the double space would
    // go, and 18446744073709551616, one more than an unsigned 64-bit integer holds, would turn
    // into floating point notation. Finding it intact proves that the text was edited in place.
    const std::string tail = R"("zeta": 1.50, "big": 18446744073709551616, "list": [1, 2,  3])";
    // The layouts differ in indentation, in where the entry stands and in whether a comma has to
    // be added or removed with it, which is where an edit in place could leave traces.
    const struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"two spaces, no entry", "{\n  \"model\": \"opus\",\n  " + tail + "\n}\n"},
        {"four spaces, an entry",
         "{\n    \"statusLine\": {\"type\": \"command\", \"padding\": 1.50, \"command\": \"st\"},\n    " + tail +
             "\n}"},
        {"tabs, an entry last",
         "{\n\t" + tail + ",\n\t\"statusLine\": {\n\t\t\"command\": \"st\",\n\t\t\"type\": \"command\"\n\t}\n}\n"},
        {"one line", "{" + tail + "}"},
        {"empty", "{}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(configFolder);
        writeText(settings, c.text);
        ::chmod(settings.c_str(), 0644);
        bridge.install(account, executable);
        EXPECT_EQ(settingsJson()["statusLine"]["command"], command());
        // The "empty" case has no tail to look for.
        if (c.text.find(tail) != std::string::npos) {
            EXPECT_NE(readText(settings).find(tail), std::string::npos);
        }
        EXPECT_EQ(modeOf(settings), 0600u) << "connecting";
        bridge.install(account, executable);  // reconnecting changes nothing more
        ::chmod(settings.c_str(), 0644);
        // The mode was loosened to 0644 again just above, so the 0600 checked below is set by
        // uninstall itself and not left over from install.
        bridge.uninstall(account);
        EXPECT_EQ(readText(settings), c.text);
        EXPECT_EQ(modeOf(settings), 0600u) << "disconnecting";
    }
}

// A refused install must leave the settings text identical and write no manifest. Entries that are
// not a plain command are refused, and so is one that already runs a bridge command, since it must
// not be recorded as the user's own.
TEST_F(BridgeFixture, InstallRefusals) {
    struct Case {
        std::string settingsText;
        AIUsageError::Kind kind;
    };
    // The row with a NUL passes its length, 16 + 1 + 19 = 36 bytes, because the string would
    // otherwise end at the NUL. The padded row is 2 + 1,999,999 bytes, one over the 2,000,000
    // limit. The nested row is deep enough to exhaust the stack of a recursive parser, so it has
    // to be turned down before that.
    const Case cases[] = {
        {R"({"statusLine":{"type":"static","text":"hi"}})", AIUsageError::Kind::invalidSettings},
        {R"({"statusLine":{"command":"x"}})", AIUsageError::Kind::invalidSettings},
        {R"({"statusLine":"plain"})", AIUsageError::Kind::invalidSettings},
        {R"({"statusLine":[1]})", AIUsageError::Kind::invalidReply},
        {R"({"statusLine":{"type":"command","command":"'/old/app' --claude-statusline X '/gone'"}})",
         AIUsageError::Kind::settingsChanged},
        {R"([1])", AIUsageError::Kind::invalidSettings},
        {R"({"broken")", AIUsageError::Kind::invalidSettings},
        // What follows a NUL byte would go unseen and be lost by the edit.
        {std::string("{\"model\":\"opus\"}\0{\"env\":{\"KEY\":\"x\"}}", 36), AIUsageError::Kind::invalidSettings},
        {"{}" + std::string(2'000'000 - 1, ' '), AIUsageError::Kind::invalidSettings},
        {R"({"statusLine":)" + test_support::nestedArrays(test_support::stackBreakingDepth) + "}",
         AIUsageError::Kind::invalidSettings},
    };
    for (const auto& c : cases) {
        writeText(settings, c.settingsText);
        EXPECT_EQ(failureOf([&] { bridge.install(account, executable); }), c.kind) << c.settingsText.substr(0, 60);
        EXPECT_EQ(readText(settings), c.settingsText);
        EXPECT_FALSE(fs::exists(bridge.manifestPath(account.id)));
    }
    // Without a settings file the remaining refusals can only come from the helper or the
    // provider, and the last check shows that neither of them created the file.
    fs::remove(settings);
    EXPECT_EQ(failureOf([&] { bridge.install(account, tools.bin() + "/missing"); }),
              AIUsageError::Kind::helperUnavailable);
    // A copy that differs only in its provider: the bridge serves Claude accounts alone.
    auto codex = account;
    codex.provider = AIProvider::codex;
    EXPECT_EQ(failureOf([&] { bridge.install(codex, executable); }), AIUsageError::Kind::helperUnavailable);
    EXPECT_FALSE(fs::exists(settings));
}

TEST_F(BridgeFixture, UserChangesAfterInstall) {
    // Two kinds of edit are told apart here: an entry that no longer runs the bridge, and one that
    // still does but is not the text that was installed.
    bridge.install(account, executable);
    // Replaced by the user's own entry: left in place, our files go.
    const json theirs = {{"statusLine", {{"type", "command"}, {"command", "echo mine"}}}};
    writeText(settings, theirs.dump());
    EXPECT_FALSE(bridge.isInstalled(account));
    bridge.uninstall(account);
    EXPECT_EQ(settingsJson(), theirs);
    EXPECT_FALSE(fs::exists(bridge.manifestPath(account.id)));

    // Edited but still running this account's bridge: refused, nothing changes.
    bridge.install(account, executable);
    auto edited = settingsJson();
    // The entry still contains the bridge command, so leaving it and deleting the manifest would
    // strand it, while replacing it would discard the user's edit. Uninstall therefore refuses.
    edited["statusLine"]["command"] = command() + " --extra";
    writeText(settings, edited.dump());
    EXPECT_EQ(failureOf([&] { bridge.uninstall(account); }), AIUsageError::Kind::settingsChanged);
    EXPECT_EQ(settingsJson(), edited);
    // This manifest is also the sole record of the "echo mine" entry that the second install
    // replaced.
    EXPECT_TRUE(fs::exists(bridge.manifestPath(account.id)));
}

TEST_F(BridgeFixture, UnreadableSettingsFailUninstallAndReadAsNotInstalled) {
    // One text is a single byte over the size limit, the other is nested too deeply to parse
    // recursively.
    const std::string unreadable[] = {
        "{}" + std::string(2'000'000 - 1, ' '),
        R"({"statusLine":)" + test_support::nestedArrays(test_support::stackBreakingDepth) + "}",
    };
    for (const auto& text : unreadable) {
        bridge.install(account, executable);
        writeText(settings, text);
        // The query answers false instead of throwing, while uninstall reports the failure, since
        // it cannot know whether its entry is still in the file.
        EXPECT_FALSE(bridge.isInstalled(account));
        EXPECT_EQ(failureOf([&] { bridge.uninstall(account); }), AIUsageError::Kind::invalidSettings);
        EXPECT_TRUE(fs::exists(bridge.manifestPath(account.id)));
        EXPECT_EQ(readText(settings), text);
        // Both files go before the next round: install would refuse the unreadable settings, and
        // the manifest would describe an installation that no longer exists.
        fs::remove(settings);
        fs::remove(bridge.manifestPath(account.id));
    }
}

TEST_F(BridgeFixture, ASettingsFileThatIsAFifoIsRefusedWithoutWaitingForAWriter) {
    // Installed first so that a manifest exists; with none, uninstall would have nothing to do and
    // might never open the FIFO.
    bridge.install(account, executable);
    fs::remove(settings);
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the calls run on
    // another thread, where waiting on them can be given a time limit.
    auto uses = std::async(std::launch::async, [&] {
        return !bridge.isInstalled(account) &&
               failureOf([&] { bridge.install(account, executable); }) == AIUsageError::Kind::invalidSettings &&
               failureOf([&] { bridge.uninstall(account); }) == AIUsageError::Kind::invalidSettings;
    });
    // A read that waits on the FIFO is let go by a writer that opens and
    // closes it, so that a failure ends the test instead of hanging it.
    const bool ended = uses.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Needed because the future of std::async waits for its task when destroyed. Each pass can
    // release one blocked open, and there are several calls in the task, so it repeats until the
    // task is done.
    while (uses.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Opening for writing without blocking fails while nobody is reading, so this loop cannot
        // get stuck itself; it simply tries again after the next 50 ms.
        const int writer = ::open(settings.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(ended) << "a read of settings.json waited on the FIFO";
    EXPECT_TRUE(uses.get());
    // A save that replaces the path by renaming would have left a regular file here.
    EXPECT_TRUE(fs::is_fifo(settings));
}

TEST_F(BridgeFixture, LinkedSettingsFileStaysALinkAndApostrophesSurviveTheShell) {
    // The user keeps the real file elsewhere and links to it, as with a dotfiles folder. Edits
    // have to reach this target, not replace the link with a file.
    const std::string target = tools.root() + "/dot's files/claude-settings.json";
    writeText(target, R"({"theme":"dark"})");
    fs::create_directories(configFolder);
    fs::create_symlink(target, settings);

    const std::string oddExecutable = tools.root() + "/it's here/perchlight";
    fs::create_directories(fs::path(oddExecutable).parent_path());
    // A copy of `echo` takes the helper's place, so running the installed command prints the very
    // arguments the shell passed on.
    fs::copy_file("/bin/echo", oddExecutable);
    // The bridge folder has an apostrophe as well, so both quoted paths of the command line are
    // put to the test.
    ClaudeUsageBridge oddBridge{tools.root() + "/data/o'clock"};
    oddBridge.install(account, oddExecutable);

    EXPECT_TRUE(fs::is_symlink(settings));
    const auto written = json::parse(readText(target));
    EXPECT_EQ(written["theme"], "dark");
    // The shell hands the paths back intact: /bin/echo prints its arguments.
    ProcessRequest request;
    request.spawn.executable = "/bin/sh";
    request.spawn.arguments = {"-c", written["statusLine"]["command"].get<std::string>()};
    const auto result = runProcess(request);
    // Any output at all shows that the executable's path survived the quoting, and the last word
    // shows that the folder did.
    EXPECT_EQ(result.standardOutput, "--claude-statusline " + account.id.text() + " " + oddBridge.root + "\n");

    oddBridge.uninstall(account);
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_EQ(json::parse(readText(target)), (json{{"theme", "dark"}}));
}

TEST_F(BridgeFixture, SettingsChangedBetweenLoadAndSaveRollsTheManifestBack) {
    // Another program keeps rewriting the settings file; the manifest write
    // (with its fsync) between install's load and save makes the race likely.
    bridge.install(account, executable);
    // Shared by both threads: it is set after the attempts and tells the writer to stop, before
    // the join.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 0; !done; ++n) {
            // Written aside and renamed into place, so install sees either the old or the new file
            // in full, never half of one. The growing number makes each version different.
            writeText(settings + ".tmp", json{{"n", n}}.dump());
            fs::rename(settings + ".tmp", settings);
        }
    });
    int changed = 0;
    // Stops after three observed collisions, or after 200 attempts if they stay rare. Installs
    // that succeed are fine and are not counted.
    for (int i = 0; i < 200 && changed < 3; ++i) {
        // Taken before each attempt, because a successful install in an earlier round may have
        // rewritten the manifest.
        const std::string before = readText(bridge.manifestPath(account.id));
        try {
            bridge.install(account, executable);
        } catch (const AIUsageFailure& failure) {
            ASSERT_EQ(failure.error().kind, AIUsageError::Kind::settingsChanged);
            EXPECT_EQ(readText(bridge.manifestPath(account.id)), before);
            ++changed;
        }
    }
    done = true;
    writer.join();
    // Whether the writer hits the window is a matter of timing, so never hitting it says nothing
    // about the bridge and is not counted as a failure.
    if (changed == 0) GTEST_SKIP() << "the writer never hit the window between load and save";
}

TEST_F(BridgeFixture, CacheGivesTheReadingOfTheSameIdentityElseAPlaceholder) {
    bridge.install(account, executable);
    // A fixed moment passed to every timed call, so the times of the readings can be compared
    // exactly.
    const Date taken{700000000};
    // Not written yet: the placeholder, not an error.
    const auto early = bridge.readCachedUsage(account, bridgeSignedIn, taken);
    EXPECT_EQ(early.identity, "me@example.com");
    EXPECT_EQ(early.plan, "max");
    EXPECT_TRUE(early.windows.empty());

    // Stores the reading under the identity found in the reply. That identity decides below who
    // gets it back.
    bridge.capture(bridgeStatusInput, account, bridgeSignedIn, taken);
    EXPECT_EQ(modeOf(bridge.usagePath(account.id)), 0600u);
    const auto cached = bridge.readCachedUsage(account, bridgeSignedIn, taken.adding(3600));
    EXPECT_EQ(cached.updatedAt, taken);  // as stored, however old
    EXPECT_EQ(cached.windows.size(), 2u);
    EXPECT_EQ(cached.identity, "me@example.com");

    // The same file, asked for by someone else: the placeholder carries the new person's identity
    // and the current time, and none of the first person's numbers.
    const auto other = bridge.readCachedUsage(account, otherPerson, taken.adding(5));
    EXPECT_EQ(other.identity, "you@example.com");
    EXPECT_TRUE(other.windows.empty());
    EXPECT_EQ(other.updatedAt, taken.adding(5));

    // A failed capture leaves the cache as it was.
    const std::string before = readText(bridge.usagePath(account.id));
    // The sign-in is checked before anything is written, so the last good reading outlives a
    // sign-out.
    EXPECT_EQ(failureOf([&] { bridge.capture(bridgeStatusInput, account, R"({"loggedIn":false})", taken); }),
              AIUsageError::Kind::signedOut);
    EXPECT_EQ(readText(bridge.usagePath(account.id)), before);

    // One byte over the size limit. An unusable cache counts as no cache and gives the
    // placeholder, not an error.
    writeText(bridge.usagePath(account.id), std::string(2'000'001, ' '));
    EXPECT_TRUE(bridge.readCachedUsage(account, bridgeSignedIn).windows.empty());

    // The status line now belongs to another command, so nothing would update the cache any more.
    // Here reading fails instead of giving a placeholder.
    writeText(settings, R"({"statusLine":{"type":"command","command":"echo mine"}})");
    EXPECT_EQ(failureOf([&] { bridge.readCachedUsage(account, bridgeSignedIn); }), AIUsageError::Kind::settingsChanged);
}

TEST_F(BridgeFixture, ReadUsageAsksTheToolWhoIsSignedIn) {
    bridge.install(account, executable);
    // Fills the cache beforehand. readUsage takes the identity from the tool, but the two windows
    // come from this capture.
    bridge.capture(bridgeStatusInput, account, bridgeSignedIn, Date{1});
    // The key is there to be withheld: the query should tell who is signed in to the account's
    // folder, which a key in the environment could override.
    ToolEnvironment base{{"PATH", "/bin"}, {"ANTHROPIC_API_KEY", "secret"}};

    // No `claude` has been installed among the fake tools yet, so the lookup finds none.
    EXPECT_EQ(failureOf([&] { bridge.readUsage(account, {}, tools.lookup(), base); }),
              AIUsageError::cliMissing(AIProvider::claude).kind);

    // The tool prints a complete reply and then exits with 1. The reply still counts, so the exit
    // status alone does not make the query fail.
    tools.install("claude",
                  {{"commands", {{"auth status --json", json::array({{{"write", bridgeSignedIn}}, {{"exit", 1}}})}}}});
    EXPECT_EQ(bridge.readUsage(account, {}, tools.lookup(), base).windows.size(), 2u);
    const auto start = tools.records("claude").back();
    // Compare the default folder, for which the variable is left out.
    EXPECT_EQ(start["environment"]["CLAUDE_CONFIG_DIR"], configFolder);
    EXPECT_FALSE(start["environment"].contains("ANTHROPIC_API_KEY"));
    EXPECT_EQ(start["directory"], "/");
}

TEST_F(BridgeFixture, LocalReaderConnectsAndDisconnectsClaudeAccounts) {
    tools.install("claude", {{"commands", {{"auth status --json", writes(bridgeSignedIn)}}}});
    // Connecting first asks the tool for the identity and only then installs the bridge, which is
    // why the failures below leave no trace on disk.
    LocalUsageReader reader(bridge, executable, tools.lookup(), ToolEnvironment{{"PATH", "/bin"}});
    // No status line has run yet, so this reading is the placeholder with the identity that the
    // tool gave.
    const auto first = reader.connect(account, {});
    EXPECT_EQ(first.identity, "me@example.com");
    EXPECT_TRUE(bridge.isInstalled(account));
    reader.disconnect(account);
    EXPECT_FALSE(fs::exists(bridge.manifestPath(account.id)));

    tools.install("claude", {{"commands", {{"auth status --json", writes(R"({"loggedIn":false})")}}}});
    EXPECT_EQ(failureOf([&] { reader.connect(account, {}); }), AIUsageError::Kind::signedOut);
    // The empty object is what the earlier disconnect left behind; the refused connection added no
    // entry to it.
    EXPECT_EQ(settingsJson(), json::object());

    tools.install("claude", {{"commands", {{"auth status --json", writes(bridgeSignedIn)}}}});
    // A reader without a helper executable has no command to write into the settings, so it
    // refuses even though the sign-in is good.
    LocalUsageReader helperless(bridge, std::nullopt, tools.lookup(), ToolEnvironment{});
    EXPECT_EQ(failureOf([&] { helperless.connect(account, {}); }), AIUsageError::Kind::helperUnavailable);
    EXPECT_FALSE(fs::exists(bridge.manifestPath(account.id)));

    auto codex = AIUsageAccount::make(Uuid::random(), AIProvider::codex, "C", tools.home() + "/.codex", std::nullopt,
                                      tools.home());
    // Codex accounts have no bridge, so disconnecting one has nothing to undo and must not be an
    // error.
    EXPECT_NO_THROW(reader.disconnect(codex));
}

TEST_F(BridgeFixture, CancellingAConnectionDuringTheIdentityQueryTouchesNothing) {
    // The tool would take 5 seconds to answer, so a cancellation after 200 ms falls within the
    // identity query.
    tools.install("claude",
                  {{"commands", {{"auth status --json", json::array({{{"sleep", 5}}, {{"write", bridgeSignedIn}}})}}}});
    LocalUsageReader reader(bridge, executable, tools.lookup(), ToolEnvironment{});
    UsageCancellation token;
    // The thread holds its own copy of the token. Cancelling that copy reaches the connection as
    // well, because copies share their state.
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        token.cancel();
    });
    EXPECT_EQ(failureOf([&] { reader.connect(account, token); }), AIUsageError::Kind::cancelled);
    canceller.join();
    EXPECT_FALSE(fs::exists(settings));
}

TEST(LocalUsageReaderTest, BridgeFolderFollowsXdgDataHome) {
    // HOME is changed below and put back at the end, as the environment is shared by every test in
    // this process.
    const std::string savedHome = ::getenv("HOME") ? ::getenv("HOME") : "/";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(LocalUsageReader::defaultBridgeFolder(), "/data/home/Perchlight/AIUsage");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/me", 1);
    // A relative XDG_DATA_HOME is ignored, as the XDG specification requires, and gives the same
    // folder as having none.
    EXPECT_EQ(LocalUsageReader::defaultBridgeFolder(), "/home/me/.local/share/Perchlight/AIUsage");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LocalUsageReader::defaultBridgeFolder(), "/home/me/.local/share/Perchlight/AIUsage");
    EXPECT_TRUE(LocalUsageReader::ownExecutable().has_value());
    ::setenv("HOME", savedHome.c_str(), 1);
}

// What launch clean-up does with manifests of accounts no stored list names.
TEST_F(BridgeFixture, OrphanedManifestsAreUninstalledOnlyForAccountsNotStored) {
    const std::string userEntry = R"({"statusLine":{"type":"command","command":"echo mine"}})";
    const std::string keptFolder = tools.home() + "/.claude";
    // Uses another config folder, so the two installations touch separate settings files and share
    // only the bridge folder with the manifests.
    const AIUsageAccount kept =
        AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Kept", keptFolder, std::nullopt, tools.home());
    writeText(settings, userEntry);
    bridge.install(account, executable);
    bridge.install(kept, executable);
    writeText(bridge.root + "/not-an-id.bridge.json", "{}");  // stray files are left alone

    // The argument lists the accounts to keep. The result names those whose installation was
    // undone, here just the one not listed.
    EXPECT_EQ(bridge.uninstallOrphans({kept.id}), std::vector<Uuid>{account.id});
    EXPECT_EQ(settingsJson(), json::parse(userEntry));  // the previous entry is back
    EXPECT_FALSE(fs::exists(bridge.manifestPath(account.id)));
    EXPECT_TRUE(bridge.isInstalled(kept));
    EXPECT_TRUE(fs::exists(bridge.root + "/not-an-id.bridge.json"));
    EXPECT_TRUE(bridge.uninstallOrphans({kept.id}).empty());  // nothing left to do
}

TEST_F(BridgeFixture, OrphanCleanUpLeavesEntriesTheUserChanged) {
    struct Case {
        const char* name;
        // Receives the installed entry and returns what the user made of it.
        std::function<json(json)> edit;
        bool settingsKept;
        // When true, the manifest has to stay, and then the account is missing from the result and
        // exactly one warning is given.
        bool filesKept;
    };
    const Case cases[] = {
        {"replaced by the user's own",
         [](json) {
             return json{{"type", "command"}, {"command", "echo mine"}};
         },
         true, false},
        {"edited but still naming the account",
         [](json entry) {
             // Still contains the account's command but no longer equals it, so clean-up can
             // neither claim the entry nor give up the manifest.
             entry["command"] = entry["command"].get<std::string>() + " --extra";
             return entry;
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without settings, so the entry edited by the previous case is not
        // picked up as this one's previous entry.
        fs::remove_all(configFolder);
        bridge.install(account, executable);
        auto edited = settingsJson();
        edited["statusLine"] = c.edit(edited["statusLine"]);
        writeText(settings, edited.dump());
        const std::string before = readText(settings);

        // Static because the listener captures nothing and so could not reach a local vector. It
        // keeps its content between rounds and has to be cleared.
        static std::vector<std::string> warnings;
        warnings.clear();
        setFailureListener([](FailureArea, bool warning, const std::string& message) {
            if (warning) warnings.push_back(message);
        });
        const auto removed = bridge.uninstallOrphans({});
        // Removed before the checks, so the second clean-up below adds no further warnings.
        setFailureListener(nullptr);
        EXPECT_EQ(readText(settings), before);
        EXPECT_EQ(fs::exists(bridge.manifestPath(account.id)), c.filesKept);
        EXPECT_EQ(removed.empty(), c.filesKept);
        // A clean-up left undone is said, naming the account.
        EXPECT_EQ(warnings.size(), c.filesKept ? 1u : 0u) << ::testing::PrintToString(warnings);
        if (!warnings.empty()) {
            EXPECT_NE(warnings.front().find(account.id.text()), std::string::npos);
        }
        // A refused clean-up is tried once per launch, never in a loop.
        EXPECT_EQ(bridge.uninstallOrphans({}).size(), 0u);
        fs::remove(bridge.manifestPath(account.id));
    }
}

// The whole path through the service: detection, connecting the folder over
// the real reader and bridge, and disconnecting it again.
TEST_F(BridgeFixture, TheServiceConnectsAndDisconnectsOverTheRealBridge) {
    // Results arrive as posted Qt events, which need an application object to be delivered.
    ensureWidgetsApplication();
    const json userEntry = {{"type", "command"}, {"command", "echo mine"}};
    writeText(settings, json{{"statusLine", userEntry}}.dump());
    tools.install("claude",
                  {{"commands",
                    {{"auth status --json", writes(bridgeSignedIn)}, {"--version", writes("2.1.0 (Claude Code)\n")}}}});

    InMemoryKeyValueStore store;
    AIUsageService::Environment environment;
    auto manual = std::make_unique<ManualExecutor>();
    // Kept because ownership moves into the environment and then on to the service. The pointer is
    // good as long as the service lives, and it is used only within that time.
    ManualExecutor* executor = manual.get();
    environment.executor = std::move(manual);
    environment.scheduler = std::make_unique<perchlight::testing::ManualScheduler>();
    // Detection goes through the fake tools, so a `claude` installed on the machine has no
    // influence.
    environment.detectTool = [this](AIProvider provider, const UsageCancellation& cancellation) {
        return UsageCLI::detect(provider, tools.lookup(), UsageCLI::detectionTimeLimit, cancellation);
    };
    auto reader =
        std::make_shared<LocalUsageReader>(bridge, executable, tools.lookup(), ToolEnvironment{{"PATH", "/bin"}});
    AIUsageService service(store, reader, false, true, std::move(environment));
    // No event loop runs here, so each step is driven by hand: first the queued work, then the
    // events it posted back. Checking before this would see the state from before the work.
    const auto settle = [&] {
        executor->runAll();
        QCoreApplication::sendPostedEvents();
    };

    service.setEnabled(true);
    settle();
    ASSERT_EQ(service.installed().count(AIProvider::claude), 1u);
    // The tool's output ends in a newline, which the stored version no longer has.
    EXPECT_EQ(service.installed().at(AIProvider::claude).version, "2.1.0 (Claude Code)");
    // No `codex` was set up among the fake tools, so detection must not list it.
    EXPECT_FALSE(service.installed().count(AIProvider::codex));

    bool connected = false;
    service.connect(account, [&](bool ok) { connected = ok; });
    settle();
    ASSERT_TRUE(connected) << service.connectionError().value_or("");
    EXPECT_EQ(service.accounts(), std::vector{account});
    ASSERT_TRUE(service.snapshot());
    EXPECT_EQ(service.snapshot()->identity, "me@example.com");
    EXPECT_TRUE(bridge.isInstalled(account));

    // Not followed by settle(): the settings have to be restored by the time this call returns.
    service.remove(account);
    EXPECT_TRUE(service.accounts().empty());
    EXPECT_EQ(settingsJson(), (json{{"statusLine", userEntry}}));  // the prior status line is back
}

// Quitting while a tool hangs on "--version" ends the detection at once
// instead of waiting out its time limit for each tool.
TEST_F(BridgeFixture, QuittingDuringAHangingDetectionReturnsAtOnce) {
    ensureWidgetsApplication();
    // Both tools hang for 6 seconds, far beyond the 1 second allowed for quitting, so waiting for
    // even one of them would show.
    const json hangs = json::array({{{"sleep", 6}}});
    tools.install("claude", {{"commands", {{"--version", hangs}}}});
    tools.install("codex", {{"commands", {{"--version", hangs}}}});
    InMemoryKeyValueStore store;
    AIUsageService::Environment environment;
    // Real threads this time. With the manual executor the detection would run on the test's own
    // thread, and nothing could be destroyed in the meantime.
    environment.executor = std::make_unique<ConcurrentExecutor>("app.perchlight.usage.test");
    environment.scheduler = std::make_unique<perchlight::testing::ManualScheduler>();
    environment.detectTool = [this](AIProvider provider, const UsageCancellation& cancellation) {
        return UsageCLI::detect(provider, tools.lookup(), UsageCLI::detectionTimeLimit, cancellation);
    };
    auto service = std::make_unique<AIUsageService>(store, std::make_shared<FakeUsageReader>(), false, true,
                                                    std::move(environment));
    service->detect();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first tool is running
    const auto start = std::chrono::steady_clock::now();
    // Destroying the service has to cancel the running detection and also keep the second tool's
    // from holding it up. Only this call is timed, not the 300 ms wait before it.
    service.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}
