/*
 * Builds the labels of agent rows and turns a typed socket path into an absolute one, working only
 * from its arguments.
 */
#include "agents/agents_page_texts.h"

#include "agents/agents_card_texts.h"
#include "core/unicode_text.h"

namespace perchlight::AgentsPageTexts {

namespace {

constexpr std::string_view separator = " \u00B7 ";

}  // namespace

std::string availableSubtitle(std::size_t count) { return std::to_string(count) + " available"; }

std::string rowTitle(const KestrixAgent& agent) {
    return AgentsCardTexts::shown(agent.displayName())
        .append(separator)
        .append(AgentsCardTexts::shown(agent.project()));
}

std::string rowSubtitle(const KestrixAgent& agent) {
    return AgentsCardTexts::shown(agent.machineName).append(separator).append(title(agent.state));
}

bool canConnect(std::string_view typed) { return typed.starts_with("/") || typed.starts_with("~/"); }

std::optional<std::string> socketPathToConnect(std::string_view typed, const std::string& home) {
    // Trimming comes first: with home "/home/a", "~/k.sock" followed by a line break gives
    // "/home/a/k.sock".
    std::string path(unicode::trimmedWhiteSpace(typed));
    // Without a known home a "~" stays as it is, and the path is not used.
    if (path.starts_with("~") && home.starts_with("/")) path = home + path.substr(1);
    // Empty and relative input ends here, as does a "~" left unexpanded.
    if (!path.starts_with("/")) return std::nullopt;
    return path;
}

}  // namespace perchlight::AgentsPageTexts
