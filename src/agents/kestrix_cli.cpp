/*
 * Lets a caller exchange JSON requests with a remote machine by running a command-line tool and
 * turning its output into JSON replies. machines asks the tool for its list, checks it and returns
 * the enabled entries; transport wraps one of them. Each exchange reads that list again, confirms
 * that the destination is unchanged, maps the method to arguments, runs the tool through runner_
 * and shapes the output by method. A KestrixTransportFailure carries a flag beside its cause:
 * false when the tool was not started, true once it was.
 */
#include "agents/kestrix_cli.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "agents/agents_log.h"
#include "agents/kestrix_endpoint.h"
#include "core/outside_json.h"
#include "core/unicode_text.h"
#include "platform/child_process.h"

extern char** environ;

namespace perchlight {

using nlohmann::json;

namespace {

KestrixError malformed() { return KestrixError(KestrixError::malformedResponse); }

// A parameter that goes into the tool's argument list as its own argument.
// One that starts with "-" would be read as an option and one with a NUL
// would be cut short, so both are refused like a missing one.
std::string argumentParameter(const json& params, const char* key) {
    const auto found = params.find(key);
    if (found == params.end() || !found->is_string()) throw malformed();
    std::string value = found->get<std::string>();
    // The test for an empty value has to come first, because front() needs at least one character.
    if (value.empty() || value.front() == '-' || value.find('\0') != std::string::npos) throw malformed();
    return value;
}

// Copies the process's environment without the overridden names and then appends the overrides, so
// each of those names occurs once with the new value. The comparison includes the "=": an override
// of NO_COLOR drops "NO_COLOR=0" but leaves "NO_COLORS=1" alone.
std::vector<std::string> currentEnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            if (text.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
    return environment;
}

std::string trimmedHorizontally(std::string_view text) {
    // The text is decoded first because the test looks at whole characters, and a space outside
    // ASCII takes several bytes in UTF-8.
    const std::u32string characters = unicode::decode(text);
    return unicode::encode(unicode::trimmed(std::u32string_view(characters), unicode::isHorizontalSpace));
}

// "key: value" lines; the value keeps further colons, a later key wins.
std::map<std::string, std::string> statusFields(const std::string& output) {
    // The lines below are views into this string, so it has to be a named local that lives as long
    // as the loop.
    const std::string text = unicode::encode(unicode::decode(output));
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto lineFeed = text.find('\n', start);
        std::string_view line(text.data() + start, (lineFeed == std::string::npos ? text.size() : lineFeed) - start);
        // After the last line, start moves past the end, which is what stops the loop. For "abc"
        // without a line feed the whole text is read once and start becomes 4.
        start = lineFeed == std::string::npos ? text.size() + 1 : lineFeed + 1;
        while (!line.empty() && line.front() == ':') line.remove_prefix(1);
        // Leading colons are gone by now, so ":status: running" yields the key "status". A line
        // that ends right at its colon, such as "version:", is skipped and leaves an earlier value
        // of that key in place.
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos || colon + 1 == line.size()) continue;
        fields[trimmedHorizontally(line.substr(0, colon))] = trimmedHorizontally(line.substr(colon + 1));
    }
    return fields;
}

// Reads a whole signed 64-bit number. An empty text, a lone sign, trailing characters and values
// out of range all give no value.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // Parsing into an unsigned type makes from_chars refuse a minus sign, so one sign at most is
    // accepted and "+-5" fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The end must be reached as well: for "12a" the parser succeeds but stops at the "a".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > maximum) return std::nullopt;
    // The negative range reaches one further than the positive one, so 9223372036854775808 is
    // accepted only with a minus sign.
    if (negative && magnitude > maximum + 1) return std::nullopt;
    // The subtraction is done unsigned, where wrapping is defined: 5 becomes 2^64 - 5, which
    // converts to -5. Negating a signed value instead would overflow for the smallest number.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The status output must say "running" and give both a version and a whole-number protocol.
// Anything else counts as an unavailable machine rather than a malformed reply. "private_protocol:
// 12" becomes the JSON number 12.
json pingReply(const std::string& id, const std::string& output) {
    const auto fields = statusFields(output);
    const auto status = fields.find("status");
    const auto version = fields.find("version");
    const auto protocol = fields.find("private_protocol");
    if (status == fields.end() || status->second != "running" || version == fields.end() || protocol == fields.end())
        throw KestrixError(KestrixError::machineUnavailable);
    const auto number = decimalInteger(protocol->second);
    if (!number) throw KestrixError(KestrixError::machineUnavailable);
    return json{{"id", id}, {"result", {{"version", version->second}, {"protocol", *number}}}};
}

// Remote reads are plain text without revision or verified metadata, so
// they can never be replied to.
json readReply(const std::string& id, const json& params, const std::string& output) {
    const auto target = params.find("target");
    // The text goes into the JSON unparsed, and dump in exchange throws on bytes that are not
    // valid UTF-8, so they are refused here with the proper error.
    if (!unicode::isValidUtf8(output) || target == params.end() || !target->is_string())
        throw KestrixTransportFailure(malformed(), true);
    // The output does not name its pane, so the requested target is returned as the pane id.
    return json{{"id", id},
                {"result",
                 {{"read",
                   {{"pane_id", *target},
                    {"text", output},
                    {"revision", 0},
                    {"truncated", false},
                    {"metadata_verified", false}}}}}};
}

json envelopeReply(const std::string& id, const std::string& output) {
    json reply;
    try {
        reply = outside_json::parse(output);
    } catch (const json::exception&) {
        throw KestrixTransportFailure(malformed(), true);
    }
    // The order of the tests matters: indexing a missing key of a non-const json object would
    // insert a null, so contains comes before reply["id"]. A reply with "error" is just as valid
    // as one with "result" and is passed on to the client.
    const bool valid = reply.is_object() && reply.contains("id") && reply["id"].is_string() &&
                       (reply.contains("result") || reply.contains("error"));
    if (!valid) throw KestrixTransportFailure(malformed(), true);
    reply["id"] = id;  // the tool's own id means nothing to the client
    return reply;
}

}  // namespace

// Accepts exactly 32 lowercase hexadecimal digits; capitals are refused. Such an id can neither
// begin with "-" nor contain a space when it follows "--machine".
bool isValidMachineID(const std::string& id) {
    if (id.size() != 32) return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// This list decides which methods can reach a remote machine: an unlisted one throws before its
// command is run. Each value stays a separate argument, so agent.get with the target "p1" gives
// "agent", "get", "p1". The params must be an object even for methods that take nothing from them.
std::vector<std::string> commandArguments(const std::string& method, const json& params) {
    if (!params.is_object()) throw malformed();
    if (method == "ping") return {"status", "server"};
    if (method == "agent.list") return {"agent", "list"};
    if (method == "workspace.list") return {"workspace", "list"};
    if (method == "agent.get") return {"agent", "get", argumentParameter(params, "target")};
    if (method == "agent.read") {
        auto target = argumentParameter(params, "target");
        auto source = argumentParameter(params, "source");
        return {"agent", "read", std::move(target), "--source", std::move(source), "--format", "text"};
    }
    if (method == "pane.process_info") return {"pane", "process-info", "--pane", argumentParameter(params, "pane_id")};
    if (method == "agent.focus") return {"agent", "focus", argumentParameter(params, "target")};
    throw malformed();
}

std::string KestrixCommand::run(const std::string& executable, const std::vector<std::string>& arguments,
                                const KestrixCancellation& cancellation) const {
    // The flag is false because nothing has been started, unlike a cancellation during the run
    // further down.
    if (cancellation.isCancelled()) throw KestrixTransportFailure(KestrixError::cancelled, false);
    ProcessRequest request;
    request.spawn.executable = executable;
    request.spawn.arguments = arguments;
    // The first setting keeps ssh from opening a password dialog through an askpass program; the
    // second asks for output without colour codes, which would get in the way of reading it.
    request.spawn.environment = currentEnvironmentWith({{"SSH_ASKPASS_REQUIRE", "never"}, {"NO_COLOR", "1"}});
    request.spawn.workingDirectory = std::string("/");  // never the app's own working folder
    request.timeoutSeconds = timeout_;
    request.outputLimit = outputLimit_;
    request.readChunk = 8192;
    request.stopGraceSeconds = 0.2;
    request.cancellation = cancellation;
    // A cancelled run stops within about 50 ms.
    request.waitSliceSeconds = 0.05;
    request.exitCheckSeconds = 0.01;

    ProcessResult result = runProcess(request);
    switch (result.outcome) {
    case ProcessResult::Outcome::failedToStart: throw KestrixTransportFailure(KestrixError::machineUnavailable, false);
    case ProcessResult::Outcome::cancelled: throw KestrixTransportFailure(KestrixError::cancelled, true);
    case ProcessResult::Outcome::timedOut: throw KestrixTransportFailure(KestrixError::timeout, true);
    case ProcessResult::Outcome::outputLimitExceeded: throw KestrixTransportFailure(KestrixError::outputTooLarge, true);
    case ProcessResult::Outcome::signaled: throw KestrixTransportFailure(KestrixError::machineUnavailable, true);
    case ProcessResult::Outcome::exited:
        // With a non-zero status the standard output is dropped, even if it looks complete.
        if (result.exitStatus != 0) {
            // The tool says why on its error output; its first line is enough for the log.
            const std::string said = result.standardError.substr(0, result.standardError.find('\n'));
            qCDebug(agentsLog()) << "Kestrix tool"
                                 << QString::fromStdString(arguments.empty() ? executable : arguments.front())
                                 << "exited with status" << result.exitStatus << ":"
                                 << QString::fromUtf8(said.data(),
                                                      static_cast<qsizetype>(std::min<std::size_t>(said.size(), 300)));
            throw KestrixTransportFailure(KestrixError::machineUnavailable, true);
        }
        // The result is a member of a local object, which return would copy, so the move is
        // written out.
        return std::move(result.standardOutput);
    }
    // Each case above returns or throws, so this is reached only if the outcome holds a value
    // outside the listed ones.
    throw KestrixTransportFailure(KestrixError::machineUnavailable, true);
}

KestrixCLI::KestrixCLI() : KestrixCLI(std::nullopt, std::make_shared<KestrixCommand>()) {}

KestrixCLI::KestrixCLI(std::optional<std::string> executableOverride,
                       std::shared_ptr<const KestrixCommandRunning> runner)
    : executableOverride_(std::move(executableOverride)), runner_(std::move(runner)) {}

// A given override is returned as it is, without a lookup; otherwise KestrixEndpoint is asked anew
// on each call.
std::optional<std::string> KestrixCLI::executable() const {
    if (executableOverride_) return executableOverride_;
    return KestrixEndpoint::executable();
}

std::vector<KestrixMachine> KestrixCLI::machines(const KestrixCancellation& cancellation) const {
    const auto tool = executable();
    // Without the tool there are simply no machines; that is not an error here, whereas exchange
    // reports it as one.
    if (!tool) return {};
    std::string output;
    try {
        output = runner_->run(*tool, {"machine", "list", "--json"}, cancellation);
    } catch (const KestrixTransportFailure& failure) {
        // Only the cause is passed on, so callers of this method handle plain KestrixError values
        // and the flag about the tool having started is lost.
        throw failure.cause();
    }

    std::vector<KestrixMachine> listed;
    try {
        const json list = outside_json::parse(output);
        if (!list.is_array()) throw malformed();
        // One entry that cannot be converted rejects the whole list, so a partial list is never
        // returned.
        for (const auto& entry : list) listed.push_back(entry.get<KestrixMachine>());
    } catch (const KestrixError&) {
        throw;
    } catch (const std::exception&) {
        throw malformed();
    }

    std::set<std::string> ids;
    // The checks cover disabled machines too, because they come before the filter. A repeated id
    // also rejects the list, since "--machine" with that id would no longer name a single
    // destination.
    for (const auto& machine : listed) {
        // The id goes into every command line, so only plain hexadecimal passes.
        if (!isValidMachineID(machine.id)) throw malformed();
        if (!ids.insert(machine.id).second) throw malformed();
    }
    std::vector<KestrixMachine> enabled;
    for (auto& machine : listed)
        if (machine.enabled) enabled.push_back(std::move(machine));
    return enabled;
}

// Nothing is contacted here; the tool runs only when the transport's exchange is called.
std::shared_ptr<const KestrixTransport> KestrixCLI::transport(const KestrixMachine& machine) const {
    return std::make_shared<MachineTransport>(*this, machine);
}

// The endpoint is ignored because the machine id picks the destination. A successful exchange runs
// the tool twice, first for the current list and then for the request itself.
std::string KestrixCLI::MachineTransport::exchange(const std::string& request, const std::string& /*endpoint*/,
                                                   const KestrixCancellation& cancellation) const {
    const auto tool = cli_.executable();
    if (!tool) throw KestrixError(KestrixError::machineUnavailable);

    // The machine may have been removed, disabled or re-pointed since the
    // agent was read; then the request must not go to whatever is there now.
    const auto listed = cli_.machines(cancellation);
    const bool stillListed =
        std::any_of(listed.begin(), listed.end(), [&](const KestrixMachine& m) { return m.sameDestination(machine_); });
    if (!stillListed) throw KestrixError(KestrixError::changedAgent);

    json parsed;
    try {
        parsed = outside_json::parse(request);
    } catch (const json::exception&) {
        throw malformed();
    }
    // Everything read below is checked first, so a missing or wrongly typed field becomes a
    // malformed error and not a JSON exception.
    if (!parsed.is_object() || !parsed.contains("id") || !parsed["id"].is_string() || !parsed.contains("method") ||
        !parsed["method"].is_string() || !parsed.contains("params") || !parsed["params"].is_object())
        throw malformed();
    const std::string id = parsed["id"].get<std::string>();
    const std::string method = parsed["method"].get<std::string>();
    const json& params = parsed["params"];

    // The machine option goes ahead of the subcommand: for agent.list the tool gets "--machine",
    // the id, "agent", "list".
    std::vector<std::string> arguments{"--machine", machine_.id};
    for (auto& argument : commandArguments(method, params)) arguments.push_back(std::move(argument));
    const std::string output = cli_.runner_->run(*tool, arguments, cancellation);

    json reply;
    // The status and read commands print plain text, which has to be wrapped into a reply; the
    // other commands must print a JSON reply already, and just its id is replaced.
    if (method == "ping") reply = pingReply(id, output);
    else if (method == "agent.read") reply = readReply(id, params, output);
    else reply = envelopeReply(id, output);
    return reply.dump();
}

}  // namespace perchlight
