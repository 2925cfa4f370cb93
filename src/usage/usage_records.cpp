/*
 * Turns usage accounts, rate-limit windows, credits and snapshots into JSON and back, and
 * normalises the values they hold. The make functions accept raw values and trim, standardise,
 * drop or refuse what does not fit, while the from_json functions throw on a missing required key
 * or a wrong type. Nested records are read through their own from_json, so one bad window fails
 * its whole snapshot. Reading an account ends in its make, which ties the result to the process's
 * home and current folder. Failures of blocking steps travel as an exception that carries both the
 * error kind and its sentence.
 */
#include "usage/usage_records.h"

#include <cmath>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"
#include "core/unicode_text.h"
#include "usage/usage_json.h"

namespace perchlight {

using namespace usage_json;

namespace {
// These texts serve as the JSON value and as the tool name alike. Changing one makes from_json
// refuse records already written with the old text.
constexpr EnumTexts<AIProvider, 2> aiProviderTexts{{{AIProvider::claude, "claude"}, {AIProvider::codex, "codex"}}};
}  // namespace

std::string toString(AIProvider provider) { return std::string(enumText(aiProviderTexts, provider)); }

std::optional<AIProvider> aiProviderFromString(const std::string& text) { return enumFromText(aiProviderTexts, text); }

// Tests for codex and treats every other value as Claude, as do the three provider functions
// below. A third provider would silently get Claude's name, variable, folder and dashboard until
// each is extended.
std::string providerName(AIProvider provider) { return provider == AIProvider::codex ? "Codex" : "Claude"; }

std::string configurationVariable(AIProvider provider) {
    return provider == AIProvider::codex ? "CODEX_HOME" : "CLAUDE_CONFIG_DIR";
}

std::string defaultFolder(AIProvider provider) { return provider == AIProvider::codex ? ".codex" : ".claude"; }

std::string dashboardURL(AIProvider provider) {
    return provider == AIProvider::codex ? "https://chatgpt.com/codex/settings/usage"
                                         : "https://claude.ai/settings/usage";
}

std::string toolName(AIProvider provider) { return toString(provider); }

void to_json(nlohmann::json& json, AIProvider provider) { json = toString(provider); }

void from_json(const nlohmann::json& json, AIProvider& provider) {
    // The type check comes first so that a number or null ends in the same "unknown provider"
    // failure as an unlisted text.
    const auto parsed = json.is_string() ? aiProviderFromString(json.get<std::string>()) : std::nullopt;
    if (!parsed) failRecord(json, "unknown provider");
    provider = *parsed;
}

std::string usageHomeFolder() {
    const char* home = ::getenv("HOME");
    // An empty or relative HOME is passed over here, because its first character is not a slash.
    if (home && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

// Works on the text alone, so the path need not exist. With home "/home/u", "~/a/./b/../c/"
// becomes "/home/u/a/c".
std::string standardizedPath(const std::string& path, const std::string& home) {
    std::string expanded = path;
    // Dropping just the tilde keeps the slash that follows it. "~bob/x" does not match and is
    // handled as a relative path.
    if (expanded == "~" || expanded.rfind("~/", 0) == 0) expanded = home + expanded.substr(1);
    // Runs after the tilde step, so a relative home is made absolute too. An empty path becomes
    // the current folder, or the root if getcwd fails.
    if (expanded.empty() || expanded[0] != '/') {
        char buffer[4096];
        const char* current = ::getcwd(buffer, sizeof buffer);
        expanded = std::string(current ? current : "/") + "/" + expanded;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The last part ends at the text's size, which moves start one past it and stops the loop.
    // Leading, doubled and trailing slashes yield empty parts, which are skipped below.
    while (start <= expanded.size()) {
        auto end = expanded.find('/', start);
        if (end == std::string::npos) end = expanded.size();
        const std::string part = expanded.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is ignored, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

AIUsageAccount AIUsageAccount::make(Uuid id, AIProvider provider, const std::string& label,
                                    const std::string& directory, std::optional<bool> usesDefaultConfiguration,
                                    const std::string& home) {
    AIUsageAccount account;
    account.id = id;
    account.provider = provider;
    account.label = std::string(unicode::trimmedWhiteSpace(label));
    account.directory = standardizedPath(directory, home);
    // The default folder goes through the same standardising as the account's, so plain text
    // equality is enough: "~/.codex/" matches for Codex. A link pointing to the default folder
    // does not match.
    const std::string defaultPath = standardizedPath(home + "/" + defaultFolder(provider), home);
    // A flag passed by the caller wins over the comparison, even when the folder says otherwise.
    account.usesDefaultConfiguration = usesDefaultConfiguration.value_or(account.directory == defaultPath);
    return account;
}

void to_json(nlohmann::json& json, const AIUsageAccount& account) {
    json = nlohmann::json::object();
    json["id"] = account.id;
    json["provider"] = account.provider;
    json["label"] = account.label;
    json["directory"] = account.directory;
    json["usesDefaultConfiguration"] = account.usesDefaultConfiguration;
}

// The target is assigned last, so a record that throws leaves it as it was.
void from_json(const nlohmann::json& json, AIUsageAccount& account) {
    const Uuid id = required(json, "id").get<Uuid>();
    const AIProvider provider = required(json, "provider").get<AIProvider>();
    const std::string label = requiredString(required(json, "label"), "label");
    const std::string directory = requiredString(required(json, "directory"), "directory");
    // When the key is absent or null this stays empty, and make decides by comparing the folder
    // with the current user's default.
    std::optional<bool> usesDefault;
    if (const auto* flag = optionalMember(json, "usesDefaultConfiguration"))
        usesDefault = requiredBool(*flag, "usesDefaultConfiguration");
    account = AIUsageAccount::make(id, provider, label, directory, usesDefault);
}

std::optional<AIUsageWindow> AIUsageWindow::make(std::string id, std::string title, double usedPercent,
                                                 std::optional<Date> resetsAt) {
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // pass. Exactly 0 and exactly 100 are accepted.
    if (!std::isfinite(usedPercent) || usedPercent < 0 || usedPercent > 100) return std::nullopt;
    if (resetsAt && !std::isfinite(resetsAt->unixSeconds())) return std::nullopt;
    return AIUsageWindow{std::move(id), std::move(title), usedPercent, resetsAt};
}

void to_json(nlohmann::json& json, const AIUsageWindow& window) {
    json = nlohmann::json::object();
    json["id"] = window.id;
    json["title"] = window.title;
    json["usedPercent"] = window.usedPercent;
    // Left out rather than written as null; the reader takes both as no reset time.
    if (window.resetsAt) json["resetsAt"] = *window.resetsAt;
}

void from_json(const nlohmann::json& json, AIUsageWindow& window) {
    AIUsageWindow read;
    read.id = requiredString(required(json, "id"), "id");
    read.title = requiredString(required(json, "title"), "title");
    read.usedPercent = requiredNumber(required(json, "usedPercent"), "usedPercent");
    if (const auto* resets = optionalMember(json, "resetsAt")) read.resetsAt = resets->get<Date>();
    window = std::move(read);
}

// Accepts ASCII digits alone, so signs, exponents, spaces and grouping commas are refused.
bool isPlainDecimalBalance(const std::string& text) {
    if (text.empty() || text.size() > 40) return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    // At least one digit must stand before the point, so ".5" is refused.
    if (i == 0) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const std::size_t fractionStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // Refuses "5.", which has no digit after the point, and "1.2.3", where the scan stops at the
    // second point.
    return i == text.size() && i > fractionStart;
}

AIUsageCredits AIUsageCredits::make(std::optional<std::string> balance, bool unlimited, bool hasCredits) {
    // An unreadable balance is dropped but the flags stay, so the description can still say that
    // credits are available.
    if (balance && !isPlainDecimalBalance(*balance)) balance.reset();
    return AIUsageCredits{std::move(balance), unlimited, hasCredits};
}

// Expects text that isPlainDecimalBalance accepts. "9.9996" is cut to the digits "9999", the carry
// turns them into "10000", the last three are split off again, and "10.000" is trimmed to "10".
std::string roundedDecimalText(const std::string& plainDecimal) {
    // Decimal text arithmetic, so that 1.0005 rounds up exactly as written.
    const auto dot = plainDecimal.find('.');
    std::string whole = plainDecimal.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : plainDecimal.substr(dot + 1);
    // The fourth decimal alone decides, as halves round up: "1.0005" goes up to "1.001", while
    // "1.00049" stays at "1".
    bool roundUp = fraction.size() > 3 && fraction[3] >= '5';
    if (fraction.size() > 3) fraction.resize(3);
    // Joined without the point so that a carry can run from the fraction into the whole part.
    std::string digits = whole + fraction;
    if (roundUp) {
        int position = static_cast<int>(digits.size()) - 1;
        while (position >= 0 && digits[position] == '9') digits[position--] = '0';
        if (position >= 0) ++digits[position];
        else digits.insert(digits.begin(), '1');
    }
    // Splits by counting from the end, because a carry may have added a digit at the front while
    // the fraction keeps its length.
    whole = digits.substr(0, digits.size() - fraction.size());
    fraction = digits.substr(digits.size() - fraction.size());
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Strips leading zeros, so "007.5" gives "7.5", but keeps one zero when the whole part is
    // nothing else.
    const auto firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    return fraction.empty() ? whole : whole + "." + fraction;
}

std::string AIUsageCredits::description() const {
    if (unlimited) return "Unlimited credits";
    // The balance is tested again because from_json stores any text, and the rounding relies on
    // plain digits.
    if (balance && isPlainDecimalBalance(*balance)) return roundedDecimalText(*balance) + " credits";
    if (hasCredits) return "Credits available";
    return "No credits available";
}

void to_json(nlohmann::json& json, const AIUsageCredits& credits) {
    json = nlohmann::json::object();
    if (credits.balance) json["balance"] = *credits.balance;
    json["unlimited"] = credits.unlimited;
    json["hasCredits"] = credits.hasCredits;
}

void from_json(const nlohmann::json& json, AIUsageCredits& credits) {
    AIUsageCredits read;
    if (const auto* balance = optionalMember(json, "balance")) read.balance = requiredString(*balance, "balance");
    read.unlimited = requiredBool(required(json, "unlimited"), "unlimited");
    read.hasCredits = requiredBool(required(json, "hasCredits"), "hasCredits");
    credits = std::move(read);
}

AIUsageSnapshot AIUsageSnapshot::make(std::string identity, std::optional<std::string> plan,
                                      std::vector<AIUsageWindow> windows, std::optional<AIUsageCredits> credits,
                                      std::optional<long long> availableResets, std::optional<double> sessionCostUSD,
                                      std::optional<double> spendUsedUSD, std::optional<double> spendLimitUSD,
                                      Date updatedAt) {
    // Zero is a valid amount and is kept.
    const auto amount = [](std::optional<double> value) -> std::optional<double> {
        if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
        return value;
    };
    if (availableResets && *availableResets < 0) availableResets.reset();
    // The values are matched by position to the struct's field order. The three dollar amounts
    // share a type, so swapping two of them would still compile.
    return AIUsageSnapshot{std::move(identity),  std::move(plan),       std::move(windows),
                           std::move(credits),   availableResets,       amount(sessionCostUSD),
                           amount(spendUsedUSD), amount(spendLimitUSD), updatedAt};
}

// Keeps the stored order. A window without a reset time always stays, and one that resets exactly
// at the given time is already left out.
std::vector<AIUsageWindow> AIUsageSnapshot::currentWindows(Date at) const {
    std::vector<AIUsageWindow> current;
    for (const auto& window : windows)
        if (window.isCurrent(at)) current.push_back(window);
    return current;
}

// A plan, a reset count or a spend limit alone does not count as a metric, while windows count
// even after their reset time.
bool AIUsageSnapshot::hasMetrics() const { return !windows.empty() || credits || sessionCostUSD || spendUsedUSD; }

void to_json(nlohmann::json& json, const AIUsageSnapshot& snapshot) {
    json = nlohmann::json::object();
    json["identity"] = snapshot.identity;
    if (snapshot.plan) json["plan"] = *snapshot.plan;
    // Written even when empty, since the reader requires this list.
    json["windows"] = snapshot.windows;
    if (snapshot.credits) json["credits"] = *snapshot.credits;
    if (snapshot.availableResets) json["availableResets"] = *snapshot.availableResets;
    if (snapshot.sessionCostUSD) json["sessionCostUSD"] = *snapshot.sessionCostUSD;
    if (snapshot.spendUsedUSD) json["spendUsedUSD"] = *snapshot.spendUsedUSD;
    if (snapshot.spendLimitUSD) json["spendLimitUSD"] = *snapshot.spendLimitUSD;
    json["updatedAt"] = snapshot.updatedAt;
}

void from_json(const nlohmann::json& json, AIUsageSnapshot& snapshot) {
    AIUsageSnapshot read;
    read.identity = requiredString(required(json, "identity"), "identity");
    if (const auto* plan = optionalMember(json, "plan")) read.plan = requiredString(*plan, "plan");
    const auto& windows = required(json, "windows");
    // Without this check a null would iterate as an empty list, and an object would be walked by
    // its values.
    if (!windows.is_array()) failRecord(windows, "windows must be a list");
    for (const auto& window : windows) read.windows.push_back(window.get<AIUsageWindow>());
    if (const auto* credits = optionalMember(json, "credits")) read.credits = credits->get<AIUsageCredits>();
    if (const auto* resets = optionalMember(json, "availableResets"))
        read.availableResets = requiredWholeNumber(*resets, "availableResets");
    if (const auto* cost = optionalMember(json, "sessionCostUSD"))
        read.sessionCostUSD = requiredNumber(*cost, "sessionCostUSD");
    if (const auto* used = optionalMember(json, "spendUsedUSD"))
        read.spendUsedUSD = requiredNumber(*used, "spendUsedUSD");
    if (const auto* limit = optionalMember(json, "spendLimitUSD"))
        read.spendLimitUSD = requiredNumber(*limit, "spendLimitUSD");
    read.updatedAt = required(json, "updatedAt").get<Date>();
    snapshot = std::move(read);
}

std::optional<std::string> AIUsageError::sentence() const {
    // There is no default case, so a new kind needs its own sentence here; otherwise it falls
    // through to the final return and shows nothing, like a cancellation.
    switch (kind) {
    case Kind::cliMissing: return "Install the " + providerName(provider) + " CLI, then try again.";
    case Kind::signedOut: return "Sign in to this account to read its usage.";
    case Kind::unsupported: return "This account doesn\u2019t expose subscription usage. Open its dashboard.";
    case Kind::invalidReply: return "Usage couldn\u2019t be read. Update the CLI and try again.";
    case Kind::timedOut: return "The provider took too long to respond. Try again.";
    case Kind::cancelled: return std::nullopt;
    case Kind::waitingForClaude: return "Waiting for Claude Code. Usage arrives after your next normal request.";
    case Kind::profileChanged: return "The signed-in account changed. Refresh to read its usage.";
    case Kind::settingsChanged: return "Claude\u2019s status line changed. Reconnect to restore usage updates.";
    case Kind::invalidSettings:
        return "Claude\u2019s settings couldn\u2019t be safely updated. Check its settings.json.";
    case Kind::helperUnavailable: return "The usage helper is unavailable. Reconnect this account.";
    }
    return std::nullopt;
}

// The sentence is built once and stored, so what() can return a pointer without allocating; the
// pointer lasts as long as the exception. A cancellation has no sentence, hence the fallback word.
AIUsageFailure::AIUsageFailure(AIUsageError error) : error_(error), text_(error.sentence().value_or("Cancelled")) {}

// Checks once and returns, so a long step must call it repeatedly to stop early.
void checkCancellation(const UsageCancellation& cancellation) {
    if (cancellation.isCancelled()) throw AIUsageFailure(AIUsageError::Kind::cancelled);
}

}  // namespace perchlight
