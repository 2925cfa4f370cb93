#pragma once

#include <optional>
#include <string>

#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace perchlight {

// Reads a Codex account's usage by running `codex app-server --listen stdio://`
// and asking it, in JSON-RPC lines, who is signed in and what its rate limits
// are. Blocks for up to 25 seconds plus the stop grace: call it from a worker.
struct CodexUsageReader {
    static constexpr double timeoutSeconds = 25;

    // Uses `executable` unchanged when given, else looks the tool up. Throws
    // AIUsageFailure (cliMissing, cancelled, helperUnavailable, timedOut,
    // invalidReply, signedOut, unsupported), CLIWriteError when the tool stops
    // reading, or the JSON reader's error.
    static AIUsageSnapshot read(const AIUsageAccount& account, const UsageCancellation& cancellation,
                                const std::optional<std::string>& executable = std::nullopt,
                                const ToolLookup& lookup = ToolLookup::system(),
                                const ToolEnvironment& baseEnvironment = processEnvironment(),
                                double timeLimitSeconds = timeoutSeconds);
};

}  // namespace perchlight
