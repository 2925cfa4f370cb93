/*
 * Keeps one reading per Claude account in a cache file and hands it back only to the identity it
 * was taken for. Figures enter through capture(), which decodes a status input. readUsage() runs
 * the tool just to learn who is signed in, then leaves the rest to readCachedUsage(). Both sides
 * derive the identity key with the same decoder, which is what makes the stored and current keys
 * comparable.
 */
#include <nlohmann/json.hpp>

#include "core/outside_json.h"
#include "usage/claude_usage_bridge.h"
#include "usage/cli_process.h"

namespace perchlight {

AIUsageSnapshot ClaudeUsageBridge::placeholder(const AIUsageDecoding::ClaudeIdentity& identity, Date now) {
    return AIUsageSnapshot::make(identity.name, identity.plan, {}, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, now);
}

void ClaudeUsageBridge::capture(std::string_view statusInput, const AIUsageAccount& account,
                                std::string_view identityData, Date at) const {
    // Both decoders run before the write, so input that makes either throw leaves the earlier
    // cache file as it was.
    const auto identity = AIUsageDecoding::claudeIdentity(identityData);
    const auto snapshot = AIUsageDecoding::claude(statusInput, identity.name, identity.plan, at);
    writePrivately(nlohmann::json(Cache{identity.key, snapshot}).dump(), usagePath(account.id));
}

AIUsageSnapshot ClaudeUsageBridge::readCachedUsage(const AIUsageAccount& account, std::string_view identityData,
                                                   Date now) const {
    const auto identity = AIUsageDecoding::claudeIdentity(identityData);
    // Stays outside the try block: inside it, settingsChanged would be swallowed and shown as a
    // mere placeholder.
    if (!isInstalled(account)) throw AIUsageFailure(AIUsageError::Kind::settingsChanged);
    try {
        const auto cache = outside_json::parse(readLimitedFile(usagePath(account.id))).get<Cache>();
        // Another person signed in to the folder: show nothing of theirs and
        // leave their reading for the next status update to replace.
        if (cache.identityKey == identity.key) return cache.snapshot;
    } catch (const std::exception&) {
        // No reading yet, or one that cannot be read: usage is still to come.
    }
    return placeholder(identity, now);
}

AIUsageSnapshot ClaudeUsageBridge::readUsage(const AIUsageAccount& account, const UsageCancellation& cancellation,
                                             const ToolLookup& lookup, const ToolEnvironment& baseEnvironment) const {
    const auto tool = UsageCLI::find(AIProvider::claude, lookup);
    if (!tool) throw AIUsageFailure(AIUsageError::cliMissing(AIProvider::claude));
    std::string identity;
    try {
        identity = runOneShot(*tool, {"auth", "status", "--json"}, UsageCLI::environment(account, baseEnvironment), 10,
                              cancellation);
    } catch (const CLILaunchError&) {
        // Only a failed start is translated here; timedOut, cancelled and invalidReply from the
        // run pass through unchanged.
        throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    }
    return readCachedUsage(account, identity);
}

}  // namespace perchlight
