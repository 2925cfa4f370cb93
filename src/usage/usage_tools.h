#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "usage/usage_records.h"

namespace perchlight {

using ToolEnvironment = std::map<std::string, std::string>;

// Where the AI tools are looked for: a few fixed folders first (where the
// tools' installers put them even when a desktop session's PATH lacks them),
// then the absolute entries of PATH.
struct ToolLookup {
    std::vector<std::string> fixedFolders;
    std::string pathVariable;

    // "/usr/local/bin", home + "/.local/bin", home + "/.npm-global/bin".
    static ToolLookup make(const std::string& home, const std::string& pathVariable);
    // The current user's home and this process's PATH.
    static ToolLookup system();
};

// This process's environment as a map, and a map as "NAME=value" entries.
ToolEnvironment processEnvironment();
std::vector<std::string> environmentEntries(const ToolEnvironment& environment);

// A detected tool.
struct UsageCLI {
    AIProvider provider = AIProvider::codex;
    std::string executable;
    std::string version;  // what "--version" printed, or "Installed"

    friend bool operator==(const UsageCLI&, const UsageCLI&) = default;

    static inline const std::vector<std::string> providerVariables{
        "OPENAI_API_KEY",          "CODEX_API_KEY",          "ANTHROPIC_API_KEY",  "ANTHROPIC_AUTH_TOKEN",
        "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_BASE_URL",        "ANTHROPIC_BASE_URL", "CLAUDE_CODE_USE_BEDROCK",
        "CLAUDE_CODE_USE_VERTEX",  "CLAUDE_CODE_USE_FOUNDRY"};

    // The first executable file named after the tool in the lookup folders.
    static std::optional<std::string> find(AIProvider provider, const ToolLookup& lookup = ToolLookup::system());

    // `base` without the provider variables, the account's configuration
    // variable set to its folder (removed for the default folder), NO_COLOR=1.
    static ToolEnvironment environment(const AIUsageAccount& account, ToolEnvironment base = processEnvironment());

    static constexpr double detectionTimeLimit = 5;

    // Runs "--version" (5 seconds at most, ended early by a cancel); nullopt
    // when the tool is not found. Blocks: call it from a worker.
    static std::optional<UsageCLI> detect(AIProvider provider, const ToolLookup& lookup = ToolLookup::system(),
                                          double timeLimitSeconds = detectionTimeLimit,
                                          const UsageCancellation& cancellation = UsageCancellation());

    // One single-quoted word for a POSIX shell.
    static std::string shellQuote(std::string_view text);

    // The line a user pastes into a terminal to sign the account's folder in.
    static std::string signInCommand(const AIUsageAccount& account, const ToolLookup& lookup = ToolLookup::system());
};

}  // namespace perchlight
