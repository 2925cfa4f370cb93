/*
 * Holds one JSON-RPC conversation with the Codex tool, in lockstep: each request that carries an
 * id is answered before the next message goes out. The handshake comes first, then the account,
 * then its rate limits, and both replies go to AIUsageDecoding::codex() as one reading. The
 * process object lives on the stack, so every way out of read(), exceptions included, stops the
 * tool.
 */
#include "usage/codex_usage_reader.h"

#include <nlohmann/json.hpp>

#include "usage/cli_process.h"
#include "usage/usage_decoding.h"

namespace perchlight {

namespace {

// The newline ends the message; dump() without an indent escapes line breaks inside strings, so
// each message stays on one line.
void send(CLIProcess& process, const nlohmann::json& message) { process.write(message.dump() + "\n"); }

}  // namespace

AIUsageSnapshot CodexUsageReader::read(const AIUsageAccount& account, const UsageCancellation& cancellation,
                                       const std::optional<std::string>& executable, const ToolLookup& lookup,
                                       const ToolEnvironment& baseEnvironment, double timeLimitSeconds) {
    const auto tool = executable ? executable : UsageCLI::find(AIProvider::codex, lookup);
    if (!tool) throw AIUsageFailure(AIUsageError::cliMissing(AIProvider::codex));

    // The clock starts here, so the launch and all three replies share one time limit.
    CLIProcess process(timeLimitSeconds, cancellation);
    try {
        process.launch(*tool, {"app-server", "--listen", "stdio://"}, UsageCLI::environment(account, baseEnvironment));
    } catch (const CLILaunchError&) {
        throw AIUsageFailure(AIUsageError::Kind::helperUnavailable);
    }

    using nlohmann::json;
    send(process,
         {{"id", 1},
          {"method", "initialize"},
          {"params", {{"clientInfo", {{"name", "perchlight_usage"}, {"title", "Perchlight"}, {"version", "0.1.0"}}}}}});
    process.response(1);
    // A notification: it has no id, so no reply is awaited.
    send(process, {{"method", "initialized"}, {"params", json::object()}});
    send(process, {{"id", 2}, {"method", "account/read"}, {"params", {{"refreshToken", false}}}});
    const std::string accountBytes = process.response(2);

    // Settles signed-out and unsupported accounts before the limits are requested, so they end
    // with their own error kind.
    const json accountResult = AIUsageDecoding::object(accountBytes);
    const auto accountObject = accountResult.find("account");
    if (accountObject == accountResult.end() || !accountObject->is_object())
        throw AIUsageFailure(AIUsageError::Kind::signedOut);
    const auto type = accountObject->find("type");
    if (type == accountObject->end() || !type->is_string() || type->get<std::string>() != "chatgpt")
        throw AIUsageFailure(AIUsageError::Kind::unsupported);

    send(process, {{"id", 3}, {"method", "account/rateLimits/read"}, {"params", json::object()}});
    const std::string limits = process.response(3);
    return AIUsageDecoding::codex(accountBytes, limits, Date::now());
}

}  // namespace perchlight
