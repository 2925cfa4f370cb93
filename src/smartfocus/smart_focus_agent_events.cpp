/*
 * Derives Smart Focus events from two successive snapshots of the agents list. deriveAgentEvents
 * pairs each current agent with its earlier self, lets agentEventKind judge the change, and builds
 * an event with a reproducible id and a lifetime. The event travels with a copy of the agent,
 * against which isAgentEventStillRelevant later checks the live one. The functions keep no state,
 * so the caller holds the snapshots.
 */
#include "smartfocus/smart_focus_agent_events.h"

#include <nlohmann/json.hpp>

namespace perchlight {

namespace {

constexpr double blockedLifetime = 31'536'000;  // 365 days: waits until the agent moves on

std::optional<SmartFocusAgentState> stateOf(SmartFocusKind kind) {
    switch (kind) {
    case SmartFocusKind::agentWorking: return SmartFocusAgentState::working;
    case SmartFocusKind::agentBlocked: return SmartFocusAgentState::blocked;
    case SmartFocusKind::agentDone: return SmartFocusAgentState::done;
    default: return std::nullopt;
    }
}

std::optional<SmartFocusKind> kindOf(SmartFocusAgentState state) {
    switch (state) {
    case SmartFocusAgentState::working: return SmartFocusKind::agentWorking;
    case SmartFocusAgentState::blocked: return SmartFocusKind::agentBlocked;
    case SmartFocusAgentState::done: return SmartFocusKind::agentDone;
    default: return std::nullopt;
    }
}

}  // namespace

// A JSON array keeps the borders between parts, so "a","bc" and "ab","c" stay different. An absent
// part is written as null, which differs from an empty string.
std::string smartFocusOccupant(const SmartFocusOccupantParts& parts) {
    nlohmann::json json = nlohmann::json::array({parts.paneID, parts.terminalID});
    json.push_back(parts.agent ? nlohmann::json(*parts.agent) : nlohmann::json());
    json.push_back(parts.session ? nlohmann::json(*parts.session) : nlohmann::json());
    json.push_back(parts.machine ? nlohmann::json(*parts.machine) : nlohmann::json());
    // Only compared, never read back: a name that is not UTF-8 must not throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::map<std::string, SmartFocusAgent> agentsByID(const std::vector<SmartFocusAgent>& agents) {
    std::map<std::string, SmartFocusAgent> byID;
    for (const auto& agent : agents) byID.try_emplace(agent.id, agent);
    return byID;
}

std::string agentSource(const SmartFocusAgent& agent) {
    return agent.machineID ? "remote:" + *agent.machineID : std::string("local");
}

// A sequence missing on either side counts as moved, so the state change alone decides. Working at
// 7 to blocked at 8 gives agentBlocked; working at 7 to blocked at 7 gives nothing, and neither
// does a change to idle, which kindOf does not map.
std::optional<SmartFocusKind> agentEventKind(const SmartFocusAgent* previous, const SmartFocusAgent& current) {
    if (!previous) {
        if (current.state == SmartFocusAgentState::working) return SmartFocusKind::agentWorking;
        return std::nullopt;
    }
    if (previous->occupant != current.occupant || previous->state == current.state) return std::nullopt;
    const bool sequenceMoved = !previous->stateChangeSequence || !current.stateChangeSequence ||
                               *previous->stateChangeSequence != *current.stateChangeSequence;
    if (!sequenceMoved) return std::nullopt;
    return kindOf(current.state);
}

// The same change seen twice gets the same id as long as the agent has a sequence, so a receipt
// for it still matches. Context "c", agent "a1", no session value, sequence 8 and blocked give
// "agent:c:a1::8:blocked". The kind must be one of the three agent kinds, as any other would read
// "done".
std::string agentEventID(const std::string& context, const SmartFocusAgent& agent, SmartFocusKind kind,
                         const Uuid& fallback) {
    const auto state = stateOf(kind);
    const char* stateText = state == SmartFocusAgentState::working   ? "working"
                            : state == SmartFocusAgentState::blocked ? "blocked"
                                                                     : "done";
    const std::string sequence =
        agent.stateChangeSequence ? std::to_string(*agent.stateChangeSequence) : fallback.text();
    return "agent:" + context + ":" + agent.id + ":" + agent.sessionValue.value_or("") + ":" + sequence + ":" +
           stateText;
}

// Lifetimes are in seconds: 10 for working, 60 for done, and a year for blocked, which in practice
// ends when the agent's state changes.
SmartFocusEvent agentEvent(const std::string& id, const SmartFocusAgent& agent, SmartFocusKind kind, double now) {
    std::string stateText;
    double lifetime = 10;
    switch (kind) {
    case SmartFocusKind::agentBlocked:
        stateText = "Needs input";
        lifetime = blockedLifetime;
        break;
    case SmartFocusKind::agentDone:
        stateText = "Finished";
        lifetime = 60;
        break;
    default: stateText = "Working"; break;
    }
    return SmartFocusEvent(id, SmartFocusTarget{CornerApp::agents, agent.id}, kind,
                           agent.displayName + " \u00B7 " + stateText, now, 0, lifetime);
}

// Walks the current list only, so an agent that has vanished makes no event.
std::vector<SmartFocusAgentEvent> deriveAgentEvents(const std::map<std::string, SmartFocusAgent>& previous,
                                                    const std::vector<SmartFocusAgent>& current,
                                                    const std::set<std::string>& previousSources,
                                                    const std::string& context, double now,
                                                    const std::function<Uuid()>& makeUuid) {
    std::vector<SmartFocusAgentEvent> made;
    for (const auto& agent : current) {
        // An agent on machine "m1" is skipped unless "remote:m1" was connected last time, even if
        // it is new and working.
        if (!previousSources.contains(agentSource(agent))) continue;
        const auto before = previous.find(agent.id);
        const auto kind = agentEventKind(before == previous.end() ? nullptr : &before->second, agent);
        if (!kind) continue;
        // A random UUID is drawn only when there is no sequence to build the id from; otherwise
        // the empty one is passed and not used.
        const Uuid fallback = agent.stateChangeSequence ? Uuid{} : makeUuid();
        const std::string id = agentEventID(context, agent, *kind, fallback);
        made.push_back(SmartFocusAgentEvent{agentEvent(id, agent, *kind, now), agent});
    }
    return made;
}

// The agent must be listed now and its state at the event's making must be known; without either
// the event lapses. An event of a kind that is not an agent's is never relevant here.
bool isAgentEventStillRelevant(const SmartFocusEvent& event, const SmartFocusAgent* current,
                               const SmartFocusAgent* occupant) {
    if (!current || !occupant) return false;
    if (event.target().itemID != current->id) return false;
    const auto state = stateOf(event.kind());
    if (!state || current->state != *state) return false;
    if (current->occupant != occupant->occupant) return false;
    // Two absent sequences compare equal here, so an agent without one keeps its event while its
    // state and occupant last. In agentEventKind an absent sequence counts as moved instead.
    return current->stateChangeSequence == occupant->stateChangeSequence;
}

}  // namespace perchlight
