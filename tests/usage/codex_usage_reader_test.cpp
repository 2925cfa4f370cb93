/*
 * Starts a scripted fake codex tool as a real process and checks what CodexUsageReader::read makes
 * of its answers. A test shapes a JSON map from RPC method to actions, and the fixture installs it
 * before starting the reader, since the tool loads its script once, at start. The tool logs its
 * start and the messages it receives, so tests can also check the arguments, the environment and
 * how far the exchange got. The later tests cover missing tools, cancelling and the time limit,
 * where elapsed time shows what ended the read.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "usage/codex_usage_reader.h"
#include "usage_test_support.h"

using namespace perchlight;
using namespace usage_test;
using nlohmann::json;

namespace {

const std::string accountReply =
    R"({"id":$ID,"result":{"account":{"type":"chatgpt","email":"me@example.com","planType":"plus"}}})";
const std::string limitsReply =
    R"({"id":$ID,"result":{"rateLimits":{"primary":{"usedPercent":12,"windowDurationMins":300},"secondary":{"usedPercent":30,"windowDurationMins":10080},"credits":{"hasCredits":true,"unlimited":false,"balance":"4.5"}}}})";

// Gives one write action. The newline ends the message, because the exchange is line by line, and
// the tool puts the request's own id in place of $ID, so the script need not know how the reader
// numbers requests.
json reply(const std::string& text) { return json::array({{{"write", text + "\n"}}}); }

// Answers the three requests of a full read. "initialized" has no entry because the reader does
// not wait for an answer to it. Tests copy this map and change one method.
json happyRpc() {
    return {{"initialize", reply(R"({"id":$ID,"result":{"userAgent":"codex"}})")},
            {"account/read", reply(accountReply)},
            {"account/rateLimits/read", reply(limitsReply)}};
}

struct CodexFixture : ::testing::Test {
    FakeTools tools;
    AIUsageAccount account = AIUsageAccount::make(Uuid::random(), AIProvider::codex, "Work",
                                                  "/home/me/.perchlight-codex-123abc", std::nullopt, "/home/me");
    // The last two entries must not reach the tool as they are: the first test expects the key to
    // be gone and CODEX_HOME to be the account's directory.
    ToolEnvironment base{{"PATH", "/usr/bin:/bin"}, {"OPENAI_API_KEY", "sk-secret"}, {"CODEX_HOME", "/wrong"}};

    double timeLimit = CodexUsageReader::timeoutSeconds;
    bool ignoresTermFromStart = false;

    // Rewrites the script on each call, then looks codex up in the same folder. The nullopt is the
    // executable path, left out so that the lookup decides.
    AIUsageSnapshot read(const json& rpc, UsageCancellation token = {}, const FakeTools* in = nullptr) {
        const FakeTools& where = in ? *in : tools;
        where.install("codex", {{"rpc", rpc}, {"ignoreTerm", ignoresTermFromStart}});
        return CodexUsageReader::read(account, token, std::nullopt, where.lookup(), base, timeLimit);
    }
    // Without an exception the returned kind could match the one a test expects, so ADD_FAILURE is
    // what makes that test fail.
    AIUsageError::Kind failure(const json& rpc, UsageCancellation token = {}, const FakeTools* in = nullptr) {
        try {
            read(rpc, token, in);
        } catch (const AIUsageFailure& failure) {
            return failure.error().kind;
        }
        ADD_FAILURE() << "no failure";
        return AIUsageError::Kind::cancelled;
    }
};

}  // namespace

TEST_F(CodexFixture, ReadsRateLimitsThroughTheAppServer) {
    const auto snapshot = read(happyRpc());
    EXPECT_EQ(snapshot.identity, "me@example.com");
    EXPECT_EQ(snapshot.plan, "plus");
    ASSERT_EQ(snapshot.windows.size(), 2u);
    EXPECT_EQ(snapshot.windows[0].title, "5h");
    EXPECT_EQ(snapshot.windows[1].title, "7d");
    EXPECT_EQ(snapshot.credits->description(), "4.5 credits");

    const auto records = tools.records("codex");
    // The tool logs its start before it reads any input, so the first record is the start and
    // messages follow from index 1.
    const auto& start = records.front();
    EXPECT_EQ(start["arguments"], json::array({"app-server", "--listen", "stdio://"}));
    EXPECT_EQ(start["directory"], "/");
    EXPECT_EQ(start["environment"]["CODEX_HOME"], account.directory);
    EXPECT_EQ(start["environment"]["NO_COLOR"], "1");
    EXPECT_FALSE(start["environment"].contains("OPENAI_API_KEY"));
    EXPECT_EQ(tools.methods("codex"),
              (std::vector<std::string>{"initialize", "initialized", "account/read", "account/rateLimits/read"}));
    EXPECT_EQ(records[1]["message"]["params"]["clientInfo"],
              (json{{"name", "perchlight_usage"}, {"title", "Perchlight"}, {"version", "0.1.0"}}));
    // Index 3 is account/read: the start is 0, initialize 1 and initialized 2.
    EXPECT_EQ(records[3]["message"]["params"], (json{{"refreshToken", false}}));
}

TEST_F(CodexFixture, DropsNotificationsAndAssemblesSplitReplies) {
    json rpc = happyRpc();
    // The first write ends in the middle of the reply and the rest comes 0.2 s later, so the
    // reader has to keep an unfinished line between reads.
    rpc["initialize"] = json::array({{{"write", "{\"method\":\"log\",\"params\":{}}\n{\"id\":$ID,\"res"}},
                                     {{"sleep", 0.2}},
                                     {{"write", "ult\":{}}\n"}}});
    // Three lines to skip come before the real answer: text that is not JSON, a reply with an id
    // the reader is not waiting for, and a notification.
    rpc["account/read"] = json::array(
        {{{"write", "not json\n{\"id\":99,\"result\":{}}\n{\"method\":\"x\"}\n"}}, {{"write", accountReply + "\n"}}});
    EXPECT_EQ(read(rpc).identity, "me@example.com");
}

TEST_F(CodexFixture, FailuresStopBeforeAskingForLimits) {
    struct Case {
        std::string method;
        std::string reply;
        AIUsageError::Kind kind;
        // Counts the notification too: 1 is initialize alone, 3 adds initialized and account/read,
        // and 4 means the limits were asked for.
        std::size_t methodsSent;
    };
    const Case cases[] = {
        {"initialize", R"({"id":$ID,"error":{"code":-1}})", AIUsageError::Kind::invalidReply, 1},
        {"account/read", R"({"id":$ID,"result":{"account":null}})", AIUsageError::Kind::signedOut, 3},
        {"account/read", R"({"id":$ID,"result":{}})", AIUsageError::Kind::signedOut, 3},
        {"account/read", R"({"id":$ID,"result":{"account":{"type":"apiKey"}}})", AIUsageError::Kind::unsupported, 3},
        {"account/read", R"({"id":$ID,"result":[]})", AIUsageError::Kind::invalidReply, 3},
        {"account/rateLimits/read", R"({"id":$ID,"result":{"other":1}})", AIUsageError::Kind::invalidReply, 4},
    };
    for (const auto& c : cases) {
        // A new folder and log for each case, so that messages from earlier cases do not add to
        // the count.
        FakeTools fresh;
        json rpc = happyRpc();
        rpc[c.method] = reply(c.reply);
        EXPECT_EQ(failure(rpc, {}, &fresh), c.kind) << c.reply;
        EXPECT_EQ(fresh.methods("codex").size(), c.methodsSent) << c.reply;
    }
}

TEST_F(CodexFixture, ToolThatEndsItsOutputEarlyGivesInvalidReply) {
    json rpc = happyRpc();
    // Exit status 0 shows that the missing answer is what counts, not a failing status.
    rpc["account/read"] = json::array({{{"exit", 0}}});
    EXPECT_EQ(failure(rpc), AIUsageError::Kind::invalidReply);
}

TEST_F(CodexFixture, MissingAndUnstartableTools) {
    try {
        CodexUsageReader::read(account, {}, std::nullopt, tools.lookup(), base);
        ADD_FAILURE();
    } catch (const AIUsageFailure& failure) {
        EXPECT_EQ(failure.error(), AIUsageError::cliMissing(AIProvider::codex));
    }
    // This path exists but cannot be run, which is reported differently from a tool that the
    // lookup does not find.
    writeText(tools.bin() + "/broken", "not a program");
    try {
        CodexUsageReader::read(account, {}, tools.bin() + "/broken", tools.lookup(), base);
        ADD_FAILURE();
    } catch (const AIUsageFailure& failure) {
        EXPECT_EQ(failure.error().kind, AIUsageError::Kind::helperUnavailable);
    }
}

TEST_F(CodexFixture, GivenExecutableIsUsedUnchanged) {
    tools.install("codex", {{"rpc", json::object()}});  // would never answer
    FakeTools other;
    const auto chosen = other.install("codex", {{"rpc", happyRpc()}});
    EXPECT_EQ(CodexUsageReader::read(account, {}, chosen, tools.lookup(), base).identity, "me@example.com");
    EXPECT_EQ(tools.starts("codex"), 0u);
}

TEST_F(CodexFixture, CancellingDuringStartUpEndsTheReadQuickly) {
    UsageCancellation token;
    json rpc = happyRpc();
    rpc["initialize"] = json::array({{{"sleep", 10}}});
    // The lambda holds its own copy of the token, so this works only because copies share the
    // cancelled state.
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(rpc, token), AIUsageError::Kind::cancelled);
    EXPECT_LT(secondsSince(start), 3.0);  // start-up would take 10 s
    // A joinable thread must not be destroyed, or the program terminates. The checks above are
    // EXPECT, not ASSERT, so a failed one still reaches this join.
    canceller.join();
}

TEST_F(CodexFixture, SilentToolTimesOutAtTheTimeLimitAfterItsStart) {
    EXPECT_EQ(CodexUsageReader::timeoutSeconds, 25);
    timeLimit = 0.4;
    json rpc = happyRpc();
    rpc["initialize"] = json::array({{{"sleep", 2}},
                                     {{"write", R"({"id":1,"result":{})"
                                                "\n"}}});
    rpc.erase("account/rateLimits/read");
    // A tool that obeyed SIGTERM would end soon after 0.4 s and could miss the lower bound below.
    ignoresTermFromStart = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(rpc), AIUsageError::Kind::timedOut);
    // The limit, then the stop grace for a tool that ignores SIGTERM; the
    // tool itself would answer after 2 s.
    EXPECT_GE(secondsSince(start), 0.4 + 0.3 - 0.05);
    // The upper bound is 1.7 s, below the 2 s at which the tool would answer, so a late answer
    // cannot pass for a timeout.
    EXPECT_LT(secondsSince(start), 0.4 + 0.3 + 1);
}
