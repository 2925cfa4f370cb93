#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "usage/usage_records.h"

namespace perchlight::AIUsageDecoding {

// Pure decoders from the tools' JSON to snapshots. They refuse input over the
// size limit with invalidReply, pass the JSON reader's own parse_error on for
// text that is not JSON (a bare string, number or literal included), treat
// Booleans as never numbers and read times as seconds since 1970 above 0.

inline constexpr std::size_t sizeLimit = 2'000'000;

// The sign-in method Claude Code reports for a claude.ai subscription.
inline constexpr const char* claudeSubscriptionAuthMethod = "claude.ai";

// Bytes to a JSON object; invalidReply over the limit or for a top level that
// is not an object.
nlohmann::json object(std::string_view bytes);

// The "account/read" and "account/rateLimits/read" results of the Codex tool.
AIUsageSnapshot codex(std::string_view account, std::string_view limits, Date at);

// "7d", "5h", "45m" for a window length in minutes; nullopt outside 0 < m <= 365 days.
std::optional<std::string> windowLabel(std::optional<double> minutes);

struct ClaudeIdentity {
    std::string key;  // e-mail ":" organisation id
    std::string name;  // the e-mail, or "Claude account"
    std::optional<std::string> plan;

    friend bool operator==(const ClaudeIdentity&, const ClaudeIdentity&) = default;
};

// The output of `claude auth status --json`.
ClaudeIdentity claudeIdentity(std::string_view bytes);

// The status JSON Claude Code writes to its status-line command.
AIUsageSnapshot claude(std::string_view statusLine, const std::string& identity, const std::optional<std::string>& plan,
                       Date at);

}  // namespace perchlight::AIUsageDecoding
