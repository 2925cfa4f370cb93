#pragma once

#include <string>
#include <vector>

#include "agents/kestrix_records.h"

namespace perchlight {

// One labelled value of an agent's full details.
struct AgentDetailRow {
    std::string label;
    std::string value;

    friend bool operator==(const AgentDetailRow&, const AgentDetailRow&) = default;
};

// The rows the details popover lists for an agent, in order: name, machine,
// space, agent label, provider, status, title and working directory, each
// only when it says something. Values are neither shortened nor cut, but
// every value a program in the terminal set is shown without the control
// and format characters that could disguise it.
std::vector<AgentDetailRow> agentDetailRows(const KestrixAgent& agent);

}  // namespace perchlight
