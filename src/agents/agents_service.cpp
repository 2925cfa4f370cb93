/*
 * Keeps one list of agents from a local session and remote machines, with a selection, the
 * selected agent's screen text and a scroll offset, and runs the blocking calls off the main
 * thread. Enabling starts a timer whose ticks call refresh; a new selection or endpoint refreshes
 * too. A background call carries a number, a cancellation token and the context ID of its start,
 * and finishCall weighs these before passing the outcome on. resetConnection renews that ID, so
 * ordinary answers from before an endpoint change or a switch-off are dropped.
 */
#include "agents/agents_service.h"

#include <algorithm>
#include <cmath>

#include <QTimer>

#include "agents/agent_conversation.h"
#include "agents/kestrix_text.h"
#include "agents/local_host_name.h"
#include "platform/key_value_store.h"

namespace perchlight {

AgentsService::AgentsService(KeyValueStore& defaults, Environment environment, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      transport_(std::move(environment.transport)),
      remote_(std::move(environment.remote)),
      now_(std::move(environment.now)),
      uptime_(std::move(environment.uptime)),
      activateTerminal_(std::move(environment.activateTerminal)),
      discoverSessions_(std::move(environment.discoverSessions)),
      localName_(std::move(environment.localName)),
      defaultEndpoint_(std::move(environment.defaultEndpoint)),
      executor_(std::move(environment.executor)) {
    // Missing parts of the environment are filled in before discover() below, which calls
    // discoverSessions_ and compares endpoint_ with defaultEndpoint_.
    if (!executor_) executor_ = std::make_unique<ConcurrentExecutor>("app.perchlight.kestrix");
    if (!discoverSessions_)
        discoverSessions_ = [] { return KestrixEndpoint::discover(KestrixEndpoint::processEnvironment()); };
    if (!localName_) localName_ = localHostName;
    if (defaultEndpoint_.empty()) defaultEndpoint_ = KestrixEndpoint::defaultPath();

    autoScrollOutput_ = defaults_.boolValue(autoScrollKey).value_or(true);
    endpoint_ = defaults_.stringValue(socketKey).value_or(defaultEndpoint_);
    selectedID_ = defaults_.stringValue(selectedKey);
    // The stored agent may be on a machine that answers late. publishAgents selects another
    // meanwhile and returns to this one once it is listed.
    restoredSelectionID_ = selectedID_;
    discover();
}

AgentsService::~AgentsService() {
    // Cancelling first lets running jobs stop early; the reset then waits for them while the other
    // members still exist.
    for (auto& [call, token] : inFlight_) token.cancel();
    executor_.reset();
}

// --- Derived values.

const KestrixAgent* AgentsService::selected() const {
    if (!selectedID_) return nullptr;
    // The result points into agents_, so it must not be kept across setAgents, which replaces that
    // vector.
    for (const auto& agent : agents_)
        if (agent.id() == *selectedID_) return &agent;
    return nullptr;
}

std::size_t AgentsService::selectedIndex() const {
    // The pointer difference is the position in agents_. No selection also gives 0.
    if (const KestrixAgent* agent = selected()) return static_cast<std::size_t>(agent - agents_.data());
    return 0;
}

std::size_t AgentsService::needsInputCount() const {
    return static_cast<std::size_t>(std::count_if(agents_.begin(), agents_.end(), [](const KestrixAgent& agent) {
        return agent.state == KestrixState::blocked;
    }));
}

std::set<std::string> AgentsService::connectedSources() const {
    std::set<std::string> sources;
    for (const auto& id : onlineMachines_) sources.insert("remote:" + id);
    if (localConnected_) sources.insert("local");
    return sources;
}

const std::vector<std::string>& AgentsService::outputLines() const {
    const std::string& text = observation_ ? observation_->output.text : std::string();
    // Comparing the text itself spares the line splitting when a poll brings the same screen
    // again.
    if (!cachedOutputText_ || *cachedOutputText_ != text) {
        cachedOutputLines_ = KestrixText::previewLines(text, previewColumns);
        cachedOutputText_ = text;
        ++outputLineComputations_;
    }
    return cachedOutputLines_;
}

std::string AgentsService::excerpt() const {
    const auto& lines = outputLines();
    const double start = std::clamp(std::trunc(outputOffset_), 0.0, static_cast<double>(lines.size()));
    const auto first = static_cast<std::size_t>(start);
    std::string text;
    for (std::size_t i = first; i < lines.size() && i < first + excerptLines; ++i) {
        if (i > first) text += '\n';
        text += lines[i];
    }
    return text;
}

bool AgentsService::isPolling() const { return timer_ && timer_->isActive(); }

// --- Switching on and off.

void AgentsService::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        delete timer_;
        timer_ = nullptr;
        // selectedID_ survives this, so enabling again can restore the selection.
        resetConnection();
        setAgents({});
        emit changed();
        return;
    }
    restoredSelectionID_ = selectedID_;
    // The timer first fires after 2000 ms, so the first refresh is started directly.
    refresh(true);
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(static_cast<int>(pollInterval * 1000));
    connect(timer_, &QTimer::timeout, this, [this] { refresh(false); });
    timer_->start();
    emit changed();
}

void AgentsService::resetConnection() {
    // The entries stay until finishCall removes them, so cancelled calls still report to their
    // callers.
    for (auto& [call, token] : inFlight_) token.cancel();
    contextID_ = Uuid::random();
    // With this and the other IDs cleared, late finish methods return at once, because nextID
    // hands out a new number each time.
    refreshID_.reset();
    pendingReconnect_ = false;
    localFailures_ = 0;
    // Minus infinity drops the old back-off, so the next poll may try at once.
    nextLocalAttempt_ = -std::numeric_limits<double>::infinity();
    isLoading_ = false;
    isConnected_ = false;
    observation_.reset();
    serverVersion_.reset();
    error_.reset();
    remoteError_.reset();
    localAgents_.clear();
    localConnected_ = false;
    machines_.clear();
    machineAgents_.clear();
    onlineMachines_.clear();
    failedMachines_.clear();
    machineRefreshIDs_.clear();
    discoveryID_.reset();
    lastDiscovery_.reset();
    remoteObservationID_.reset();
    lastRemoteObservation_.reset();
    emit contextChanged();
    emit changed();
}

void AgentsService::setEndpoint(const std::string& path) {
    if (path == endpoint_) return;
    // The context is renewed before the path changes, so an answer from the old socket is not
    // taken for one from the new.
    resetConnection();
    endpoint_ = path;
    defaults_.setValue(socketKey, path);
    selectedID_.reset();
    restoredSelectionID_.reset();
    setAgents({});
    discover();
    refresh(true);
}

void AgentsService::discover() {
    // Makes the search for remote machines due at the next poll, whatever remoteSpacing says.
    lastDiscovery_.reset();
    sessions_ = discoverSessions_();
    const bool listed = std::any_of(sessions_.begin(), sessions_.end(),
                                    [&](const KestrixEndpoint& session) { return session.path == endpoint_; });
    // The endpoint in use goes first when discovery misses it, so sessions_ contains it in either
    // case.
    if (!listed)
        sessions_.insert(sessions_.begin(),
                         KestrixEndpoint{endpoint_, endpoint_ == defaultEndpoint_ ? "Default" : "Custom"});
    emit changed();
}

void AgentsService::setAutoScrollOutput(bool follows) {
    autoScrollOutput_ = follows;
    emit changed();
    defaults_.setValue(autoScrollKey, autoScrollOutput_);
}

// --- Selection.

void AgentsService::select(const KestrixAgent& agent, bool userInitiated) {
    if (userInitiated && onInteraction) onInteraction();
    const std::string id = agent.id();
    const bool listed = std::any_of(agents_.begin(), agents_.end(),
                                    [&](const KestrixAgent& candidate) { return candidate.id() == id; });
    if (!listed) return;
    selectedID_ = id;
    // This choice ends the wait for the restored agent; otherwise publishAgents could later switch
    // back to it.
    restoredSelectionID_.reset();
    // A preview is temporary, so endFocusPreview decides what is stored.
    if (!focusPreviewSelection_) defaults_.setValue(selectedKey, id);
    observation_.reset();
    // A remote agent's read becomes due at once. If a local refresh is already running for the old
    // selection, finishLocalRefresh notices the change and starts another.
    lastRemoteObservation_.reset();
    outputOffset_ = 0;
    emit changed();
    refresh(false);
}

void AgentsService::browse(std::int64_t step) {
    const auto count = static_cast<std::int64_t>(agents_.size());
    if (count < 2 || step == 0) return;
    browseDirection_ = step;
    const auto index = static_cast<std::int64_t>(selectedIndex());
    // Wraps at both ends: with 5 agents, index 1 and step -3 give (1 - 3 + 5) % 5 = 3. Reducing
    // the step first keeps the sum small, and adding count keeps it from going negative.
    const std::int64_t next = (index + (step % count) + count) % count;
    select(agents_[static_cast<std::size_t>(next)], true);
}

void AgentsService::scroll(double distance) {
    if (onInteraction) onInteraction();
    // NaN would pass through std::clamp into outputOffset_ and spoil the conversion to an index in
    // excerpt().
    if (!std::isfinite(distance)) return;
    const auto lines = static_cast<double>(outputLines().size());
    const double bottom = std::max(0.0, lines - excerptLines);
    // A positive distance moves towards the top: 20 points take offset 5 to 3. With 20 lines the
    // offset ends at 17, where the last three show.
    outputOffset_ = std::clamp(outputOffset_ - distance / pointsPerLine, 0.0, bottom);
    emit changed();
}

void AgentsService::beginFocusPreview(const std::string& agentID) {
    const auto found =
        std::find_if(agents_.begin(), agents_.end(), [&](const KestrixAgent& agent) { return agent.id() == agentID; });
    if (found == agents_.end()) return;
    // Saved before select, which clears the observation and the offset and, with this set, leaves
    // the stored selection alone.
    focusPreviewSelection_ = FocusPreviewSelection{selectedID_, outputOffset_, observation_};
    select(*found, false);
}

void AgentsService::endFocusPreview(bool adopting) {
    if (!focusPreviewSelection_) return;
    const FocusPreviewSelection saved = std::move(*focusPreviewSelection_);
    focusPreviewSelection_.reset();
    if (adopting) {
        if (selectedID_) defaults_.setValue(selectedKey, *selectedID_);
        else defaults_.remove(selectedKey);
        return;
    }
    if (!saved.id) return;
    const auto found = std::find_if(agents_.begin(), agents_.end(),
                                    [&](const KestrixAgent& agent) { return agent.id() == *saved.id; });
    // With the earlier agent gone, the previewed one stays selected but is not stored.
    if (found == agents_.end()) return;
    selectedID_ = saved.id;
    // A matching ID is not enough: the old screen returns only if the same occupant is still
    // there.
    if (saved.observation && saved.observation->agent.sameOccupant(*found)) observation_ = saved.observation;
    else observation_.reset();
    outputOffset_ = saved.offset;
    lastRemoteObservation_.reset();
    emit changed();
    refresh(false);
}

void AgentsService::applyObservation(std::optional<KestrixObservation> observation) {
    const double oldOffset = outputOffset_;
    // Measured before observation_ is replaced, since outputLines() reads it.
    const double oldBottom = std::max(0.0, static_cast<double>(outputLines().size()) - excerptLines);
    const auto agentOf = [](const std::optional<KestrixObservation>& read) {
        return read ? std::optional<std::string>(read->agent.id()) : std::nullopt;
    };
    const bool agentChanged = agentOf(observation) != agentOf(observation_);
    observation_ = std::move(observation);
    const double newBottom = std::max(0.0, static_cast<double>(outputLines().size()) - excerptLines);
    // A view at the bottom follows new output: with 10 lines growing to 12, offset 7 becomes 9,
    // while offset 4 stays. If the text shrinks to 5 lines, offset 4 becomes 2. Another agent's
    // screen starts at its bottom.
    outputOffset_ = (oldOffset >= oldBottom - 0.5 || agentChanged) ? newBottom : std::min(newBottom, oldOffset);
    emit changed();
}

std::unique_ptr<AgentConversation> AgentsService::conversation() {
    if (onInteraction) onInteraction();
    // Looked up after the callback, which could change agents_ and leave an earlier pointer
    // dangling.
    const KestrixAgent* agent = selected();
    if (!agent || !isConnected_) return nullptr;
    return std::make_unique<AgentConversation>(*this, *agent, observation_);
}

bool AgentsService::activateTerminal(std::int32_t processID) const {
    return activateTerminal_ && activateTerminal_(processID);
}

// --- Background calls.

std::optional<KestrixClient> AgentsService::client(const std::optional<KestrixMachine>& machine) const {
    if (!machine) return KestrixClient(endpoint_, transport_, std::nullopt, localName_(), now_, uptime_);
    // withClient turns this empty result into changedAgent.
    if (!remote_ || !isListed(*machine)) return std::nullopt;
    return KestrixClient(endpoint_, remote_->transport(*machine), machine, localName_(), now_, uptime_);
}

bool AgentsService::isListed(const KestrixMachine& machine) const {
    return std::any_of(machines_.begin(), machines_.end(),
                       [&](const KestrixMachine& listed) { return listed.sameDestination(machine); });
}

void AgentsService::failSoon(const std::function<void(std::exception_ptr)>& done, KestrixError::Code code) {
    // Failures come back later like any result, so callers never re-enter.
    postToMain(this, [done, code] { done(std::make_exception_ptr(KestrixError(code))); });
}

void AgentsService::runInBackground(std::optional<KestrixMachine> machine, ErasedJob job, ErasedDone done,
                                    StaleResult stale) {
    if (!enabled_) {
        failSoon(done, KestrixError::cancelled);
        return;
    }
    // Travels with the call, so finishCall can compare it with the context then in force.
    const Uuid context = contextID_;
    const KestrixCancellation token;
    const std::uint64_t call = nextID();
    inFlight_.emplace(call, token);
    if (machine) inFlightMachines_.emplace(call, *machine);
    // The job holds no reference to the service's state; `this` only names
    // where the outcome goes (the destructor joins every job first).
    executor_->post([this, call, context, machine, token, job = std::move(job), done = std::move(done), stale] {
        std::exception_ptr error;
        // A call cancelled while still queued does not start its job.
        if (token.isCancelled()) {
            error = std::make_exception_ptr(KestrixError(KestrixError::cancelled));
        } else {
            try {
                job(token);
            } catch (...) {
                error = std::current_exception();
            }
        }
        postToMain(this, [this, call, context, machine, error, done, stale] {
            finishCall(call, context, machine, error, done, stale);
        });
    });
}

void AgentsService::finishCall(std::uint64_t call, const Uuid& context, const std::optional<KestrixMachine>& machine,
                               std::exception_ptr error, const ErasedDone& done, StaleResult stale) {
    // Removed before done runs, since done may start new calls and this one should no longer
    // count.
    inFlight_.erase(call);
    inFlightMachines_.erase(call);
    // Errors pass unchanged, and so does the success of a kept call, even after a reset.
    if (error || stale == StaleResult::kept) {
        done(error);
        return;
    }
    // The value is dropped, but done still runs, so the caller learns that its call has ended.
    if (contextID_ != context || !enabled_) {
        done(std::make_exception_ptr(KestrixError(KestrixError::cancelled)));
        return;
    }
    if (machine && !isListed(*machine)) {
        done(std::make_exception_ptr(KestrixError(KestrixError::changedAgent)));
        return;
    }
    done(nullptr);
}

}  // namespace perchlight
