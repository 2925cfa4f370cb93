/*
 * Routes each account operation to the code for its provider. Codex accounts are read live and
 * leave nothing installed, while Claude accounts go through the bridge, which must be installed
 * before its cache can be read. Connecting a Claude account therefore finds the tool, checks who
 * is signed in, installs the entry and only then reads.
 */
#include <climits>
#include <cstdlib>

#include <unistd.h>

#include "usage/cli_process.h"
#include "usage/codex_usage_reader.h"
#include "usage/usage_reading.h"

namespace perchlight {

LocalUsageReader::LocalUsageReader(ClaudeUsageBridge bridge, std::optional<std::string> helper, ToolLookup lookup,
                                   ToolEnvironment baseEnvironment)
    : bridge_(std::move(bridge)),
      helper_(std::move(helper)),
      lookup_(std::move(lookup)),
      baseEnvironment_(std::move(baseEnvironment)) {}

AIUsageSnapshot LocalUsageReader::read(const AIUsageAccount& account, const UsageCancellation& cancellation) {
    if (account.provider == AIProvider::claude)
        return bridge_.readUsage(account, cancellation, lookup_, baseEnvironment_);
    return CodexUsageReader::read(account, cancellation, std::nullopt, lookup_, baseEnvironment_);
}

AIUsageSnapshot LocalUsageReader::connect(const AIUsageAccount& account, const UsageCancellation& cancellation) {
    // Nothing to install for Codex: a read that succeeds is the connection test.
    if (account.provider == AIProvider::codex) return read(account, cancellation);
    const auto tool = UsageCLI::find(AIProvider::claude, lookup_);
    if (!tool) throw AIUsageFailure(AIUsageError::cliMissing(AIProvider::claude));
    std::string identity;
    try {
        identity = runOneShot(*tool, {"auth", "status", "--json"}, UsageCLI::environment(account, baseEnvironment_), 10,
                              cancellation);
    } catch (const CLILaunchError&) {
        throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    }
    AIUsageDecoding::claudeIdentity(identity);  // only whether it decodes matters here
    // The last point at which a cancellation takes effect: install() takes no token, and from
    // there on the user's settings may be changed.
    checkCancellation(cancellation);
    if (!helper_) throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    bridge_.install(account, *helper_);
    // Reuses the identity bytes fetched above, so the tool is not run a second time; without a
    // matching cached reading this gives the placeholder.
    return bridge_.readCachedUsage(account, identity);
}

void LocalUsageReader::disconnect(const AIUsageAccount& account) {
    if (account.provider == AIProvider::claude) bridge_.uninstall(account);
}

void LocalUsageReader::disconnectOrphans(const std::set<Uuid>& stored) { bridge_.uninstallOrphans(stored); }

std::string LocalUsageReader::defaultBridgeFolder() {
    const char* data = ::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to the home folder.
    const std::string base = data && data[0] == '/' ? std::string(data) : usageHomeFolder() + "/.local/share";
    return base + "/Perchlight/AIUsage";
}

std::optional<std::string> LocalUsageReader::ownExecutable() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::nullopt;
    // readlink() adds no terminating zero, so the string is built from the returned length.
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace perchlight
