/*
 * Connects the agents service to the shell's feature interface and translates its agents for other
 * parts of the shell. The adapter owns the service, passes on its change signal and its on/off
 * switch, and gives the scroll target callbacks into it. The free functions turn an agent into the
 * minimised mark's status or into the values Smart Focus reads.
 */
#include "shell/agents_service_feature.h"

#include "agents/agents_service.h"
#include "agents/kestrix_text.h"

namespace perchlight {

AgentsServiceFeature::AgentsServiceFeature(std::unique_ptr<AgentsService> service) : service_(std::move(service)) {
    connect(service_.get(), &AgentsService::changed, this, &FeatureService::changed);
    // The callbacks hold a plain pointer. `scrolls_` is declared after `service_` and so destroyed
    // before it, which keeps the pointer valid for as long as the callbacks exist.
    AgentsService* s = service_.get();
    scrolls_.selectedID = [s] { return s->selectedID(); };
    scrolls_.browse = [s](std::int64_t step) { s->browse(step); };
    scrolls_.scroll = [s](double distance) { s->scroll(distance); };
}

// Defined here because deleting the service needs its complete type, and the header only declares
// it.
AgentsServiceFeature::~AgentsServiceFeature() = default;

void AgentsServiceFeature::setEnabled(bool enabled) { service_->setEnabled(enabled); }

// The cast gives null both for a null feature and for one of another class, so either returns
// null.
AgentsService* AgentsServiceFeature::of(SwitchableFeature* feature) {
    auto* adapter = dynamic_cast<AgentsServiceFeature*>(feature);
    return adapter ? adapter->service() : nullptr;
}

MinimizedCornerStatus agentsMarkStatus(bool connected, const KestrixAgent* selected) {
    if (!connected || !selected) return unavailableMarkStatus(unavailableMarkText(CornerApp::agents));
    MinimizedCornerStatus status;
    const KestrixState state = selected->state;
    const bool settled = state == KestrixState::blocked || state == KestrixState::done;
    // Blocked and done show full progress, blocked in yellow and done in the primary colour.
    // Working hides progress and shows blue dashes; idle and unknown have neither, in the primary
    // colour.
    status.progress = settled ? 1 : 0;
    status.progressHidden = !settled;
    status.tint = state == KestrixState::working   ? MarkTint::blue
                  : state == KestrixState::blocked ? MarkTint::yellow
                                                   : MarkTint::primary;
    status.dashes = state == KestrixState::working;
    // The name comes from a program in the terminal: shown without controls.
    status.text = KestrixText::clean(selected->displayName()) + ". " + title(state) + ".";
    return status;
}

SmartFocusAgent smartFocusAgent(const KestrixAgent& agent) {
    SmartFocusAgent focus;
    focus.id = agent.id();
    focus.displayName = KestrixText::clean(agent.displayName());
    switch (agent.state) {
    case KestrixState::idle: focus.state = SmartFocusAgentState::idle; break;
    case KestrixState::working: focus.state = SmartFocusAgentState::working; break;
    case KestrixState::blocked: focus.state = SmartFocusAgentState::blocked; break;
    case KestrixState::done: focus.state = SmartFocusAgentState::done; break;
    case KestrixState::unknown: focus.state = SmartFocusAgentState::unknown; break;
    }
    focus.stateChangeSequence = agent.stateChangeSequence;
    // Session and machine are optional; without one, its field keeps its default.
    if (agent.session) focus.sessionValue = agent.session->value;
    if (agent.machine) focus.machineID = agent.machine->id;

    // The fields `KestrixAgent::sameOccupant` compares, and nothing else.
    SmartFocusOccupantParts parts;
    parts.paneID = agent.paneID;
    parts.terminalID = agent.terminalID;
    parts.agent = agent.agent;
    if (agent.session)
        parts.session = std::array<std::string, 3>{agent.session->agent, agent.session->kind, agent.session->value};
    if (agent.machine)
        parts.machine = std::array<std::string, 3>{agent.machine->id, agent.machine->target, agent.machine->session};
    // Name, state and sequence are not among the parts, so an agent going from working to done
    // keeps its occupant text.
    focus.occupant = smartFocusOccupant(parts);
    return focus;
}

// Keeps the service's order, one entry per agent.
std::vector<SmartFocusAgent> smartFocusAgents(const AgentsService& service) {
    std::vector<SmartFocusAgent> agents;
    agents.reserve(service.agents().size());
    for (const auto& agent : service.agents()) agents.push_back(smartFocusAgent(agent));
    return agents;
}

}  // namespace perchlight
