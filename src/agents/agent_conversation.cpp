/*
 * Runs the reads, replies and focus requests for one agent through the service and folds each
 * outcome into the observation, error and notice that changed() announces. A read counts only
 * while the generation it started with is current; a send or focus raises that number first, so a
 * screen requested before the action cannot overwrite what follows. A finished action normally
 * asks for a new read and then has the service refresh. Once valid_ is false nothing here sets it
 * back, and no read, send or focus starts again.
 */
#include "agents/agent_conversation.h"

#include <limits>

#include "agents/agents_service.h"

namespace perchlight {

AgentConversation::AgentConversation(AgentsService& service, KestrixAgent agent,
                                     std::optional<KestrixObservation> observation, QObject* parent)
    : QObject(parent),
      agent_(std::move(agent)),
      observation_(std::move(observation)),
      service_(&service),
      context_(service.contextID()) {
    // Without a first observation the reference stays empty until a read that names a process is
    // accepted.
    if (observation_) referenceProcess_ = observation_->process;
    connect(&service, &AgentsService::contextChanged, this, [this] {
        valid_ = false;
        observation_.reset();
        error_ = contextChangedError;
        errorFromRead_ = false;
        emit changed();
    });
}

void AgentConversation::setDraft(std::string draft) {
    // Ends the round trip with the view: changed() may write the draft into the editor, whose
    // textChanged calls back here with the same text.
    if (draft == draft_) return;
    draft_ = std::move(draft);
    emit changed();
}

bool AgentConversation::canReply() const {
    // uncertain_ is never cleared: after a reply that may or may not have arrived, a second one
    // could reach the agent twice.
    return valid_ && !isBusy_ && observation_ && observation_->canReply() && !uncertain_;
}

bool AgentConversation::contextCurrent() const { return service_ && service_->contextID() == context_; }

void AgentConversation::refresh(bool reusingLatest, Finished finished) {
    // Holds finished by reference, so it serves just the paths that return before refresh() does;
    // the asynchronous callback below takes a copy.
    const auto finish = [&finished] {
        if (finished) finished();
    };
    if (!valid_ || isBusy_ || refreshInProgress_ || !service_) return finish();
    refreshInProgress_ = true;
    const std::int64_t generation = readGeneration_;

    if (reusingLatest) {
        const std::optional<KestrixObservation>& latest = service_->observation();
        if (latest && latest->agent.sameOccupant(agent_)) {
            // Measured on uptime from the moment of capture, so a clock set
            // back cannot make an old read look fresh.
            const double age = latest->capturedUptime ? service_->uptime() - *latest->capturedUptime
                                                      : std::numeric_limits<double>::infinity();
            // A local agent's limit is 2 seconds: a read captured at uptime 100 serves at 101.5
            // but not at 102. An unknown capture time counts as infinitely old.
            if (age < refreshInterval()) {
                if (contextCurrent() && valid_ && !isBusy_ && readGeneration_ == generation)
                    acceptRead(*latest, generation);
                refreshInProgress_ = false;
                return finish();
            }
        }
    }

    // The conversation may be destroyed while the client works; the callback then does nothing,
    // and finished does not run.
    QPointer<AgentConversation> self(this);
    const KestrixAgent target = agent_;
    service_->withClient<KestrixObservation>(
        agent_.machine,
        [target](const KestrixClient& client, const KestrixCancellation& cancellation) {
            return client.observation(target, cancellation);
        },
        [self, generation, finished](KestrixOutcome<KestrixObservation> outcome) {
            if (!self) return;
            if (outcome.succeeded()) {
                if (self->contextCurrent() && self->valid_ && !self->isBusy_ && self->readGeneration_ == generation)
                    self->acceptRead(std::move(*outcome.value), generation);
            } else {
                self->readFailed(outcome.error, generation);
            }
            // Cleared before finished runs, so that finished can start another refresh.
            self->refreshInProgress_ = false;
            if (finished) finished();
        });
}

void AgentConversation::acceptRead(KestrixObservation read, std::int64_t generation) {
    // The first known process becomes the reference. After that, a read with another process, or
    // with none, means the pane has a new occupant and ends the conversation through readFailed.
    if (!referenceProcess_) {
        referenceProcess_ = read.process;
    } else if (!read.process || *read.process != *referenceProcess_) {
        readFailed(std::make_exception_ptr(KestrixError(KestrixError::changedAgent)), generation);
        return;
    }
    observation_ = std::move(read);
    // A read that failed before (the server was away) is answered by this
    // one; the outcome of a send or focus stands until the next of them.
    if (errorFromRead_) error_.reset();
    errorFromRead_ = false;
    emit changed();
}

void AgentConversation::readFailed(std::exception_ptr error, std::int64_t generation) {
    // A failure from before a send or focus says nothing about the state after it.
    if (readGeneration_ != generation || !valid_) return;
    // Without an observation canReply() is false, so no reply can go to a screen that could not be
    // confirmed. Errors other than changedAgent leave valid_ alone, and a later refresh may
    // recover.
    observation_.reset();
    error_ = kestrixErrorSentence(error);
    errorFromRead_ = true;
    if (kestrixErrorCode(error) == KestrixError::changedAgent) valid_ = false;
    emit changed();
}

void AgentConversation::finishAction() {
    QPointer<AgentConversation> self(this);
    // The service's own read may predate the action, so it is not reused here.
    refresh(false, [self] {
        if (self && self->service_) self->service_->refresh(true);
    });
}

// A send or focus starts: reads in flight become stale, the last outcome goes.
void AgentConversation::beginAction() {
    ++readGeneration_;
    isBusy_ = true;
    error_.reset();
    errorFromRead_ = false;
    notice_.reset();
    emit changed();
}

void AgentConversation::send() {
    if (!canReply() || !observation_ || !service_) return;
    // Copied before beginAction() emits changed(): the reply goes out with the very screen it
    // answers, whatever happens to observation_ meanwhile.
    const KestrixObservation answered = *observation_;
    const std::string text = draft_;
    beginAction();

    QPointer<AgentConversation> self(this);
    // A reply that went through has reached the agent: its success stands even
    // if the connection was reset meanwhile, so the user is never invited to
    // send it twice.
    service_->withClient<KestrixNothing>(
        agent_.machine,
        [text, answered](const KestrixClient& client, const KestrixCancellation& cancellation) {
            client.reply(text, answered, cancellation);
            return KestrixNothing{};
        },
        [self](KestrixOutcome<KestrixNothing> outcome) {
            if (!self) return;
            if (outcome.succeeded()) {
                self->notice_ = sentNotice;
                self->error_.reset();
                // This screen shows the prompt just answered; dropping it blocks another reply
                // until a new read is accepted. The draft is cleared on success alone, so a failed
                // send keeps the text.
                self->observation_.reset();
                self->draft_.clear();
            } else {
                self->error_ = kestrixErrorSentence(outcome.error);
                self->errorFromRead_ = false;
                const auto code = kestrixErrorCode(outcome.error);
                if (code == KestrixError::deliveryUncertain) self->uncertain_ = true;
                if (code == KestrixError::changedAgent) self->valid_ = false;
            }
            // Must come before finishAction(), since refresh() refuses to start while busy.
            self->isBusy_ = false;
            emit self->changed();
            self->finishAction();
        },
        AgentsService::StaleResult::kept);
}

void AgentConversation::focus() {
    if (!valid_ || isBusy_ || !service_) return;
    beginAction();

    QPointer<AgentConversation> self(this);
    const KestrixAgent target = agent_;
    service_->withClient<std::optional<std::int32_t>>(
        agent_.machine,
        [target](const KestrixClient& client, const KestrixCancellation& cancellation) {
            return client.focus(target, cancellation);
        },
        [self](KestrixOutcome<std::optional<std::int32_t>> outcome) {
            if (!self) return;
            if (outcome.succeeded()) {
                // The process ID came from a connection or agent no longer current, so no terminal
                // is raised and no follow-up read is made.
                if (!self->valid_ || !self->contextCurrent()) {
                    self->isBusy_ = false;
                    emit self->changed();
                    return;
                }
                const std::optional<std::int32_t> processID = *outcome.value;
                if (processID && self->service_->activateTerminal(*processID)) self->notice_ = openedNotice;
                else if (self->agent_.machine)
                    self->notice_ =
                        "Selected in Kestrix on " + self->agent_.machineName + ". Switch to that machine if needed.";
                else self->notice_ = unidentifiedTerminalNotice;
            } else {
                self->error_ = kestrixErrorSentence(outcome.error);
                self->errorFromRead_ = false;
                if (kestrixErrorCode(outcome.error) == KestrixError::changedAgent) self->valid_ = false;
            }
            self->isBusy_ = false;
            emit self->changed();
            self->finishAction();
        },
        AgentsService::StaleResult::kept);
}

}  // namespace perchlight
