#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/cancellation.h"
#include "core/date.h"
#include "core/uuid.h"

namespace perchlight {

// The two command-line tools whose usage the app reads, in their fixed order.
enum class AIProvider { codex, claude };

inline constexpr std::array<AIProvider, 2> allAIProviders{AIProvider::codex, AIProvider::claude};

std::string toString(AIProvider provider);  // "codex", "claude"
std::optional<AIProvider> aiProviderFromString(const std::string& text);
std::string providerName(AIProvider provider);  // "Codex", "Claude"
std::string configurationVariable(AIProvider provider);  // "CODEX_HOME", "CLAUDE_CONFIG_DIR"
std::string defaultFolder(AIProvider provider);  // ".codex", ".claude"
std::string dashboardURL(AIProvider provider);
std::string toolName(AIProvider provider);  // "codex", "claude"

void to_json(nlohmann::json& json, AIProvider provider);
void from_json(const nlohmann::json& json, AIProvider& provider);

// The current user's home folder: $HOME when it is an absolute path, else the
// password database's entry.
std::string usageHomeFolder();

// `path` with a leading "~" expanded, made absolute against the current
// folder, "." and ".." resolved lexically (links are not followed) and no
// trailing separator.
std::string standardizedPath(const std::string& path, const std::string& home);

// One signed-in account: one configuration folder of one tool.
struct AIUsageAccount {
    Uuid id;
    AIProvider provider = AIProvider::codex;
    std::string label;
    std::string directory;
    bool usesDefaultConfiguration = false;

    // Trims the label, standardises the folder and, when no flag is given,
    // works out whether the folder is the tool's own default folder.
    static AIUsageAccount make(Uuid id, AIProvider provider, const std::string& label, const std::string& directory,
                               std::optional<bool> usesDefaultConfiguration = std::nullopt,
                               const std::string& home = usageHomeFolder());

    friend bool operator==(const AIUsageAccount&, const AIUsageAccount&) = default;
};

void to_json(nlohmann::json& json, const AIUsageAccount& account);
void from_json(const nlohmann::json& json, AIUsageAccount& account);  // normalises like make()

// One rate-limit window of an account.
struct AIUsageWindow {
    std::string id;
    std::string title;
    double usedPercent = 0;
    std::optional<Date> resetsAt;

    // No window for a share outside 0...100 (or not finite) or a reset time
    // that is not finite. Nothing is clamped.
    static std::optional<AIUsageWindow> make(std::string id, std::string title, double usedPercent,
                                             std::optional<Date> resetsAt = std::nullopt);

    bool isCurrent(Date at) const { return !resetsAt || *resetsAt > at; }

    friend bool operator==(const AIUsageWindow&, const AIUsageWindow&) = default;
};

void to_json(nlohmann::json& json, const AIUsageWindow& window);
void from_json(const nlohmann::json& json, AIUsageWindow& window);

// Whether `text` is a plain decimal balance: digits, optionally one "." and
// more digits, at most 40 characters.
bool isPlainDecimalBalance(const std::string& text);

// The credits of a Codex account.
struct AIUsageCredits {
    std::optional<std::string> balance;
    bool unlimited = false;
    bool hasCredits = false;

    // Keeps the balance only when it is a plain decimal (see above).
    static AIUsageCredits make(std::optional<std::string> balance, bool unlimited, bool hasCredits);

    // "Unlimited credits", "12.346 credits", "Credits available" or "No credits available".
    std::string description() const;

    friend bool operator==(const AIUsageCredits&, const AIUsageCredits&) = default;
};

void to_json(nlohmann::json& json, const AIUsageCredits& credits);
void from_json(const nlohmann::json& json, AIUsageCredits& credits);

// A plain decimal rounded to 3 places, halves away from zero, without
// trailing zeros ("12.34567" -> "12.346", "0.0005" -> "0.001", "5" -> "5").
std::string roundedDecimalText(const std::string& plainDecimal);

// One reading of one account.
struct AIUsageSnapshot {
    std::string identity;
    std::optional<std::string> plan;
    std::vector<AIUsageWindow> windows;
    std::optional<AIUsageCredits> credits;
    std::optional<long long> availableResets;
    std::optional<double> sessionCostUSD;
    std::optional<double> spendUsedUSD;
    std::optional<double> spendLimitUSD;
    Date updatedAt;

    // Drops a negative reset count and dollar amounts that are negative or not finite.
    static AIUsageSnapshot make(std::string identity, std::optional<std::string> plan,
                                std::vector<AIUsageWindow> windows, std::optional<AIUsageCredits> credits,
                                std::optional<long long> availableResets, std::optional<double> sessionCostUSD,
                                std::optional<double> spendUsedUSD, std::optional<double> spendLimitUSD,
                                Date updatedAt);

    std::vector<AIUsageWindow> currentWindows(Date at) const;
    bool hasMetrics() const;
    bool isStale(Date at) const { return at.since(updatedAt) > 900; }

    friend bool operator==(const AIUsageSnapshot&, const AIUsageSnapshot&) = default;
};

void to_json(nlohmann::json& json, const AIUsageSnapshot& snapshot);
void from_json(const nlohmann::json& json, AIUsageSnapshot& snapshot);

// The area's errors, each with the sentence the user sees.
struct AIUsageError {
    enum class Kind {
        cliMissing,
        signedOut,
        unsupported,
        invalidReply,
        timedOut,
        cancelled,
        waitingForClaude,
        profileChanged,
        settingsChanged,
        invalidSettings,
        helperUnavailable,
    };
    Kind kind = Kind::invalidReply;
    AIProvider provider = AIProvider::codex;  // meaningful for cliMissing only

    static AIUsageError cliMissing(AIProvider provider) { return {Kind::cliMissing, provider}; }
    static AIUsageError of(Kind kind) { return {kind, AIProvider::codex}; }

    // nullopt for `cancelled`, which shows nothing.
    std::optional<std::string> sentence() const;

    friend bool operator==(const AIUsageError& a, const AIUsageError& b) {
        return a.kind == b.kind && (a.kind != Kind::cliMissing || a.provider == b.provider);
    }
};

// An AIUsageError thrown by a blocking step. Other failures (the JSON reader's,
// the file system's) travel as their own exception types.
class AIUsageFailure : public std::exception {
public:
    explicit AIUsageFailure(AIUsageError error);
    AIUsageFailure(AIUsageError::Kind kind) : AIUsageFailure(AIUsageError::of(kind)) {}
    const AIUsageError& error() const { return error_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    AIUsageError error_;
    std::string text_;
};

// Throws AIUsageFailure(cancelled) once the token was cancelled.
void checkCancellation(const UsageCancellation& cancellation);

}  // namespace perchlight
