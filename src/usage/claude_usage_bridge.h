#pragma once

#include <optional>
#include <set>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "usage/usage_decoding.h"
#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace perchlight {

// Makes the app's own executable a Claude Code account's status-line command
// and keeps, per account, three files in the bridge folder `root` (named by
// the account's upper-case id): ".bridge.json" (what was installed and what
// stood there before), ".usage.json" (the usage cache) and ".refresh" (the
// marker whose modification time paces refreshes).
//
// Failures are exceptions: AIUsageFailure for the area's errors,
// std::system_error for the file system, the JSON library's for JSON.
struct ClaudeUsageBridge {
    std::string root;

    static constexpr const char* helperArgument = "--claude-statusline";
    static constexpr std::size_t fileSizeLimit = 2'000'000;

    // What install wrote for one account.
    struct Manifest {
        AIUsageAccount account;
        std::optional<std::string> previous;  // canonical bytes of the user's entry before ours
        std::string installed;  // canonical bytes of our entry
        // The user's entry as it was written in the file, put back as it
        // stood; manifests from before have only the canonical bytes.
        std::optional<std::string> previousText;

        friend bool operator==(const Manifest&, const Manifest&) = default;
    };

    // The latest reading of an account, with the identity it was taken for.
    struct Cache {
        std::string identityKey;
        AIUsageSnapshot snapshot;

        friend bool operator==(const Cache&, const Cache&) = default;
    };

    std::string manifestPath(const Uuid& id) const { return root + "/" + id.text() + ".bridge.json"; }
    std::string usagePath(const Uuid& id) const { return root + "/" + id.text() + ".usage.json"; }
    std::string refreshPath(const Uuid& id) const { return root + "/" + id.text() + ".refresh"; }

    std::optional<Manifest> readManifest(const Uuid& id) const;

    // helperUnavailable, invalidSettings, settingsChanged, invalidReply, or a
    // file system error. On success the entry is ours and isInstalled() holds.
    void install(const AIUsageAccount& account, const std::string& executable) const;
    // Puts the previous entry back when the current one is still ours and
    // deletes the account's three files. Without a manifest: nothing to do.
    void uninstall(const AIUsageAccount& account) const;
    // Uninstalls every account with a manifest here whose id is not in
    // `stored`. Each failure (a settings entry changed by the user that still
    // names the account) is left as it is and logged with its cause; the next
    // start tries again. Returns the ids uninstalled.
    std::vector<Uuid> uninstallOrphans(const std::set<Uuid>& stored) const;
    // Whether the settings file's entry is byte for byte the one we installed.
    bool isInstalled(const AIUsageAccount& account) const;

    // Decodes the identity and the status input and writes the cache file.
    void capture(std::string_view statusInput, const AIUsageAccount& account, std::string_view identityData,
                 Date at) const;
    // The cached reading when it was taken for this identity, else a
    // placeholder naming the person; settingsChanged when our entry is gone.
    AIUsageSnapshot readCachedUsage(const AIUsageAccount& account, std::string_view identityData,
                                    Date now = Date::now()) const;
    // Asks the Claude tool who is signed in (10 seconds at most), then
    // readCachedUsage(). Blocks: call it from a worker.
    AIUsageSnapshot readUsage(const AIUsageAccount& account, const UsageCancellation& cancellation,
                              const ToolLookup& lookup = ToolLookup::system(),
                              const ToolEnvironment& baseEnvironment = processEnvironment()) const;

    // The command line written into the settings: 'exe' --claude-statusline ID 'root'.
    static std::string commandLine(const std::string& executable, const Uuid& id, const std::string& root);
    // Pretty-printed JSON with sorted keys; the one form every comparison uses.
    // invalidSettings for a bare string, number, Boolean or null.
    static std::string canonicalBytes(const nlohmann::json& value);
    // The path of an account's settings.json with symbolic links resolved, so
    // that a linked file stays a link and its target is replaced.
    static std::string settingsPath(const AIUsageAccount& account);
    // The whole file; a file system error, or invalidSettings over 2,000,000
    // bytes or for what is not a regular file (a FIFO is refused, never waited on).
    static std::string readLimitedFile(const std::string& path);
    // Atomic owner-only write (0600 file, missing folders 0700).
    static void writePrivately(std::string_view bytes, const std::string& path);
    // The settings file's new text, written atomically once it reads back as
    // `expected`: an existing file keeps its mode, a new one is owner-only.
    // invalidSettings when it would not read back, settingsChanged when the
    // file is no longer `before`.
    static void saveSettings(const std::string& text, const nlohmann::json& expected, const AIUsageAccount& account,
                             const std::optional<std::string>& before);

    // The reading shown while no cached reading of this identity exists.
    static AIUsageSnapshot placeholder(const AIUsageDecoding::ClaudeIdentity& identity, Date now);
};

void to_json(nlohmann::json& json, const ClaudeUsageBridge::Manifest& manifest);
void from_json(const nlohmann::json& json, ClaudeUsageBridge::Manifest& manifest);
void to_json(nlohmann::json& json, const ClaudeUsageBridge::Cache& cache);
void from_json(const nlohmann::json& json, ClaudeUsageBridge::Cache& cache);

}  // namespace perchlight
