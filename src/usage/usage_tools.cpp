/*
 * Finds the provider tools on disk, prepares the environment they run in, and builds the sign-in
 * line for a terminal. The lookup order is fixed folders, then PATH, and the first match wins. The
 * child environment and the sign-in line apply the same rule: a custom account folder goes into
 * the provider's configuration variable, and for the default folder that variable is removed.
 */
#include "usage/usage_tools.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace perchlight {

ToolLookup ToolLookup::make(const std::string& home, const std::string& pathVariable) {
    return ToolLookup{{"/usr/local/bin", home + "/.local/bin", home + "/.npm-global/bin"}, pathVariable};
}

ToolLookup ToolLookup::system() {
    const char* path = ::getenv("PATH");
    return make(usageHomeFolder(), path ? path : "");
}

ToolEnvironment processEnvironment() {
    ToolEnvironment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // Split at the first "=", so a value may itself contain one; entries with no name are
        // skipped, and emplace keeps the first of duplicates.
        const auto equals = text.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

std::vector<std::string> environmentEntries(const ToolEnvironment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    return entries;
}

std::optional<std::string> UsageCLI::find(AIProvider provider, const ToolLookup& lookup) {
    std::vector<std::string> folders = lookup.fixedFolders;
    std::size_t start = 0;
    const std::string& path = lookup.pathVariable;
    // With "<=" the loop also covers an empty last entry and still ends: for "/a:/b" start goes 0,
    // 3, 6, and 6 is past the size of 5.
    while (start <= path.size()) {
        auto end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string entry = path.substr(start, end - start);
        // Only absolute entries: a relative one would depend on the current
        // folder, which in status-line mode is the user's project.
        if (!entry.empty() && entry[0] == '/') folders.push_back(entry);
        start = end + 1;
    }
    const std::string name = toolName(provider);
    for (const auto& folder : folders) {
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // A directory can also pass the execute check, so the file type is tested as well; stat
        // follows symbolic links, so a linked tool counts.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

ToolEnvironment UsageCLI::environment(const AIUsageAccount& account, ToolEnvironment base) {
    for (const auto& variable : providerVariables) base.erase(variable);
    const std::string variable = configurationVariable(account.provider);
    if (account.usesDefaultConfiguration) base.erase(variable);
    else base[variable] = account.directory;
    base["NO_COLOR"] = "1";
    return base;
}

std::string UsageCLI::shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string UsageCLI::signInCommand(const AIUsageAccount& account, const ToolLookup& lookup) {
    // Without a match the bare name is used, leaving the search to the user's shell.
    const std::string tool = find(account.provider, lookup).value_or(toolName(account.provider));
    const std::string variable = configurationVariable(account.provider);
    const std::string prefix =
        account.usesDefaultConfiguration ? "env -u " + variable : variable + "=" + shellQuote(account.directory);
    const std::string suffix = account.provider == AIProvider::claude ? " auth login" : " login";
    return "mkdir -p " + shellQuote(account.directory) + " && " + prefix + " " + shellQuote(tool) + suffix;
}

}  // namespace perchlight
