#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "agents/kestrix_records.h"

namespace perchlight {

// What the Agents settings page writes and decides, as pure values.
namespace AgentsPageTexts {

// Where "Install Kestrix" leads.
inline constexpr const char* installURL = "https://kestrix.dev/install";

// "3 available", also for one agent.
std::string availableSubtitle(std::size_t count);
// "<name> · <project>" and "<machine> · <state>", every part cleaned.
std::string rowTitle(const KestrixAgent& agent);
std::string rowSubtitle(const KestrixAgent& agent);

// Whether "Connect" takes the typed socket path: it begins with "/" or "~/"
// as typed (leading spaces keep it off).
bool canConnect(std::string_view typed);
// The path "Connect" uses: white space and line breaks trimmed from both
// ends, a leading "~" expanded to `home`; none unless that is absolute.
std::optional<std::string> socketPathToConnect(std::string_view typed, const std::string& home);

}  // namespace AgentsPageTexts

}  // namespace perchlight
