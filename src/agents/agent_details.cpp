/*
 * Builds the rows of the details popover from one agent record. Text fields pass through the same
 * cleaning function before they are compared or stored, so a row counts as a repeat by what the
 * reader would see.
 */
#include "agents/agent_details.h"

#include "agents/agents_card_texts.h"

namespace perchlight {

std::vector<AgentDetailRow> agentDetailRows(const KestrixAgent& agent) {
    using AgentsCardTexts::shown;
    const std::string name = shown(agent.displayName());
    std::vector<AgentDetailRow> rows;
    rows.push_back({"Name", name});
    rows.push_back({"Machine", shown(agent.machineName)});
    if (agent.workspaceName) rows.push_back({"Space", shown(*agent.workspaceName)});
    // Compared as shown: a label that differs only by hidden characters says nothing new.
    if (agent.displayAgent) {
        const std::string label = shown(*agent.displayAgent);
        if (label != name) rows.push_back({"Agent label", label});
    }
    if (agent.agent) rows.push_back({"Provider", shown(*agent.agent)});
    rows.push_back({"Status", title(agent.state)});
    if (agent.title) {
        const std::string title = shown(*agent.title);
        if (!title.empty() && title != name) rows.push_back({"Title", title});
    }
    // The foreground directory wins whenever it is set, even if empty; cwd fills in only when it
    // is absent, so at most one such row appears.
    if (agent.foregroundCwd) rows.push_back({"Working directory", shown(*agent.foregroundCwd)});
    else if (agent.cwd) rows.push_back({"Working directory", shown(*agent.cwd)});
    return rows;
}

}  // namespace perchlight
