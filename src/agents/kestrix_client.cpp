/*
 * Implements the request and reply cycle for one destination and builds the pane operations on it.
 * An operation passes a decoder lambda to request or requestTogether, which write the request
 * line, hand it to the transport and let readReply check the envelope and run the decoder. The
 * decoders fill locals of the calling operation, which are used only once the call is known to
 * have succeeded. Panes may change hands between requests, so the operations that act on a given
 * agent look it up again and compare it before trusting or changing anything. The client alters
 * none of its own fields after construction.
 */
#include "agents/kestrix_client.h"

#include <algorithm>
#include <exception>
#include <map>

#include <nlohmann/json.hpp>

#include "agents/agents_log.h"
#include "agents/kestrix_prompt.h"
#include "core/json_numbers.h"
#include "core/outside_json.h"
#include "core/uuid.h"

namespace perchlight {

using nlohmann::json;

namespace {

// Signals inside a decoder that a reply has the wrong shape. It has no std::exception base, so
// throw it only where readReply catches it, that is, from a decoder or from readReply itself.
struct Unreadable {};

// A member of a result object, required and not null.
const json& resultMember(const json& result, const char* key) {
    if (!result.is_object()) throw Unreadable{};
    const auto found = result.find(key);
    if (found == result.end() || found->is_null()) throw Unreadable{};
    return *found;
}

// Null counts as absent, so a reply carrying "error": null is no error. The pointer refers into
// the object and lasts only as long as it does.
const json* optionalMember(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string stringValue(const json& value) {
    if (!value.is_string()) throw Unreadable{};
    return value.get<std::string>();
}

// Turns whatever standard exception a record's conversion raises into Unreadable, so a bad record
// takes the same path in readReply as a missing member.
template <typename T>
T decodeRecord(const json& value) {
    try {
        return value.get<T>();
    } catch (const std::exception&) {
        throw Unreadable{};
    }
}

bool sameSequence(const KestrixAgent& a, const KestrixAgent& b) {
    return a.stateChangeSequence == b.stateChangeSequence;
}

}  // namespace

KestrixClient::KestrixClient(std::string endpoint, std::shared_ptr<const KestrixTransport> transport,
                             std::optional<KestrixMachine> machine, std::string localName, WallClock now,
                             UptimeClock uptime)
    : endpoint_(std::move(endpoint)),
      transport_(std::move(transport)),
      machine_(std::move(machine)),
      localName_(std::move(localName)),
      now_(std::move(now)),
      uptime_(std::move(uptime)) {}

// Each request gets a fresh random id, which readReply later compares with the one in the reply.
// Cancellation is checked first, so a request already cancelled sends nothing. throwFailure does
// not return, so readReply only sees a reply that arrived.
void KestrixClient::request(const std::string& method, const json& params, bool changesState,
                            const KestrixCancellation& cancellation, const Decoder& decode) const {
    checkKestrixCancellation(cancellation);
    const std::string id = Uuid::random().text();
    std::string reply;
    try {
        reply = transport_->exchange(requestLine(id, method, params), endpoint_, cancellation);
    } catch (const KestrixTransportFailure& failure) {
        throwFailure(failure, changesState);
    }
    readReply(reply, id, changesState, decode);
}

// Slot i of the returned vector belongs to calls[i], and a null pointer there means success. A
// cancellation noticed up front, or an exception from the transport call itself, is thrown
// directly instead of being put in a slot.
std::vector<std::exception_ptr> KestrixClient::requestTogether(const std::vector<Call>& calls,
                                                               const KestrixCancellation& cancellation) const {
    checkKestrixCancellation(cancellation);
    std::vector<std::string> ids;
    std::vector<std::string> lines;
    for (const Call& call : calls) {
        ids.push_back(Uuid::random().text());
        lines.push_back(requestLine(ids.back(), call.method, call.params));
    }
    const std::vector<KestrixTransport::Outcome> outcomes =
        transport_->exchangeTogether(lines, endpoint_, cancellation);
    std::vector<std::exception_ptr> errors(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        try {
            // With two calls and one outcome, the second call gets malformedResponse here instead
            // of an out-of-range read.
            if (i >= outcomes.size()) throw KestrixError(KestrixError::malformedResponse);
            if (outcomes[i].failure) throwFailure(*outcomes[i].failure, calls[i].changesState);
            readReply(outcomes[i].reply, ids[i], calls[i].changesState, calls[i].decode);
        } catch (...) {
            // Keeping the error lets the remaining replies still be read, and the caller decides
            // which failures matter.
            errors[i] = std::current_exception();
        }
    }
    return errors;
}

// dump() without an indent puts everything on one line and escapes newlines inside strings, so a
// reply text of several lines still makes one request line.
std::string KestrixClient::requestLine(const std::string& id, const std::string& method, const json& params) {
    return json{{"id", id}, {"method", method}, {"params", params}}.dump();
}

void KestrixClient::throwFailure(const KestrixTransportFailure& failure, bool changesState) {
    // Once a byte may have reached the server, a change may have happened.
    if (changesState && failure.deliveryPossible()) throw KestrixError(KestrixError::deliveryUncertain);
    // The underlying cause passes through when the request changes nothing or cannot have been
    // delivered.
    throw failure.cause();
}

// The decoder runs before the id is compared and before an error member is looked at, so it may
// already have written its captured variables when this throws. Callers must not use those after a
// failure.
void KestrixClient::readReply(const std::string& reply, const std::string& id, bool changesState,
                              const Decoder& decode) {
    // An unreadable answer to a changing request leaves open whether the change took place, hence
    // deliveryUncertain. The log gets at most the first 200 bytes.
    const auto unreadable = [&] {
        qCDebug(agentsLog()) << "Kestrix reply unreadable:"
                             << QString::fromUtf8(reply.data(),
                                                  static_cast<qsizetype>(std::min<std::size_t>(reply.size(), 200)));
        return KestrixError(changesState ? KestrixError::deliveryUncertain : KestrixError::malformedResponse);
    };
    std::optional<std::string> remoteMessage;
    bool hasResult = false;
    std::string replyID;
    try {
        const json envelope = outside_json::parse(reply);
        if (!envelope.is_object()) throw Unreadable{};
        replyID = stringValue(resultMember(envelope, "id"));
        if (const json* result = optionalMember(envelope, "result")) {
            decode(*result);
            hasResult = true;
        }
        if (const json* error = optionalMember(envelope, "error")) {
            stringValue(resultMember(*error, "code"));
            remoteMessage = stringValue(resultMember(*error, "message"));
        }
    } catch (const Unreadable&) {
        throw unreadable();
    } catch (const json::exception&) {
        throw unreadable();
    } catch (const KestrixDecodingError&) {
        throw unreadable();
    }
    if (replyID != id) throw unreadable();
    // An error outranks a result when a reply has both. It is reported as the server's own message
    // even for a changing request, since the server did answer.
    if (remoteMessage) {
        qCDebug(agentsLog()) << "Kestrix replied with an error:" << QString::fromStdString(*remoteMessage);
        throw KestrixError::remoteMessage(*remoteMessage);
    }
    // A matching id with neither a result nor an error tells nothing, so it counts as unreadable.
    if (!hasResult) throw unreadable();
}

KestrixServer KestrixClient::server(const KestrixCancellation& cancellation) const {
    KestrixServer server;
    request("ping", json::object(), false, cancellation, [&](const json& result) {
        server.version = stringValue(resultMember(result, "version"));
        const auto protocol = jsonWholeNumber(resultMember(result, "protocol"));
        if (!protocol) throw Unreadable{};
        server.protocolVersion = *protocol;
    });
    // With the limit at 21, a server reporting 21 is refused and one reporting 22 is accepted.
    if (server.protocolVersion <= newestIncompatibleProtocol) throw KestrixError(KestrixError::incompatible);
    return server;
}

std::vector<KestrixAgent> KestrixClient::agents(const KestrixCancellation& cancellation) const {
    std::vector<KestrixAgent> listed;
    request("agent.list", json::object(), false, cancellation, [&](const json& result) {
        const json& agents = resultMember(result, "agents");
        if (!agents.is_array()) throw Unreadable{};
        for (const auto& entry : agents) listed.push_back(decodeRecord<KestrixAgent>(entry));
    });

    std::vector<KestrixAgent> agents;
    // Panes without an agent are dropped here. If none remain, the request for workspace names is
    // skipped.
    for (const auto& agent : listed)
        if (agent.agent) agents.push_back(agent.onMachine(machine_, localName_));
    if (agents.empty()) return agents;

    std::map<std::string, std::string> labels;
    try {
        request("workspace.list", json::object(), false, cancellation, [&](const json& result) {
            const json& workspaces = resultMember(result, "workspaces");
            if (!workspaces.is_array()) throw Unreadable{};
            // Filled apart and moved over at the end, so an entry that fails to decode leaves no
            // partial set of labels.
            std::map<std::string, std::string> decoded;
            for (const auto& workspace : workspaces)
                decoded[stringValue(resultMember(workspace, "workspace_id"))] =
                    stringValue(resultMember(workspace, "label"));
            labels = std::move(decoded);
        });
    } catch (const std::exception&) {
        // Workspace names are a nicety; only a cancellation stops the list.
        checkKestrixCancellation(cancellation);
        return agents;
    }
    for (auto& agent : agents) {
        const auto label = labels.find(agent.workspaceID);
        agent =
            agent.withWorkspaceName(label == labels.end() ? std::nullopt : std::optional<std::string>(label->second));
    }
    return agents;
}

KestrixAgent KestrixClient::agent(const KestrixAgent& given, const KestrixCancellation& cancellation) const {
    // Both must be local, or both remote with the same destination. The has_value comparison comes
    // first, so given.machine is dereferenced only when it holds a value.
    const bool onThisDestination =
        given.machine.has_value() == machine_.has_value() && (!machine_ || given.machine->sameDestination(*machine_));
    if (!onThisDestination) throw KestrixError(KestrixError::changedAgent);

    KestrixAgent current;
    request("agent.get", json{{"target", given.paneID}}, false, cancellation,
            [&](const json& result) { current = decodeRecord<KestrixAgent>(resultMember(result, "agent")); });
    return sameAgentAgain(current, given);
}

KestrixAgent KestrixClient::sameAgentAgain(KestrixAgent looked, const KestrixAgent& given) const {
    // The machine is attached before the comparison, so both sides describe the occupant in the
    // same terms. The earlier workspace name is kept only while the workspace id is unchanged, as
    // a name from another workspace would mislead.
    KestrixAgent current = looked.onMachine(machine_, localName_);
    if (!current.sameOccupant(given)) throw KestrixError(KestrixError::changedAgent);
    return current.withWorkspaceName(current.workspaceID == given.workspaceID ? given.workspaceName : std::nullopt);
}

KestrixObservation KestrixClient::observation(const KestrixAgent& given,
                                              const KestrixCancellation& cancellation) const {
    const bool onThisDestination =
        given.machine.has_value() == machine_.has_value() && (!machine_ || given.machine->sameDestination(*machine_));
    if (!onThisDestination) throw KestrixError(KestrixError::changedAgent);

    // The agent and its pane's process are asked for together (they do not
    // depend on each other, and the pane is the agent's unless the agent
    // turns out to be another occupant): one wait for both replies.
    KestrixAgent looked;
    KestrixProcessIdentity identity;
    const std::vector<std::exception_ptr> failures = requestTogether(
        {Call{"agent.get", json{{"target", given.paneID}}, false,
              [&](const json& result) { looked = decodeRecord<KestrixAgent>(resultMember(result, "agent")); }},
         Call{"pane.process_info", json{{"pane_id", given.paneID}}, false,
              [&](const json& result) {
                  identity = decodeRecord<KestrixProcessIdentity>(resultMember(result, "process_info"));
              }}},
        cancellation);
    // Without the agent there is nothing to observe, so its failure ends the operation. Only after
    // this line is looked known to be filled.
    if (failures[0]) std::rethrow_exception(failures[0]);
    const KestrixAgent current = sameAgentAgain(looked, given);

    std::optional<KestrixProcessIdentity> process;
    try {
        if (failures[1]) std::rethrow_exception(failures[1]);
        process = std::move(identity);
    } catch (const KestrixError&) {
        // Without a process identity the observation simply cannot be replied to.
    }
    // A process reported for another pane must not be paired with this agent, since reply relies
    // on that identity.
    if (process && process->paneID != current.paneID) throw KestrixError(KestrixError::changedAgent);

    KestrixRead read;
    const json params{{"target", current.paneID}, {"source", "visible"}, {"format", machine_ ? "text" : "ansi"}};
    request("agent.read", params, false, cancellation,
            [&](const json& result) { read = decodeRecord<KestrixRead>(resultMember(result, "read")); });
    if (read.paneID != current.paneID) throw KestrixError(KestrixError::changedAgent);

    // The screen read lies between two looks at the agent. If the sequence was 7 before it and is
    // 8 now, the text may belong to either state, so the observation is given up.
    KestrixAgent again = agent(current, cancellation);
    if (again.state != current.state || !sameSequence(again, current)) throw KestrixError(KestrixError::changedPrompt);
    return KestrixObservation{std::move(again), std::move(process), std::move(read), now_(), uptime_()};
}

void KestrixClient::reply(const std::string& text, const KestrixObservation& answered,
                          const KestrixCancellation& cancellation) const {
    const std::string validated = KestrixPrompt::validateReply(text);
    if (!answered.canReply()) throw KestrixError(KestrixError::notReady);

    // The limit is exclusive: an observation 14 seconds old goes on, one of exactly 15 is refused
    // before any request is sent.
    if (now_().since(answered.capturedAt) >= replyObservationLifetime) throw KestrixError(KestrixError::changedPrompt);
    const KestrixObservation fresh = observation(answered.agent, cancellation);
    // Both observations need a process and the two must be equal. A missing identity on either
    // side counts as a different process.
    const bool sameProcess =
        answered.process && answered.process->canTarget() && fresh.process && *fresh.process == *answered.process;
    if (!sameProcess) throw KestrixError(KestrixError::changedAgent);
    checkKestrixCancellation(cancellation);

    if (!fresh.canReply()) throw KestrixError(KestrixError::notReady);
    if (fresh.output.text != answered.output.text) throw KestrixError(KestrixError::changedPrompt);
    // Equal text is not enough: an agent may have worked on and come back to an identical screen,
    // which only the sequence shows.
    if (!sameSequence(fresh.agent, answered.agent)) throw KestrixError(KestrixError::changedPrompt);

    // Sent as a changing request, so a lost or unreadable answer becomes deliveryUncertain. The
    // returned agent is decoded only to prove the reply well formed, then discarded.
    request("agent.prompt", json{{"target", fresh.agent.paneID}, {"text", validated}}, true, cancellation,
            [](const json& result) { decodeRecord<KestrixAgent>(resultMember(result, "agent")); });
}

std::optional<std::int32_t> KestrixClient::focus(const KestrixAgent& given,
                                                 const KestrixCancellation& cancellation) const {
    // Looking the agent up first keeps a pane that has passed to another occupant from being
    // brought forward.
    const KestrixAgent current = agent(given, cancellation);
    request("agent.focus", json{{"target", current.paneID}}, true, cancellation,
            [](const json& result) { stringValue(resultMember(result, "type")); });
    if (machine_) return std::nullopt;
    try {
        return transport_->peerProcessID(endpoint_, cancellation);
    } catch (const std::exception&) {
        return std::nullopt;  // the pane has been focused either way
    }
}

}  // namespace perchlight
