#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/uuid.h"
#include "smartfocus/smart_focus_event.h"

namespace perchlight {

enum class SmartFocusAgentState { idle, working, blocked, done, unknown };

// The few fields of one agent of the agents service that Smart Focus reads.
struct SmartFocusAgent {
    std::string id;  // the agent's id in the agents list
    std::string displayName;
    SmartFocusAgentState state = SmartFocusAgentState::unknown;
    std::optional<std::uint64_t> stateChangeSequence;
    std::optional<std::string> sessionValue;  // the value of its session identity
    std::optional<std::string> machineID;  // the remote machine; none for a local agent
    // Two snapshots show the same agent in the same pane exactly when their
    // occupant texts are equal (see smartFocusOccupant).
    std::string occupant;
};

// The parts that tell whether two snapshots show the same agent in the same
// pane, joined into one comparable text.
struct SmartFocusOccupantParts {
    std::string paneID;
    std::string terminalID;
    std::optional<std::string> agent;
    // agent, kind and value of the session identity
    std::optional<std::array<std::string, 3>> session;
    // id, target and session of the remote machine
    std::optional<std::array<std::string, 3>> machine;
};
std::string smartFocusOccupant(const SmartFocusOccupantParts& parts);

// The agents list keyed by id; when an id repeats, its first agent stays.
std::map<std::string, SmartFocusAgent> agentsByID(const std::vector<SmartFocusAgent>& agents);

// "remote:<machine id>" or "local".
std::string agentSource(const SmartFocusAgent& agent);

// The kind of event a change of one agent makes, if any: a new agent only
// when it works; a known one when it is the same occupant, its state changed
// to working, blocked or done and its state-change sequence moved.
std::optional<SmartFocusKind> agentEventKind(const SmartFocusAgent* previous, const SmartFocusAgent& current);

// "agent:<context>:<agent id>:<session value>:<sequence>:<working|blocked|done>";
// an agent without a sequence gets the fallback UUID in its place.
std::string agentEventID(const std::string& context, const SmartFocusAgent& agent, SmartFocusKind kind,
                         const Uuid& fallback);

SmartFocusEvent agentEvent(const std::string& id, const SmartFocusAgent& agent, SmartFocusKind kind, double now);

struct SmartFocusAgentEvent {
    SmartFocusEvent event;
    SmartFocusAgent occupant;  // the agent as it was when the event was made
};

// The events of one agents update against the previous one (a valid
// baseline). Agents of sources that were not connected at the previous update
// make none, so a machine that just came online does not flood the corner.
std::vector<SmartFocusAgentEvent> deriveAgentEvents(const std::map<std::string, SmartFocusAgent>& previous,
                                                    const std::vector<SmartFocusAgent>& current,
                                                    const std::set<std::string>& previousSources,
                                                    const std::string& context, double now,
                                                    const std::function<Uuid()>& makeUuid = Uuid::random);

// An agent event stays while the agent (found by the target's item id) is in
// the kind's state, is the same occupant as when the event was made and its
// state-change sequence has not moved.
bool isAgentEventStillRelevant(const SmartFocusEvent& event, const SmartFocusAgent* current,
                               const SmartFocusAgent* occupant);

}  // namespace perchlight
