/*
 * Turns the tools' JSON replies into usage snapshots. Every entry point parses through object(),
 * which throws on oversized or non-object input, and then picks members out leniently: a missing
 * optional figure is left out of the snapshot instead of failing it. Only an account that is
 * signed out, unsupported or unidentifiable, or a Codex reply without rate limits, ends in an
 * AIUsageFailure after parsing. The helpers pass around pointers into the parsed document, so each
 * decoder keeps that document in a local until its snapshot is made.
 */
#include "usage/usage_decoding.h"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/outside_json.h"
#include "usage/usage_json.h"

namespace perchlight::AIUsageDecoding {

using nlohmann::json;
using usage_json::member;

namespace {

// Null stands for both a missing member and one of another type, so callers need a single check.
const json* objectMember(const json& object, const char* key) {
    const auto* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<Date> time(const json* value) {
    const auto seconds = usage_json::number(value);
    // Zero and negative times count as no reset time.
    if (!seconds || *seconds <= 0) return std::nullopt;
    return Date::fromUnix(*seconds);
}

std::string wholeText(double value) {
    // Window lengths are at most 525,600 minutes, well within long long.
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

}  // namespace

json object(std::string_view bytes) {
    // Checked before parsing, so an oversized input costs no parse.
    if (bytes.size() > sizeLimit) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
    json parsed = outside_json::parse(bytes);
    if (parsed.is_array()) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
    // A strict reader takes only an object or an array at the top level.
    if (!parsed.is_object()) throw json::parse_error::create(101, 0, "top level is not an object or array", nullptr);
    return parsed;
}

// Picks the largest unit that divides the length evenly: 10080 minutes give "7d", 300 give "5h",
// 1500 give "25h" and 90 give "90m". Nothing is returned for a missing, non-positive or over-long
// length, and the caller then supplies its own title.
std::optional<std::string> windowLabel(std::optional<double> minutes) {
    if (!minutes || !std::isfinite(*minutes) || *minutes <= 0 || *minutes > 525600) return std::nullopt;
    const double m = *minutes;
    // Days must be tried before hours, since every whole number of days is also a whole number of
    // hours.
    if (std::fmod(m, 1440) == 0) return wholeText(m / 1440) + "d";
    if (std::fmod(m, 60) == 0) return wholeText(m / 60) + "h";
    return wholeText(m) + "m";
}

AIUsageSnapshot codex(std::string_view accountBytes, std::string_view limitsBytes, Date at) {
    const json accountResult = object(accountBytes);
    const json* account = objectMember(accountResult, "account");
    if (!account) throw AIUsageFailure(AIUsageError::Kind::signedOut);
    const auto type = usage_json::string(member(*account, "type"));
    if (!type || *type != "chatgpt") throw AIUsageFailure(AIUsageError::Kind::unsupported);

    const json limitsResult = object(limitsBytes);
    const json* rateLimits = objectMember(limitsResult, "rateLimits");
    // Required even when the per-limit map below would supply the codex entry.
    if (!rateLimits) throw AIUsageFailure(AIUsageError::Kind::invalidReply);

    // The general limit stands in for codex unless the map has an entry of that name.
    const json* codexLimit = rateLimits;
    std::vector<std::pair<std::string, const json*>> further;
    if (const json* byId = objectMember(limitsResult, "rateLimitsByLimitId")) {
        // One entry that is not an object discards the whole map, and only the general limit is
        // used.
        bool allObjects = true;
        for (const auto& [name, value] : byId->items()) allObjects = allObjects && value.is_object();
        if (allObjects) {
            for (const auto& [name, value] : byId->items()) {  // std::map: ascending member names
                if (name == "codex") codexLimit = &value;
                else further.emplace_back(name, &value);
            }
        }
    }
    // Codex goes first whatever its place in the map; the others follow in name order.
    std::vector<std::pair<std::string, const json*>> limits{{"codex", codexLimit}};
    limits.insert(limits.end(), further.begin(), further.end());

    std::vector<AIUsageWindow> windows;
    for (const auto& [limitId, limit] : limits) {
        if (!limit->is_object() || limit->empty()) continue;
        for (const char* key : {"primary", "secondary"}) {
            const json* window = objectMember(*limit, key);
            if (!window) continue;
            const auto percent = usage_json::number(member(*window, "usedPercent"));
            // A window without a percentage has nothing to show, so it is skipped while its
            // sibling is still read.
            if (!percent) continue;
            std::string title = windowLabel(usage_json::number(member(*window, "windowDurationMins")))
                                    .value_or(std::string(key) == "primary" ? "Session" : "Weekly");
            // Other limits carry their name in front: limit "x" with limitName "Fast" and a
            // primary window of 300 minutes becomes "Fast 5h" with the id "x.primary". Without a
            // limitName the title is "x 5h".
            if (limitId != "codex")
                title = usage_json::string(member(*limit, "limitName")).value_or(limitId) + " " + title;
            if (auto made =
                    AIUsageWindow::make(limitId + "." + key, title, *percent, time(member(*window, "resetsAt"))))
                windows.push_back(std::move(*made));
        }
    }

    std::optional<AIUsageCredits> credits;
    // Credits are taken from the codex limit alone; those of further limits are not read.
    if (const json* creditsObject = objectMember(*codexLimit, "credits")) {
        const auto hasCredits = usage_json::boolean(member(*creditsObject, "hasCredits"));
        const auto unlimited = usage_json::boolean(member(*creditsObject, "unlimited"));
        // Both flags must be present, whatever their values; the balance may be missing.
        if (hasCredits && unlimited)
            credits =
                AIUsageCredits::make(usage_json::string(member(*creditsObject, "balance")), *unlimited, *hasCredits);
    }

    std::optional<long long> availableResets;
    if (const json* resets = objectMember(limitsResult, "rateLimitResetCredits")) {
        const auto count = usage_json::wholeNumber(member(*resets, "availableCount"));
        // A negative count is treated as not reported, while zero is kept as a real answer.
        if (count && *count >= 0) availableResets = count;
    }

    const std::string identity = usage_json::string(member(*account, "email")).value_or("ChatGPT account");
    auto plan = usage_json::string(member(*account, "planType"));
    // The account's own plan wins; the limit's plan is only a fallback.
    if (!plan) plan = usage_json::string(member(*codexLimit, "planType"));

    return AIUsageSnapshot::make(identity, plan, std::move(windows), credits, availableResets, std::nullopt,
                                 std::nullopt, std::nullopt, at);
}

ClaudeIdentity claudeIdentity(std::string_view bytes) {
    const json status = object(bytes);
    // An empty optional also differs from true, so a reply without a usable flag counts as signed
    // out.
    if (usage_json::boolean(member(status, "loggedIn")) != true) throw AIUsageFailure(AIUsageError::Kind::signedOut);
    const auto method = usage_json::string(member(status, "authMethod"));
    if (!method || *method != claudeSubscriptionAuthMethod) throw AIUsageFailure(AIUsageError::Kind::unsupported);
    const std::string email = usage_json::string(member(status, "email")).value_or("");
    const std::string organisation = usage_json::string(member(status, "orgId")).value_or("");
    // One of the two is enough to tell identities apart; with neither, every such account would
    // share the key ":".
    if (email.empty() && organisation.empty()) throw AIUsageFailure(AIUsageError::Kind::invalidReply);
    // Email "E" with organisation "O" gives the key "E:O", so the same person in another
    // organisation is a different identity to the cache. With only "O" the key is ":O" and the
    // shown name "Claude account".
    return ClaudeIdentity{email + ":" + organisation, email.empty() ? "Claude account" : email,
                          usage_json::string(member(status, "subscriptionType"))};
}

AIUsageSnapshot claude(std::string_view statusLine, const std::string& identity, const std::optional<std::string>& plan,
                       Date at) {
    const json status = object(statusLine);
    static const json empty = json::object();
    const json* rateLimits = objectMember(status, "rate_limits");
    // Without rate limits the snapshot is still made, with no windows but possibly a session cost.
    if (!rateLimits) rateLimits = &empty;

    struct Row {
        const char* member;
        const char* title;
    };
    // The member name doubles as the window's id, and the table's order is the order of the
    // windows.
    static constexpr Row table[] = {{"five_hour", "5h"}, {"seven_day", "7d"}, {"spend_limit", "Spend"}};
    std::vector<AIUsageWindow> windows;
    for (const Row& row : table) {
        const json* window = objectMember(*rateLimits, row.member);
        if (!window) continue;
        const auto percent = usage_json::number(member(*window, "used_percentage"));
        if (!percent) continue;
        if (auto made = AIUsageWindow::make(row.member, row.title, *percent, time(member(*window, "resets_at"))))
            windows.push_back(std::move(*made));
    }

    std::optional<double> sessionCost;
    if (const json* cost = objectMember(status, "cost"))
        sessionCost = usage_json::number(member(*cost, "total_cost_usd"));
    std::optional<double> spendUsed, spendLimit;
    // Read apart from the "Spend" window above, so the amounts are kept even when that entry has
    // no percentage.
    if (const json* spend = objectMember(*rateLimits, "spend_limit")) {
        spendUsed = usage_json::number(member(*spend, "used_usd"));
        spendLimit = usage_json::number(member(*spend, "limit_usd"));
    }
    return AIUsageSnapshot::make(identity, plan, std::move(windows), std::nullopt, std::nullopt, sessionCost, spendUsed,
                                 spendLimit, at);
}

}  // namespace perchlight::AIUsageDecoding
