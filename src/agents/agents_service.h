#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "agents/kestrix_cli.h"
#include "agents/kestrix_client.h"
#include "agents/kestrix_endpoint.h"
#include "agents/kestrix_outcome.h"
#include "agents/kestrix_records.h"
#include "core/clock.h"
#include "core/uuid.h"
#include "platform/executor.h"
#include "platform/main_thread.h"

class QTimer;

namespace perchlight {

class AgentConversation;
class KeyValueStore;

// What one local refresh brings back.
struct KestrixLocalSnapshot {
    std::optional<KestrixServer> server;
    std::vector<KestrixAgent> agents;
    std::optional<KestrixObservation> observation;
};

// The one model of the Agents feature. While enabled it polls the local
// Kestrix session and the remote machines saved in Kestrix every 2 seconds,
// merges their agents into one list with a selection, reads the selected
// agent's screen and keeps the excerpt's scroll position. Every blocking
// exchange runs as one job on its concurrent executor; results are applied on
// the main thread only while the run that asked for them is still current.
// Main thread only.
class AgentsService final : public QObject {
    Q_OBJECT

public:
    static constexpr double pollInterval = 2;  // seconds
    static constexpr double remoteSpacing = 10;  // discovery and remote reads, unless forced
    static constexpr double longestBackOff = 30;
    static constexpr int previewColumns = 22;
    static constexpr int excerptLines = 3;
    static constexpr double pointsPerLine = 10;
    static inline const char* const autoScrollKey = "agents.autoScrollOutput";
    static inline const char* const socketKey = "agents.socket";
    static inline const char* const selectedKey = "agents.selected";
    static inline const char* const savedMachinesFailure =
        "Couldn\u2019t read saved machines. Check Kestrix\u2019s machine connections.";

    struct Environment {
        std::shared_ptr<const KestrixTransport> transport;  // the local session's
        std::shared_ptr<const KestrixRemoteAccess> remote;  // none: no remote machines
        WallClock now = systemWallClock();  // dates shown and stored
        UptimeClock uptime = systemUptimeClock();  // every spacing and age
        // Brings forward the terminal hosting a process; whether it did.
        std::function<bool(std::int32_t)> activateTerminal;
        std::unique_ptr<Executor> executor;  // none: the concurrent "app.perchlight.kestrix"
        // The local sessions offered; none: those of the process environment.
        std::function<std::vector<KestrixEndpoint>()> discoverSessions;
        std::function<std::string()> localName;  // none: this computer's name
        std::string defaultEndpoint;  // empty: the default socket path
    };

    AgentsService(KeyValueStore& defaults, Environment environment, QObject* parent = nullptr);
    ~AgentsService() override;  // cancels every call and waits for the running jobs

    // --- Published state.
    const std::vector<KestrixAgent>& agents() const { return agents_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    const std::optional<KestrixObservation>& observation() const { return observation_; }
    const std::string& endpoint() const { return endpoint_; }
    const std::vector<KestrixEndpoint>& sessions() const { return sessions_; }
    const std::optional<std::string>& serverVersion() const { return serverVersion_; }
    bool isConnected() const { return isConnected_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& remoteError() const { return remoteError_; }
    std::int64_t browseDirection() const { return browseDirection_; }
    double outputOffset() const { return outputOffset_; }
    const Uuid& contextID() const { return contextID_; }
    bool enabled() const { return enabled_; }
    bool autoScrollOutput() const { return autoScrollOutput_; }
    void setAutoScrollOutput(bool follows);

    // Called when the user acts on the card (set by Smart Focus).
    std::function<void()> onInteraction;

    // --- Derived.
    const KestrixAgent* selected() const;
    std::size_t selectedIndex() const;
    std::size_t needsInputCount() const;
    // "local" while the local session answers, "remote:<id>" per online machine.
    std::set<std::string> connectedSources() const;
    // The observation's output as preview lines, computed once per text.
    const std::vector<std::string>& outputLines() const;
    std::string excerpt() const;

    // --- Operations.
    void setEnabled(bool enabled);
    void refresh() { refresh(true); }
    void refresh(bool force);
    void select(const KestrixAgent& agent, bool userInitiated);
    void browse(std::int64_t step);
    void scroll(double distance);
    void setEndpoint(const std::string& path);
    void discover();
    void beginFocusPreview(const std::string& agentID);
    void endFocusPreview(bool adopting);
    // A conversation with the selected agent; none when nothing is selected
    // or nothing is connected.
    std::unique_ptr<AgentConversation> conversation();

    // --- Used by the conversation and the refreshes.
    void applyObservation(std::optional<KestrixObservation> observation);
    void refreshRemoteObservation(bool force);
    bool activateTerminal(std::int32_t processID) const;
    double uptime() const { return uptime_(); }
    Date now() const { return now_(); }

    // Whether a call's value still counts once its context or machine moved
    // on. Replies and focus requests have acted on the multiplexer when they
    // succeed, so their success stands.
    enum class StaleResult { dropped, kept };

    // Runs `job` on the executor with its own cancellation token, registered
    // so that a reset or a machine leaving the list cancels it, and hands its
    // outcome to `done` on the main thread.
    template <typename T>
    void background(std::optional<KestrixMachine> machine, std::function<T(const KestrixCancellation&)> job,
                    std::function<void(KestrixOutcome<T>)> done, StaleResult stale = StaleResult::dropped);

    // Runs `job` with the client of the local session (no machine) or of a
    // listed remote machine; a machine no longer listed fails with
    // `changedAgent` before anything is sent.
    template <typename T>
    void withClient(const std::optional<KestrixMachine>& machine,
                    std::function<T(const KestrixClient&, const KestrixCancellation&)> job,
                    std::function<void(KestrixOutcome<T>)> done, StaleResult stale = StaleResult::dropped);

    // --- For tests.
    std::size_t callsInFlight() const { return inFlight_.size(); }
    std::size_t outputLineComputations() const { return outputLineComputations_; }
    bool isPolling() const;
    double nextLocalAttempt() const { return nextLocalAttempt_; }

signals:
    // After any change the views may draw.
    void changed();
    // The merged list changed.
    void agentsChanged();
    // The connection context was renewed: results of older calls are void.
    void contextChanged();

private:
    using ErasedJob = std::function<void(const KestrixCancellation&)>;
    using ErasedDone = std::function<void(std::exception_ptr)>;
    void runInBackground(std::optional<KestrixMachine> machine, ErasedJob job, ErasedDone done, StaleResult stale);
    void finishCall(std::uint64_t call, const Uuid& context, const std::optional<KestrixMachine>& machine,
                    std::exception_ptr error, const ErasedDone& done, StaleResult stale);
    std::optional<KestrixClient> client(const std::optional<KestrixMachine>& machine) const;
    bool isListed(const KestrixMachine& machine) const;
    void failSoon(const std::function<void(std::exception_ptr)>& done, KestrixError::Code code);

    void resetConnection();
    void startLocalRefresh(std::uint64_t refreshID, std::optional<std::string> selection, bool includeServer);
    void finishLocalRefresh(std::uint64_t refreshID, const std::optional<std::string>& selection,
                            KestrixOutcome<KestrixLocalSnapshot> outcome);
    void discoverMachines(bool force);
    void finishDiscovery(std::uint64_t discoveryID, KestrixOutcome<std::vector<KestrixMachine>> outcome);
    void applyMachines(std::vector<KestrixMachine> machines);
    void refreshMachine(const KestrixMachine& machine);
    void finishMachineRefresh(const std::string& machineID, std::uint64_t refreshID,
                              KestrixOutcome<std::vector<KestrixAgent>> outcome);
    void updateRemoteError();
    void finishRemoteObservation(std::uint64_t readID, const std::string& agentID,
                                 KestrixOutcome<KestrixObservation> outcome);
    void publishAgents();
    void setAgents(std::vector<KestrixAgent> agents);
    void setLoading(bool loading);
    void setConnected(bool connected);
    bool dueSince(std::optional<double> last) const;
    std::uint64_t nextID() { return ++lastID_; }

    KeyValueStore& defaults_;
    std::shared_ptr<const KestrixTransport> transport_;
    std::shared_ptr<const KestrixRemoteAccess> remote_;
    WallClock now_;
    UptimeClock uptime_;
    std::function<bool(std::int32_t)> activateTerminal_;
    std::function<std::vector<KestrixEndpoint>()> discoverSessions_;
    std::function<std::string()> localName_;
    std::string defaultEndpoint_;

    std::vector<KestrixAgent> agents_;
    std::optional<std::string> selectedID_;
    std::optional<KestrixObservation> observation_;
    std::string endpoint_;
    std::vector<KestrixEndpoint> sessions_;
    std::optional<std::string> serverVersion_;
    bool isConnected_ = false;
    bool isLoading_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> remoteError_;
    std::int64_t browseDirection_ = 0;
    double outputOffset_ = 0;
    Uuid contextID_ = Uuid::random();
    bool enabled_ = false;
    bool autoScrollOutput_ = true;

    QTimer* timer_ = nullptr;
    std::uint64_t lastID_ = 0;
    std::map<std::uint64_t, KestrixCancellation> inFlight_;
    std::map<std::uint64_t, KestrixMachine> inFlightMachines_;
    std::optional<std::uint64_t> refreshID_;
    bool pendingReconnect_ = false;
    std::int64_t localFailures_ = 0;
    double nextLocalAttempt_ = -std::numeric_limits<double>::infinity();  // uptime
    std::vector<KestrixAgent> localAgents_;
    bool localConnected_ = false;
    std::vector<KestrixMachine> machines_;
    std::map<std::string, std::vector<KestrixAgent>> machineAgents_;
    std::set<std::string> onlineMachines_;
    std::set<std::string> failedMachines_;
    std::map<std::string, std::uint64_t> machineRefreshIDs_;
    std::optional<std::uint64_t> discoveryID_;
    std::optional<double> lastDiscovery_;  // uptime; none: long ago
    std::optional<std::uint64_t> remoteObservationID_;
    std::optional<double> lastRemoteObservation_;
    std::optional<std::string> restoredSelectionID_;
    mutable std::optional<std::string> cachedOutputText_;
    mutable std::vector<std::string> cachedOutputLines_;
    mutable std::size_t outputLineComputations_ = 0;
    struct FocusPreviewSelection {
        std::optional<std::string> id;
        double offset = 0;
        std::optional<KestrixObservation> observation;
    };
    std::optional<FocusPreviewSelection> focusPreviewSelection_;

    // Last, so that it is gone (its jobs joined) before anything they report to.
    std::unique_ptr<Executor> executor_;
};

template <typename T>
void AgentsService::background(std::optional<KestrixMachine> machine, std::function<T(const KestrixCancellation&)> job,
                               std::function<void(KestrixOutcome<T>)> done, StaleResult stale) {
    // The job writes its value before the outcome is posted to the main
    // thread, which reads it only after: the queued call orders the two.
    auto slot = std::make_shared<std::optional<T>>();
    runInBackground(
        std::move(machine), [slot, job = std::move(job)](const KestrixCancellation& token) { *slot = job(token); },
        [slot, done = std::move(done)](std::exception_ptr error) {
            KestrixOutcome<T> outcome;
            if (error) outcome.error = error;
            else outcome.value = std::move(*slot);
            done(std::move(outcome));
        },
        stale);
}

template <typename T>
void AgentsService::withClient(const std::optional<KestrixMachine>& machine,
                               std::function<T(const KestrixClient&, const KestrixCancellation&)> job,
                               std::function<void(KestrixOutcome<T>)> done, StaleResult stale) {
    std::optional<KestrixClient> made = client(machine);
    if (!made) {
        failSoon(
            [done](std::exception_ptr error) {
                done(KestrixOutcome<T>{std::nullopt, error});
            },
            KestrixError::changedAgent);
        return;
    }
    background<T>(
        machine,
        [made = std::move(*made), job = std::move(job)](const KestrixCancellation& token) { return job(made, token); },
        std::move(done), stale);
}

}  // namespace perchlight
