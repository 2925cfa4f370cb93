#pragma once

#include <optional>
#include <set>
#include <string>

#include "usage/claude_usage_bridge.h"
#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace perchlight {

// How the usage service reads, connects and disconnects accounts. read and
// connect block (call them from a worker); failures are exceptions as in
// ClaudeUsageBridge.
class UsageReading {
public:
    virtual ~UsageReading() = default;
    virtual AIUsageSnapshot read(const AIUsageAccount& account, const UsageCancellation& cancellation) = 0;
    virtual AIUsageSnapshot connect(const AIUsageAccount& account, const UsageCancellation& cancellation) = 0;
    virtual void disconnect(const AIUsageAccount& account) = 0;
    // Takes down what connections left behind for accounts not in `stored`.
    // Reads and writes files only; runs on the main thread at launch.
    virtual void disconnectOrphans(const std::set<Uuid>& stored) { (void)stored; }
};

// The app's reader: Codex accounts through the app-server exchange, Claude
// accounts through the status-line bridge, which connect installs.
class LocalUsageReader : public UsageReading {
public:
    // `helper` is the app's own executable (from /proc/self/exe), nullopt when unknown.
    LocalUsageReader(ClaudeUsageBridge bridge, std::optional<std::string> helper,
                     ToolLookup lookup = ToolLookup::system(), ToolEnvironment baseEnvironment = processEnvironment());

    AIUsageSnapshot read(const AIUsageAccount& account, const UsageCancellation& cancellation) override;
    AIUsageSnapshot connect(const AIUsageAccount& account, const UsageCancellation& cancellation) override;
    void disconnect(const AIUsageAccount& account) override;
    void disconnectOrphans(const std::set<Uuid>& stored) override;

    const ClaudeUsageBridge& bridge() const { return bridge_; }
    const std::optional<std::string>& helper() const { return helper_; }

    // $XDG_DATA_HOME/Perchlight/AIUsage, with ~/.local/share when unset or relative.
    static std::string defaultBridgeFolder();
    // The running executable's path, from /proc/self/exe.
    static std::optional<std::string> ownExecutable();

private:
    ClaudeUsageBridge bridge_;
    std::optional<std::string> helper_;
    ToolLookup lookup_;
    ToolEnvironment baseEnvironment_;
};

}  // namespace perchlight
