#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "core/clock.h"
#include "usage/usage_reading.h"
#include "usage/usage_selection.h"

namespace perchlight {

class DelayScheduler;
class Executor;
class KeyValueStore;

// The sentence shown for a failed read, connection or removal: the area's own
// sentence, else the general one.
std::string failureSentence(const std::exception_ptr& error);
inline constexpr const char* generalUsageFailure = "Couldn\u2019t read usage. Check the CLI and try again.";
inline constexpr const char* signInFirstSentence = "Sign in with the CLI first, then choose its configuration folder.";
inline constexpr const char* unstorableFolderSentence =
    "This folder\u2019s name isn\u2019t UTF-8 text, so it can\u2019t be stored. Rename the folder, then connect again.";
inline constexpr const char* unsavedAccountSentence =
    "The account couldn\u2019t be saved, so it wasn\u2019t connected. Try again.";

// The AI usage feature's one model: the connected accounts, the shown
// provider and account, each account's latest reading or error, the tool
// detection and the running connection. Lives on the main thread; reads,
// connections and detections run on the executor and their results apply
// only while their request or attempt is still the current one. Every change
// is announced through changed().
class AIUsageService final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::unique_ptr<Executor> executor;  // runs the blocking work side by side
        std::unique_ptr<DelayScheduler> scheduler;  // the 60-second refresh
        WallClock now;
        // Finds one tool; blocks until found or cancelled. UsageCLI::detect when unset.
        std::function<std::optional<UsageCLI>(AIProvider, const UsageCancellation&)> detectTool;
        // Whether a folder exists; a real stat when unset.
        std::function<bool(const std::string&)> isFolder;
    };

    static constexpr const char* accountsKey = "aiUsage.accounts";
    static constexpr const char* selectionKey = "aiUsage.selection";
    static constexpr double refreshInterval = 60;
    static constexpr double staleAfter = 30;
    static constexpr std::size_t labelLimit = 60;

    AIUsageService(KeyValueStore& defaults, std::shared_ptr<UsageReading> reader, bool preview, bool detectCLIs,
                   Environment environment, QObject* parent = nullptr);
    ~AIUsageService() override;  // cancels every running read, connection and detection

    // Published state.
    const std::vector<AIUsageAccount>& accounts() const { return accounts_; }
    const AIUsageSelection& selection() const { return selection_; }
    const std::map<Uuid, AIUsageSnapshot>& snapshots() const { return snapshots_; }
    const std::map<Uuid, std::string>& errors() const { return errors_; }
    const std::set<Uuid>& loading() const { return loading_; }
    const std::map<AIProvider, UsageCLI>& installed() const { return installed_; }
    bool didDetect() const { return didDetect_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<std::string>& connectionError() const { return connectionError_; }
    void setConnectionError(std::optional<std::string> error);
    int browseDirection() const { return browseDirection_; }
    bool browsingAccounts() const { return browsingAccounts_; }
    bool isEnabled() const { return enabled_; }
    bool isPreview() const { return preview_; }
    Date now() const { return now_(); }

    // Derived values, worked out at each call.
    std::optional<AIUsageAccount> selected() const;
    std::optional<AIUsageSnapshot> snapshot() const;
    std::optional<std::string> error() const;
    bool isLoading() const;
    std::vector<AIProvider> providers() const;
    std::vector<AIUsageAccount> providerAccounts() const;
    std::size_t providerIndex() const;
    std::size_t accountIndex() const;

    void setEnabled(bool on);
    void select(const AIUsageAccount& account);
    void browseProviders(int step);
    void browseAccounts(int step);
    void rename(const AIUsageAccount& account, const std::string& label);

    // Reads `account`, or the shown account when none is given.
    void refresh(const std::optional<AIUsageAccount>& account = std::nullopt);
    void detect();
    // The completion runs with the outcome of the current attempt only.
    void connect(const AIUsageAccount& account, std::function<void(bool)> completion);
    void cancelConnection();
    void remove(const AIUsageAccount& account);

signals:
    void changed();

private:
    struct Outcome {
        std::optional<AIUsageSnapshot> snapshot;
        std::exception_ptr error;
    };

    void loadStored();
    void loadPreview();
    // Whether the accounts and the selection were both stored.
    bool persist();
    void refreshIfStale();
    void scheduleTick();
    bool isStored(const Uuid& id) const;
    void applyRead(const Uuid& account, const Uuid& request, Outcome outcome);
    void applyConnection(const AIUsageAccount& target, const Uuid& attempt, bool wasStored, Outcome outcome,
                         const std::function<void(bool)>& completion);

    KeyValueStore& defaults_;
    std::shared_ptr<UsageReading> reader_;
    bool preview_;
    bool detectsCLIs_;
    Environment environment_;
    WallClock now_;

    std::vector<AIUsageAccount> accounts_;
    AIUsageSelection selection_;
    std::map<Uuid, AIUsageSnapshot> snapshots_;
    std::map<Uuid, std::string> errors_;
    std::set<Uuid> loading_;
    std::map<AIProvider, UsageCLI> installed_;
    bool didDetect_ = false;
    bool isConnecting_ = false;
    std::optional<std::string> connectionError_;
    int browseDirection_ = 0;
    bool browsingAccounts_ = false;

    bool enabled_ = false;
    std::optional<std::uint64_t> tick_;
    std::map<Uuid, UsageCancellation> cancellations_;
    std::map<Uuid, Uuid> requests_;
    std::optional<UsageCancellation> connectionCancellation_;
    UsageCancellation detectionCancellation_;  // every detection; cancelled when the service goes
    std::optional<Uuid> connectionID_;
    std::optional<Uuid> connectionAccount_;
};

}  // namespace perchlight
