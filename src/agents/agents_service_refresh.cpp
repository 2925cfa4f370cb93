// The polls of the agents service: the local refresh with its back-off, the
// discovery of remote machines, each machine's refresh, the read of a
// selected remote agent, and the merge of everything into one list.

#include <algorithm>
#include <cmath>

#include "agents/agents_log.h"
#include "agents/agents_service.h"

namespace perchlight {

namespace {

// The local refresh's blocking part: the server when asked for, the agents,
// and one agent's screen (whose failure only leaves the screen out).
KestrixLocalSnapshot localSnapshot(const KestrixClient& client, const KestrixCancellation& cancellation,
                                   bool includeServer, const std::optional<std::string>& selectedID) {
    // Runs on an executor thread, so it works only with its arguments. An error from the server or
    // agents call ends the whole refresh.
    KestrixLocalSnapshot snapshot;
    if (includeServer) snapshot.server = client.server(cancellation);
    snapshot.agents = client.agents(cancellation);

    const KestrixAgent* chosen = nullptr;
    for (const auto& agent : snapshot.agents)
        if (selectedID && agent.id() == *selectedID) {
            chosen = &agent;
            break;
        }
    // rfind from position 0 tests the prefix alone. A remote selection has its screen read by
    // refreshRemoteObservation, so no local agent is read in its place.
    const bool remoteSelection = selectedID && selectedID->rfind("remote:", 0) == 0;
    // With no selection, or a local one that is gone, the first agent is read, as publishAgents
    // falls back to the first too.
    if (!chosen && !remoteSelection && !snapshot.agents.empty()) chosen = &snapshot.agents.front();
    if (chosen) {
        try {
            snapshot.observation = client.observation(*chosen, cancellation);
        } catch (const KestrixError&) {
        } catch (const KestrixTransportFailure&) {}
    }
    // The catches above can also swallow a cancellation raised during the screen read, so it is
    // checked once more before the snapshot counts as a success.
    checkKestrixCancellation(cancellation);
    return snapshot;
}

// A refresh stopped because the feature was turned off or the app quits is
// no failure worth a warning.
bool isKestrixCancellationError(const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is found. A null pointer and other
    // exceptions give false.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const KestrixError& kestrix) {
        return kestrix.code() == KestrixError::cancelled;
    } catch (...) {}
    return false;
}

}  // namespace

// Without an earlier time the work is due. After a start at uptime 100 it is due again from 110.
bool AgentsService::dueSince(std::optional<double> last) const { return !last || uptime_() - *last >= remoteSpacing; }

void AgentsService::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    emit changed();
}

void AgentsService::setConnected(bool connected) {
    if (isConnected_ == connected) return;
    isConnected_ = connected;
    emit changed();
}

void AgentsService::setAgents(std::vector<KestrixAgent> agents) {
    // An equal list leaves the vector in place; a differing one replaces it, and pointers from
    // selected() become invalid.
    if (agents == agents_) return;
    agents_ = std::move(agents);
    emit agentsChanged();
    emit changed();
}

void AgentsService::refresh(bool force) {
    if (!enabled_) return;
    // Remote work comes before the local checks below, so a slow or failing local session does not
    // hold it up.
    discoverMachines(force);
    refreshRemoteObservation(force);
    if (refreshID_) {
        if (force) {
            // The running refresh may have started without the server query, so a forced one is
            // remembered and finishLocalRefresh starts it afterwards. A plain poll is just
            // skipped.
            pendingReconnect_ = true;
            setLoading(true);
        }
        return;
    }
    if (force) {
        setLoading(true);
    } else {
        // The back-off runs on uptime, so a wall clock set back cannot stretch it.
        if (uptime_() < nextLocalAttempt_) return;
        // Polls of a working connection show no loading state.
        if (!isConnected_) setLoading(true);
    }
    const std::uint64_t id = nextID();
    // Marks a refresh as running and lets finishLocalRefresh tell its answer from older ones.
    refreshID_ = id;
    // The server is asked when forced or while the local session is not connected; otherwise the
    // known version stays.
    startLocalRefresh(id, selectedID_, force || !localConnected_);
}

void AgentsService::startLocalRefresh(std::uint64_t refreshID, std::optional<std::string> selection,
                                      bool includeServer) {
    // The selection is captured at the start, so the end can tell whether it moved meanwhile.
    withClient<KestrixLocalSnapshot>(
        std::nullopt,
        [includeServer, selection](const KestrixClient& client, const KestrixCancellation& cancellation) {
            return localSnapshot(client, cancellation, includeServer, selection);
        },
        [this, refreshID, selection](KestrixOutcome<KestrixLocalSnapshot> outcome) {
            finishLocalRefresh(refreshID, selection, std::move(outcome));
        });
}

void AgentsService::finishLocalRefresh(std::uint64_t refreshID, const std::optional<std::string>& selection,
                                       KestrixOutcome<KestrixLocalSnapshot> outcome) {
    // After a reset the number no longer matches, and the late answer changes nothing.
    if (refreshID_ != refreshID) return;
    const bool succeeded = outcome.succeeded();
    bool selectionChanged = false;
    if (succeeded) {
        KestrixLocalSnapshot& snapshot = *outcome.value;
        // Taken before publishAgents, which may itself move the selection.
        const bool selectionUnchanged = selectedID_ == selection;
        if (snapshot.server) serverVersion_ = snapshot.server->version;
        localAgents_ = std::move(snapshot.agents);
        if (localFailures_ > 0) qCDebug(agentsLog()) << "Kestrix server reachable again";
        localConnected_ = true;
        localFailures_ = 0;
        nextLocalAttempt_ = -std::numeric_limits<double>::infinity();
        error_.reset();
        publishAgents();
        const KestrixAgent* current = selected();
        // A selected remote agent has its own read, which the local observation must not
        // overwrite.
        if (!current || !current->machine) {
            const std::optional<std::string> observedID =
                snapshot.observation ? std::optional<std::string>(snapshot.observation->agent.id()) : std::nullopt;
            // If another agent was selected during the refresh, an observation of the old one is
            // dropped. With the selection unchanged, a missing observation clears the screen.
            if (selectionUnchanged || observedID == selectedID_) applyObservation(std::move(snapshot.observation));
        }
        selectionChanged = selectedID_ != selection;
    } else {
        error_ = kestrixErrorSentence(outcome.error);
        // A server that is down stays down for many polls: the outage's first
        // failure is a warning, the retries are only debug lines.
        if (localFailures_ == 0 && !isKestrixCancellationError(outcome.error))
            qCWarning(agentsLog()) << "Kestrix server unavailable:" << QString::fromStdString(*error_);
        else qCDebug(agentsLog()) << "Kestrix server still unavailable:" << QString::fromStdString(*error_);
        localConnected_ = false;
        serverVersion_.reset();
        // The waits are 2, 4, 8 and 16 seconds, then 30, because the fifth would be 32 and
        // longestBackOff caps it. Counting past 5 would change nothing.
        localFailures_ = std::min<std::int64_t>(localFailures_ + 1, 5);
        nextLocalAttempt_ = uptime_() + std::min(std::pow(2.0, static_cast<double>(localFailures_)), longestBackOff);
        // Local agents leave the list at once, while those of remote machines stay.
        localAgents_.clear();
        publishAgents();
    }
    // Cleared before the refresh calls below, which would otherwise take this one as still running
    // and start nothing.
    refreshID_.reset();
    setLoading(false);
    emit changed();
    if (pendingReconnect_) {
        pendingReconnect_ = false;
        refresh(true);
        return;
    }
    // The agent now selected may not be the one that was read, so its screen is fetched without
    // waiting for the next poll.
    if (succeeded && selectionChanged) {
        const KestrixAgent* current = selected();
        if (current && !current->machine && localConnected_) refresh(false);
    }
}

// --- Remote machines.

void AgentsService::discoverMachines(bool force) {
    // One listing runs at a time. Its time is stamped at the start, so the spacing counts from
    // start to start.
    if (!remote_ || discoveryID_) return;
    if (!force && !dueSince(lastDiscovery_)) return;
    const std::uint64_t id = nextID();
    discoveryID_ = id;
    lastDiscovery_ = uptime_();
    // The job holds its own pointer instead of reaching into the service from another thread.
    std::shared_ptr<const KestrixRemoteAccess> remote = remote_;
    background<std::vector<KestrixMachine>>(
        std::nullopt, [remote](const KestrixCancellation& cancellation) { return remote->machines(cancellation); },
        [this, id](KestrixOutcome<std::vector<KestrixMachine>> outcome) { finishDiscovery(id, std::move(outcome)); });
}

void AgentsService::finishDiscovery(std::uint64_t discoveryID, KestrixOutcome<std::vector<KestrixMachine>> outcome) {
    if (discoveryID_ != discoveryID) return;
    if (!outcome.succeeded()) {
        // While the message already shows this failure, repeats are not logged.
        if (remoteError_ != savedMachinesFailure && !isKestrixCancellationError(outcome.error))
            qCWarning(agentsLog()) << "Kestrix machines could not be listed:"
                                   << QString::fromStdString(kestrixErrorSentence(outcome.error));
        // Without a listing no machine counts as listed, so the remote agents go and calls to
        // their machines are cancelled.
        applyMachines({});
        remoteError_ = savedMachinesFailure;
        discoveryID_.reset();
        emit changed();
        return;
    }
    std::vector<KestrixMachine> enabledMachines;
    // Disabled machines are left out, so applyMachines treats them like machines that were
    // removed.
    for (auto& machine : *outcome.value)
        if (machine.enabled) enabledMachines.push_back(std::move(machine));
    applyMachines(std::move(enabledMachines));
    // Also replaces the message left by an earlier failed listing.
    updateRemoteError();
    const std::vector<KestrixMachine> listed = machines_;
    // Machines are asked after a successful listing, so remoteSpacing paces these calls as well.
    for (const auto& machine : listed) refreshMachine(machine);
    discoveryID_.reset();
}

void AgentsService::applyMachines(std::vector<KestrixMachine> machines) {
    const auto listedIn = [](const std::vector<KestrixMachine>& list, const KestrixMachine& machine) {
        return std::any_of(list.begin(), list.end(),
                           [&](const KestrixMachine& listed) { return listed.sameDestination(machine); });
    };
    // Cancels calls to machines that left the list. Their entries stay for finishCall to remove,
    // so the loop alters neither map's keys.
    for (const auto& [call, machine] : inFlightMachines_)
        if (!listedIn(machines, machine)) {
            if (auto token = inFlight_.find(call); token != inFlight_.end()) token->second.cancel();
        }
    // A machine that kept its ID but has another destination is dropped here too. Erasing its
    // refresh ID lets refreshMachine ask the new destination at once and makes the old answer
    // stale.
    for (const auto& machine : machines_)
        if (!listedIn(machines, machine)) {
            machineAgents_.erase(machine.id);
            machineRefreshIDs_.erase(machine.id);
            onlineMachines_.erase(machine.id);
            failedMachines_.erase(machine.id);
        }
    machines_ = std::move(machines);
    if (machines_.empty()) {
        publishAgents();
        return;
    }
    // A relabelled machine shows its new name before its own refresh ends.
    const std::string localName = localName_();
    for (const auto& machine : machines_) {
        auto entry = machineAgents_.find(machine.id);
        if (entry == machineAgents_.end()) continue;
        for (auto& agent : entry->second) agent = agent.onMachine(machine, localName);
    }
    publishAgents();
}

void AgentsService::refreshMachine(const KestrixMachine& machine) {
    // A slow machine is not asked again while its call is running.
    if (machineRefreshIDs_.count(machine.id)) return;
    const std::uint64_t id = nextID();
    machineRefreshIDs_[machine.id] = id;
    withClient<std::vector<KestrixAgent>>(
        machine,
        [](const KestrixClient& client, const KestrixCancellation& cancellation) {
            return client.agents(cancellation);
        },
        [this, machineID = machine.id, id](KestrixOutcome<std::vector<KestrixAgent>> outcome) {
            finishMachineRefresh(machineID, id, std::move(outcome));
        });
}

void AgentsService::finishMachineRefresh(const std::string& machineID, std::uint64_t refreshID,
                                         KestrixOutcome<std::vector<KestrixAgent>> outcome) {
    const auto running = machineRefreshIDs_.find(machineID);
    // The machine was dropped, or asked again under a new number; a late answer must not bring its
    // old agents back.
    if (running == machineRefreshIDs_.end() || running->second != refreshID) return;
    machineRefreshIDs_.erase(running);
    if (outcome.succeeded()) {
        // An empty list is still an answer, so the machine counts as online.
        machineAgents_[machineID] = std::move(*outcome.value);
        onlineMachines_.insert(machineID);
        failedMachines_.erase(machineID);
    } else {
        // Warned once until the machine answers again.
        if (!failedMachines_.count(machineID) && !isKestrixCancellationError(outcome.error))
            qCWarning(agentsLog()) << "Kestrix machine" << QString::fromStdString(machineID)
                                   << "unavailable:" << QString::fromStdString(kestrixErrorSentence(outcome.error));
        // Agents from the last good answer are removed rather than shown as current.
        machineAgents_.erase(machineID);
        onlineMachines_.erase(machineID);
        failedMachines_.insert(machineID);
    }
    updateRemoteError();
    publishAgents();
}

void AgentsService::updateRemoteError() {
    std::string names;
    // Names follow the order of machines_, as in "Unavailable: a, b. Check Kestrix." With none
    // failed, the message is cleared.
    for (const auto& machine : machines_) {
        if (!failedMachines_.count(machine.id)) continue;
        if (!names.empty()) names += ", ";
        names += machine.displayName();
    }
    std::optional<std::string> message;
    if (!names.empty()) message = "Unavailable: " + names + ". Check Kestrix.";
    if (message == remoteError_) return;
    remoteError_ = std::move(message);
    emit changed();
}

void AgentsService::refreshRemoteObservation(bool force) {
    // One remote read runs at a time; if the selection moves meanwhile, finishRemoteObservation
    // starts the next.
    if (!enabled_ || remoteObservationID_) return;
    const KestrixAgent* agent = selected();
    if (!agent || !agent->machine) return;
    if (!force && !dueSince(lastRemoteObservation_)) return;
    const std::uint64_t id = nextID();
    remoteObservationID_ = id;
    lastRemoteObservation_ = uptime_();
    // Copied because agents_ may be replaced before the job runs.
    const KestrixAgent target = *agent;
    withClient<KestrixObservation>(
        target.machine,
        [target](const KestrixClient& client, const KestrixCancellation& cancellation) {
            return client.observation(target, cancellation);
        },
        [this, id, agentID = target.id()](KestrixOutcome<KestrixObservation> outcome) {
            finishRemoteObservation(id, agentID, std::move(outcome));
        });
}

void AgentsService::finishRemoteObservation(std::uint64_t readID, const std::string& agentID,
                                            KestrixOutcome<KestrixObservation> outcome) {
    if (remoteObservationID_ != readID) return;
    remoteObservationID_.reset();
    // A failed read of the selected agent clears its screen. If the selection moved, this result
    // is dropped and the read that had to wait is tried now.
    if (selectedID_ == agentID) applyObservation(outcome.succeeded() ? std::move(outcome.value) : std::nullopt);
    else refreshRemoteObservation(false);
}

// --- The merged list.

void AgentsService::publishAgents() {
    const std::optional<std::string> previous = selectedID_;
    // Local agents come first, then those of the machines in listed order, so the fallback below
    // prefers a local agent.
    std::vector<KestrixAgent> merged = localAgents_;
    for (const auto& machine : machines_) {
        const auto entry = machineAgents_.find(machine.id);
        if (entry != machineAgents_.end()) merged.insert(merged.end(), entry->second.begin(), entry->second.end());
    }
    setAgents(std::move(merged));
    // One answering source is enough to count as connected.
    setConnected(localConnected_ || !onlineMachines_.empty());

    const auto lists = [this](const std::string& id) {
        return std::any_of(agents_.begin(), agents_.end(), [&](const KestrixAgent& agent) { return agent.id() == id; });
    };
    // Checked before the fallback, so the remembered agent wins as soon as it is listed, even if
    // another stood in for it. This happens once.
    if (restoredSelectionID_ && lists(*restoredSelectionID_)) {
        selectedID_ = restoredSelectionID_;
        restoredSelectionID_.reset();
    }
    if (!selectedID_ || !lists(*selectedID_))
        selectedID_ = agents_.empty() ? std::nullopt : std::optional<std::string>(agents_.front().id());
    if (selectedID_ != previous) {
        // The screen belonged to the earlier agent. Clearing the time makes a remote read due in
        // the call below.
        observation_.reset();
        lastRemoteObservation_.reset();
        emit changed();
    }
    // Runs with each merge, yet starts nothing for a local selection, during a running read or
    // within 10 seconds of the last one's start.
    refreshRemoteObservation(false);
}

}  // namespace perchlight
