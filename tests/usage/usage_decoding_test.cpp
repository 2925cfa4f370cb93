/*
 * Feeds JSON text straight to the AIUsageDecoding functions, with no process involved, and checks
 * the snapshots, identities and failures they give. Two kinds of failure are kept apart:
 * AIUsageError kinds for replies that are too large, of the wrong shape or from an unusable
 * account, and json::parse_error for text the object reader cannot take. Below the top level the
 * decoders are lenient, and the tables show which bad values drop a whole window or credit entry
 * and which lose just one detail. Codex decoding takes an account reply and a limits reply, while
 * Claude decoding takes a status line plus an identity and plan found beforehand.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "usage/usage_decoding.h"
#include "usage_test_support.h"

using namespace perchlight;
using namespace usage_test;
using nlohmann::json;
namespace D = AIUsageDecoding;

namespace {

// A fixed time handed to the decoders, which must come back as updatedAt, so no result depends on
// the clock.
const Date at{700000000};
const std::string chatgpt = R"({"account":{"type":"chatgpt","email":"me@example.com","planType":"plus"}})";

// The default account is valid and has the plan "plus", which hides a plan given in the limits.
// Tests of the limits' own plan pass an account without one.
AIUsageSnapshot codexLimits(const std::string& limits, const std::string& account = chatgpt) {
    return D::codex(account, limits, at);
}

std::vector<std::string> titles(const AIUsageSnapshot& snapshot) {
    std::vector<std::string> out;
    for (const auto& window : snapshot.windows) out.push_back(window.title);
    return out;
}

}  // namespace

TEST(UsageDecodingTest, ObjectReaderRefusesOversizeNonObjectsAndNonJson) {
    // The size is checked before parsing: blank text that reached the parser would throw
    // parse_error instead of giving invalidReply.
    EXPECT_EQ(failureOf([] { D::object(std::string(2'000'001, ' ')); }), AIUsageError::Kind::invalidReply);
    // Two characters of "{}" and 1,999,998 spaces make 2,000,000 bytes. Trailing blanks are valid
    // JSON, so the size alone is tested.
    std::string padded = "{}" + std::string(2'000'000 - 2, ' ');
    EXPECT_TRUE(D::object(padded).empty());  // exactly the limit is read
    EXPECT_EQ(failureOf([] { D::object("[1,2]"); }), AIUsageError::Kind::invalidReply);
    // Scalars such as 42 and null are valid JSON but still throw parse_error, like broken text.
    // The array above gives invalidReply, so callers have to handle both exception types.
    for (const char* notJson : {"", "nope", "\"text\"", "42", "true", "null", "{\"a\":1} trailing"})
        EXPECT_THROW(D::object(notJson), json::parse_error) << notJson;
}

TEST(UsageDecodingTest, CodexAccountFailures) {
    // An empty rateLimits object is accepted, so the failures in the table come from the account
    // alone.
    const std::string limits = R"({"rateLimits":{}})";
    struct Case {
        std::string account;
        AIUsageError::Kind kind;
    };
    // An account that is absent or not an object means signed out. An object whose type is not the
    // text "chatgpt" is unsupported, also when the type is missing or a number. A reply that is an
    // array or too large is invalid before any account is looked for.
    const Case cases[] = {
        {R"({"account":null})", AIUsageError::Kind::signedOut},
        {R"({})", AIUsageError::Kind::signedOut},
        {R"({"account":"me"})", AIUsageError::Kind::signedOut},
        {R"({"account":{"type":"apiKey"}})", AIUsageError::Kind::unsupported},
        {R"({"account":{}})", AIUsageError::Kind::unsupported},
        {R"({"account":{"type":1}})", AIUsageError::Kind::unsupported},
        {R"([])", AIUsageError::Kind::invalidReply},
        {std::string(2'000'001, ' '), AIUsageError::Kind::invalidReply},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { D::codex(c.account, limits, at); }), c.kind) << c.account.substr(0, 40);
    // The account is judged before the limits are looked at.
    EXPECT_EQ(failureOf([] { D::codex(R"({"account":null})", "not json", at); }), AIUsageError::Kind::signedOut);
    // A null rateLimits fails, unlike the empty object used above.
    EXPECT_EQ(failureOf([] { codexLimits(R"({"rateLimits":null})"); }), AIUsageError::Kind::invalidReply);
    EXPECT_THROW(codexLimits("not json"), json::parse_error);
}

TEST(UsageDecodingTest, CodexWindowsCreditsPlanAndResets) {
    const auto snapshot = codexLimits(R"({
        "rateLimits": {
          "primary": {"usedPercent": 12.5, "windowDurationMins": 300, "resetsAt": 1800000000},
          "secondary": {"usedPercent": 40, "windowDurationMins": 10080},
          "credits": {"hasCredits": true, "unlimited": false, "balance": "12.34567"},
          "planType": "team"
        },
        "rateLimitResetCredits": {"availableCount": 2}
    })");
    EXPECT_EQ(snapshot.identity, "me@example.com");
    EXPECT_EQ(snapshot.plan, "plus");  // the account's plan comes first
    ASSERT_EQ(snapshot.windows.size(), 2u);
    EXPECT_EQ(snapshot.windows[0], *AIUsageWindow::make("codex.primary", "5h", 12.5, Date::fromUnix(1800000000)));
    // Made without a reset date, so equality also shows that a missing resetsAt stays empty. The
    // title comes from the length: 10080 minutes / 1440 = 7 days.
    EXPECT_EQ(snapshot.windows[1], *AIUsageWindow::make("codex.secondary", "7d", 40));
    EXPECT_EQ(snapshot.credits, AIUsageCredits::make("12.34567", false, true));
    EXPECT_EQ(snapshot.availableResets, 2);
    EXPECT_EQ(snapshot.updatedAt, at);
    EXPECT_FALSE(snapshot.sessionCostUSD);

    // With no email the identity falls back to a fixed text, and with no account plan the limits'
    // plan is used. Neither counts as a metric, so hasMetrics stays false.
    const auto bare = codexLimits(R"({"rateLimits":{"planType":"team"}})", R"({"account":{"type":"chatgpt"}})");
    EXPECT_EQ(bare.identity, "ChatGPT account");
    EXPECT_EQ(bare.plan, "team");
    EXPECT_TRUE(bare.windows.empty());
    EXPECT_FALSE(bare.hasMetrics());
}

TEST(UsageDecodingTest, CodexLimitsById) {
    // The map by id replaces the plain rateLimits, so neither the 99 percent nor the plan
    // "ignored" may show up.
    const auto snapshot = codexLimits(R"({
        "rateLimits": {"primary": {"usedPercent": 99}, "planType": "ignored"},
        "rateLimitsByLimitId": {
          "b-limit": {"primary": {"usedPercent": 2}},
          "codex": {"primary": {"usedPercent": 10, "windowDurationMins": 300}, "planType": "pro",
                    "credits": {"hasCredits": false, "unlimited": true}},
          "a-limit": {"limitName": "Other", "primary": {"usedPercent": 1, "windowDurationMins": 300}}
        }
    })",
                                      R"({"account":{"type":"chatgpt"}})");
    // The codex entry comes first and has no prefix, though its key sorts last. The others follow
    // in key order, prefixed with limitName or, without one, the key. b-limit gives no duration,
    // hence "Session".
    EXPECT_EQ(titles(snapshot), (std::vector<std::string>{"5h", "Other 5h", "b-limit Session"}));
    // The id is built from the map key, while the title uses limitName, so renaming a limit leaves
    // its window id alone.
    EXPECT_EQ(snapshot.windows[1].id, "a-limit.primary");
    EXPECT_EQ(snapshot.plan, "pro");
    // Unlimited wins in the description even though hasCredits is false.
    EXPECT_EQ(snapshot.credits->description(), "Unlimited credits");

    // One member that is not an object makes the whole map ignored.
    const auto ignored = codexLimits(R"({
        "rateLimits": {"primary": {"usedPercent": 99}},
        "rateLimitsByLimitId": {"codex": {"primary": {"usedPercent": 10}}, "odd": 3}
    })");
    ASSERT_EQ(ignored.windows.size(), 1u);
    EXPECT_EQ(ignored.windows[0].usedPercent, 99);
}

TEST(UsageDecodingTest, CodexWindowValuesTable) {
    struct Case {
        std::string window;
        // Empty when the whole window must be dropped.
        std::optional<std::string> title;
        bool hasReset = false;
    };
    // usedPercent must be a JSON number from 0 to 100, or the window is dropped. The other two
    // fields are optional: a bad resetsAt costs just the reset date, and a bad duration just the
    // title, which becomes "Session". A reset time must be above 0 but may have a fraction.
    const Case cases[] = {
        {R"({"usedPercent": 0})", "Session"},
        {R"({"usedPercent": 100})", "Session"},
        {R"({"usedPercent": 100.5})", std::nullopt},
        {R"({"usedPercent": true})", std::nullopt},
        {R"({"usedPercent": "50"})", std::nullopt},
        {R"({"usedPercent": 5, "resetsAt": 0})", "Session"},
        {R"({"usedPercent": 5, "resetsAt": -10})", "Session"},
        {R"({"usedPercent": 5, "resetsAt": 1.5})", "Session", true},
        {R"({"usedPercent": 5, "resetsAt": true})", "Session"},
        {R"({"usedPercent": 5, "windowDurationMins": 525601})", "Session"},
        {R"({"usedPercent": 5, "windowDurationMins": 0})", "Session"},
        {R"({"usedPercent": 5, "windowDurationMins": "300"})", "Session"},
        {R"({"usedPercent": 5, "windowDurationMins": true})", "Session"},
        {R"({"usedPercent": 5, "windowDurationMins": 525600})", "365d"},
        {R"({"usedPercent": 5, "windowDurationMins": 1440})", "1d"},
        {R"({"usedPercent": 5, "windowDurationMins": 60})", "1h"},
        {R"({"usedPercent": 5, "windowDurationMins": 90.5})", "90m"},
        {R"({"usedPercent": 5, "windowDurationMins": 0.5})", "0m"},
        {R"({"usedPercent": 5, "windowDurationMins": 45})", "45m"},
    };
    for (const auto& c : cases) {
        const auto snapshot = codexLimits(R"({"rateLimits":{"primary":)" + c.window + "}}");
        if (!c.title) {
            EXPECT_TRUE(snapshot.windows.empty()) << c.window;
            continue;
        }
        ASSERT_EQ(snapshot.windows.size(), 1u) << c.window;
        // A duration above 0 and up to 525600 minutes is named in the largest unit that divides
        // it: 1440 gives 1d, 60 gives 1h and 45 stays 45m. Fractions are cut off, so 90.5 gives
        // 90m, and 0.5 passes the range check but shows as 0m.
        EXPECT_EQ(snapshot.windows[0].title, *c.title) << c.window;
        EXPECT_EQ(snapshot.windows[0].resetsAt.has_value(), c.hasReset) << c.window;
    }
    // Without a duration the title depends on the slot: a secondary window is "Weekly" where a
    // primary one is "Session".
    EXPECT_EQ(titles(codexLimits(R"({"rateLimits":{"secondary":{"usedPercent":1}}})")),
              std::vector<std::string>{"Weekly"});
}

TEST(UsageDecodingTest, CodexCreditsAndResetsTable) {
    struct Case {
        std::string credits;
        std::optional<AIUsageCredits> expected;
    };
    // Both flags must be JSON booleans, or there are no credits at all; 0 does not pass for false.
    // A balance must be text holding a plain number: "1,000" and the bare number 5 lose the
    // balance but keep the flags.
    const Case cases[] = {
        {R"({"hasCredits": true})", std::nullopt},
        {R"({"hasCredits": true, "unlimited": 0})", std::nullopt},
        {R"("lots")", std::nullopt},
        {R"({"hasCredits": true, "unlimited": false, "balance": "1,000"})", AIUsageCredits{std::nullopt, false, true}},
        {R"({"hasCredits": true, "unlimited": false, "balance": 5})", AIUsageCredits{std::nullopt, false, true}},
        {R"({"hasCredits": false, "unlimited": false, "balance": "0.5"})", AIUsageCredits{"0.5", false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codexLimits(R"({"rateLimits":{"credits":)" + c.credits + "}}").credits, c.expected) << c.credits;

    struct Resets {
        std::string count;
        std::optional<long long> expected;
    };
    // The count is pasted into the JSON without quotes, so "true" arrives as a boolean. Whole
    // numbers from 0 up are kept, 0 stays distinct from no count, and 2.5 is dropped, not rounded.
    for (const auto& c : {Resets{"-1", std::nullopt}, Resets{"0", 0}, Resets{"2.5", std::nullopt},
                          Resets{"true", std::nullopt}, Resets{"3", 3}})
        EXPECT_EQ(codexLimits(R"({"rateLimits":{},"rateLimitResetCredits":{"availableCount":)" + c.count + "}}")
                      .availableResets,
                  c.expected)
            << c.count;
}

TEST(UsageDecodingTest, ClaudeIdentityTable) {
    struct Case {
        std::string json;
        std::optional<D::ClaudeIdentity> identity;
        // Read only when identity is empty, so rows that succeed leave it at the default.
        AIUsageError::Kind kind = AIUsageError::Kind::invalidReply;
    };
    const Case cases[] = {
        {R"({"loggedIn":true,"authMethod":"claude.ai","email":"a@b.c","orgId":"org1","subscriptionType":"max"})",
         D::ClaudeIdentity{"a@b.c:org1", "a@b.c", "max"}},
        {R"({"loggedIn":true,"authMethod":"claude.ai","orgId":"org1"})",
         D::ClaudeIdentity{":org1", "Claude account", std::nullopt}},
        {R"({"loggedIn":true,"authMethod":"claude.ai","email":"a@b.c"})",
         D::ClaudeIdentity{"a@b.c:", "a@b.c", std::nullopt}},
        {R"({"loggedIn":true,"authMethod":"claude.ai"})", std::nullopt, AIUsageError::Kind::invalidReply},
        {R"({"loggedIn":false,"authMethod":"claude.ai","email":"a@b.c"})", std::nullopt, AIUsageError::Kind::signedOut},
        {R"({"authMethod":"claude.ai","email":"a@b.c"})", std::nullopt, AIUsageError::Kind::signedOut},
        {R"({"loggedIn":1,"authMethod":"claude.ai","email":"a@b.c"})", std::nullopt, AIUsageError::Kind::signedOut},
        {R"({"loggedIn":true,"authMethod":"api_key","email":"a@b.c"})", std::nullopt, AIUsageError::Kind::unsupported},
        {R"({"loggedIn":true,"email":"a@b.c"})", std::nullopt, AIUsageError::Kind::unsupported},
        {R"([{"loggedIn":true}])", std::nullopt, AIUsageError::Kind::invalidReply},
    };
    for (const auto& c : cases) {
        if (c.identity) EXPECT_EQ(D::claudeIdentity(c.json), *c.identity) << c.json;
        else EXPECT_EQ(failureOf([&] { D::claudeIdentity(c.json); }), c.kind) << c.json;
    }
}

TEST(UsageDecodingTest, ClaudeStatusLine) {
    const auto snapshot = D::claude(R"({
        "rate_limits": {
          "five_hour": {"used_percentage": 42.5, "resets_at": 1800000000},
          "seven_day": {"used_percentage": 10},
          "spend_limit": {"used_usd": 3.5, "limit_usd": 20}
        },
        "cost": {"total_cost_usd": 0.75}
    })",
                                    "me", "max", at);
    // spend_limit has no used_percentage here, so it fills the two spend amounts but adds no third
    // window.
    ASSERT_EQ(snapshot.windows.size(), 2u);
    EXPECT_EQ(snapshot.windows[0], *AIUsageWindow::make("five_hour", "5h", 42.5, Date::fromUnix(1800000000)));
    EXPECT_EQ(snapshot.windows[1], *AIUsageWindow::make("seven_day", "7d", 10));
    EXPECT_EQ(snapshot.spendUsedUSD, 3.5);
    EXPECT_EQ(snapshot.spendLimitUSD, 20);
    EXPECT_EQ(snapshot.sessionCostUSD, 0.75);
    EXPECT_EQ(snapshot.identity, "me");
    EXPECT_EQ(snapshot.plan, "max");
    EXPECT_EQ(snapshot.updatedAt, at);

    // With a percentage the same entry also becomes a window, titled "Spend".
    const auto spend =
        D::claude(R"({"rate_limits":{"spend_limit":{"used_percentage":50,"used_usd":1,"limit_usd":2}}})", "", {}, at);
    EXPECT_EQ(spend.windows.at(0).title, "Spend");

    struct Case {
        std::string json;
        std::size_t windows;
        std::optional<double> cost;
    };
    // Bad parts are dropped one by one: a percentage of 120 loses its window, while a resets_at of
    // 0 keeps it. A cost must be a number of at least 0, and a cost of 0 is kept, not treated as
    // missing. An empty object is a valid status line with nothing in it, and rate_limits of the
    // wrong type is ignored where Codex decoding would fail.
    const Case cases[] = {
        {R"({"rate_limits":{"five_hour":{"used_percentage":120}}})", 0, std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":true}}})", 0, std::nullopt},
        {R"({"rate_limits":{"five_hour":{"used_percentage":5,"resets_at":0}}})", 1, std::nullopt},
        {R"({"rate_limits":"none","cost":{"total_cost_usd":-1}})", 0, std::nullopt},
        {R"({"cost":{"total_cost_usd":"1.0"}})", 0, std::nullopt},
        {R"({"cost":{"total_cost_usd":0}})", 0, 0.0},
        {R"({})", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = D::claude(c.json, "", {}, at);
        EXPECT_EQ(decoded.windows.size(), c.windows) << c.json;
        EXPECT_EQ(decoded.sessionCostUSD, c.cost) << c.json;
    }
    EXPECT_EQ(failureOf([] { D::claude("[]", "", {}, at); }), AIUsageError::Kind::invalidReply);
    EXPECT_THROW(D::claude("{", "", {}, at), json::parse_error);
}
