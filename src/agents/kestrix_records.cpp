/*
 * Converts Kestrix records to and from JSON and answers questions about them, such as what to call
 * an agent, whether two records mean the same one and whether a reply is possible. The from_json
 * and to_json overloads are found by the JSON library through the argument types, so nested
 * records convert with get or plain assignment. Decoding is strict about types and required
 * members, which fail with KestrixDecodingError, but lenient about unknown state names and absent
 * optional members. The naming and copying methods leave the record itself unchanged.
 */
#include "agents/kestrix_records.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "agents/kestrix_prompt.h"
#include "agents/kestrix_text.h"
#include "core/unicode_text.h"

namespace perchlight {

using nlohmann::json;

namespace {

const json& object(const json& value) {
    if (!value.is_object()) throw KestrixDecodingError{};
    return value;
}

// nullptr when the member is missing or null.
const json* member(const json& value, const char* key) {
    // find gives end() for a value that is not an object, so a wrong type would look like a
    // missing member; the record decoders call object() first to refuse it.
    const auto found = value.find(key);
    if (found == value.end() || found->is_null()) return nullptr;
    // Points into value, so the result must not outlive it.
    return &*found;
}

const json& required(const json& value, const char* key) {
    const json* found = member(value, key);
    if (!found) throw KestrixDecodingError{};
    return *found;
}

std::string asString(const json& value) {
    // Tested first because get would throw the library's own type error, and callers expect
    // KestrixDecodingError for a wrong type.
    if (!value.is_string()) throw KestrixDecodingError{};
    return value.get<std::string>();
}

bool asBool(const json& value) {
    if (!value.is_boolean()) throw KestrixDecodingError{};
    return value.get<bool>();
}

// A whole, non-negative number that fits `limit`; fractions and negatives are refused.
std::uint64_t asUnsigned(const json& value, std::uint64_t limit) {
    // The library stores a parsed non-negative integer as unsigned and a negative one as signed.
    // is_number_integer is true for both kinds, so the unsigned test has to come first to keep
    // values above the signed range intact.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= limit) return number;
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && static_cast<std::uint64_t>(number) <= limit) return static_cast<std::uint64_t>(number);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // 3.0 is accepted as 3, while 3.5 fails the floor test and NaN fails the first comparison.
        // The last bound is 2^64: the largest 64-bit limit rounds up to exactly that as a double,
        // so the limit test alone would let 2^64 through, and converting it is undefined.
        if (number >= 0 && std::floor(number) == number && number <= static_cast<double>(limit) &&
            number < 18446744073709551616.0)
            return static_cast<std::uint64_t>(number);
    }
    throw KestrixDecodingError{};
}

std::optional<std::string> optionalString(const json& value, const char* key) {
    // Only absence or null gives nullopt; a member that is present with the wrong type still
    // throws.
    if (const json* found = member(value, key)) return asString(*found);
    return std::nullopt;
}

std::optional<bool> optionalBool(const json& value, const char* key) {
    if (const json* found = member(value, key)) return asBool(*found);
    return std::nullopt;
}

std::optional<std::uint64_t> optionalUnsigned(const json& value, const char* key, std::uint64_t limit) {
    if (const json* found = member(value, key)) return asUnsigned(*found, limit);
    return std::nullopt;
}

constexpr auto uint64Limit = std::numeric_limits<std::uint64_t>::max();
constexpr auto uint32Limit = std::numeric_limits<std::uint32_t>::max();

template <typename T>
void putOptional(json& out, const char* key, const std::optional<T>& value) {
    // An empty optional leaves the key out instead of writing null; member() reads both the same
    // way.
    if (value) out[key] = *value;
}

// Each word (split at spaces, tabs and line breaks) with an upper-case first
// character and the rest in lower case.
std::string capitalised(std::string_view text) {
    // Works on code points, so a multi-byte character is never split. "claude code" becomes
    // "Claude Code", and runs of separators are kept as they are.
    const std::u32string characters = unicode::decode(text);
    std::u32string out;
    bool wordStart = true;
    for (const char32_t c : characters) {
        const bool separator = c == U' ' || c == U'\t' || unicode::isLineBreak(c);
        if (separator) {
            out.push_back(c);
            wordStart = true;
            continue;
        }
        const std::u32string single(1, c);
        const std::string utf8 = unicode::encode(single);
        const std::string changed = wordStart ? unicode::upper(utf8) : unicode::lower(utf8);
        // Appends a string and not one character, because a case change can yield more than one
        // code point.
        out += unicode::decode(changed);
        wordStart = false;
    }
    return unicode::encode(out);
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes are already gone, so "/a/b/" gives "b". The root has no last component and
    // stands for itself.
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// These are the words used in the JSON, and kestrixStateFromString must accept the same ones for a
// state to survive a round trip.
std::string toString(KestrixState state) {
    switch (state) {
    case KestrixState::idle: return "idle";
    case KestrixState::working: return "working";
    case KestrixState::blocked: return "blocked";
    case KestrixState::done: return "done";
    case KestrixState::unknown: return "unknown";
    }
    return "unknown";
}

// Matching is exact, including case. A word not listed becomes unknown instead of failing the
// whole record, and is then written back as "unknown", so the original word is lost.
KestrixState kestrixStateFromString(std::string_view raw) {
    if (raw == "idle") return KestrixState::idle;
    if (raw == "working") return KestrixState::working;
    if (raw == "blocked") return KestrixState::blocked;
    if (raw == "done") return KestrixState::done;
    return KestrixState::unknown;
}

// Wording for display only; it is not parsed back, unlike the result of toString.
std::string title(KestrixState state) {
    switch (state) {
    case KestrixState::idle: return "Ready";
    case KestrixState::working: return "Working";
    case KestrixState::blocked: return "Needs input";
    case KestrixState::done: return "Finished";
    case KestrixState::unknown: return "Status unavailable";
    }
    return "Status unavailable";
}

std::string KestrixMachine::displayName() const {
    std::string name = KestrixText::normalisedName(label);
    // A label that is empty after normalising would leave nothing to show, hence the fallback.
    return name.empty() ? "Remote machine" : name;
}

// label and enabled are left out on purpose of identity: renaming or switching off a machine keeps
// it the same destination.
bool KestrixMachine::sameDestination(const KestrixMachine& other) const {
    return id == other.id && target == other.target && session == other.session;
}

// The machine prefix keeps equal pane and terminal ids on different machines apart: "p1:t2"
// locally, "remote:m1:p1:t2" on machine m1.
std::string KestrixAgent::id() const {
    std::string out;
    if (machine) out = "remote:" + machine->id + ":";
    return out + paneID + ":" + terminalID;
}

std::string KestrixAgent::displayName() const {
    // From most to least specific: the given name, the display name of the agent, then its kind
    // with capitals.
    if (name) return *name;
    if (displayAgent) return *displayAgent;
    if (agent) return *agent == "codex" ? std::string("Codex") : capitalised(*agent);
    return "Agent";
}

std::string KestrixAgent::project() const {
    // The foreground folder is preferred over the pane's own, and the workspace id stands in when
    // neither is known.
    if (foregroundCwd) return lastPathComponent(*foregroundCwd);
    if (cwd) return lastPathComponent(*cwd);
    return workspaceID;
}

KestrixAgent KestrixAgent::onMachine(const std::optional<KestrixMachine>& newMachine,
                                     std::string_view localName) const {
    KestrixAgent copy = *this;
    // Set in both cases, so passing nullopt also clears a machine the original had. machineName is
    // replaced with it so that the two stay in step.
    copy.machine = newMachine;
    if (newMachine) {
        copy.machineName = newMachine->displayName();
    } else {
        copy.machineName = KestrixText::normalisedName(localName);
        if (copy.machineName.empty()) copy.machineName = std::string(kestrixLocalMachineFallbackName);
    }
    return copy;
}

KestrixAgent KestrixAgent::withWorkspaceName(const std::optional<std::string>& label) const {
    KestrixAgent copy = *this;
    // nullopt clears an earlier workspace name instead of keeping it.
    copy.workspaceName = label ? KestrixText::singleLineLabel(*label) : std::nullopt;
    return copy;
}

// Compares what identifies the agent and where it runs. Name, title, folders, state and revision
// may differ, since they can change while the same agent stays in the pane.
bool KestrixAgent::sameOccupant(const KestrixAgent& other) const {
    if (paneID != other.paneID || terminalID != other.terminalID) return false;
    if (agent != other.agent) return false;
    if (session != other.session) return false;
    if (machine.has_value() != other.machine.has_value()) return false;
    // Both sides have a machine or neither does by now, so the dereference of other.machine is
    // valid.
    return !machine || machine->sameDestination(*other.machine);
}

// Each test can only refuse, and the screen is examined last, after the cheaper checks on the
// record. All must pass for a reply to be allowed.
bool KestrixObservation::canReply() const {
    // Tests whether a group id is present, not its value.
    if (!process || !process->groupID) return false;
    if (!process->canTarget()) return false;
    if (output.truncated) return false;
    // An optional compares equal to false only when it holds false, so an absent flag does not
    // block a reply. The interactiveReady test works the same way, and launchPending blocks only
    // when it is known to be true.
    if (output.metadataVerified == false) return false;
    if (agent.state != KestrixState::idle && agent.state != KestrixState::done) return false;
    if (agent.interactiveReady == false) return false;
    if (agent.launchPending == true) return false;
    return KestrixPrompt::isEmptyComposer(output.text, agent.agent);
}

void from_json(const json& value, KestrixState& state) { state = kestrixStateFromString(asString(value)); }
void to_json(json& value, const KestrixState& state) { value = toString(state); }

// Fields are written one by one, so a throw part way leaves session partly changed; with get the
// half-filled object is simply discarded.
void from_json(const json& value, KestrixSessionIdentity& session) {
    object(value);
    session.agent = asString(required(value, "agent"));
    session.kind = asString(required(value, "kind"));
    session.value = asString(required(value, "value"));
}

void to_json(json& value, const KestrixSessionIdentity& session) {
    value = json{{"agent", session.agent}, {"kind", session.kind}, {"value", session.value}};
}

void from_json(const json& value, KestrixMachine& machine) {
    object(value);
    machine.id = asString(required(value, "id"));
    machine.label = asString(required(value, "label"));
    machine.target = asString(required(value, "target"));
    machine.session = asString(required(value, "session"));
    machine.enabled = asBool(required(value, "enabled"));
}

void to_json(json& value, const KestrixMachine& machine) {
    value = json{{"id", machine.id},
                 {"label", machine.label},
                 {"target", machine.target},
                 {"session", machine.session},
                 {"enabled", machine.enabled}};
}

void from_json(const json& value, KestrixAgent& agent) {
    object(value);
    // Built in a local and moved over at the end, so a failure leaves agent untouched. Success
    // replaces the whole record, so fields not read from the JSON, such as machine and
    // workspaceName, go back to their defaults.
    KestrixAgent decoded;
    decoded.paneID = asString(required(value, "pane_id"));
    decoded.terminalID = asString(required(value, "terminal_id"));
    decoded.workspaceID = asString(required(value, "workspace_id"));
    decoded.tabID = asString(required(value, "tab_id"));
    decoded.agent = optionalString(value, "agent");
    decoded.name = optionalString(value, "name");
    decoded.displayAgent = optionalString(value, "display_agent");
    decoded.title = optionalString(value, "title");
    decoded.cwd = optionalString(value, "cwd");
    decoded.foregroundCwd = optionalString(value, "foreground_cwd");
    decoded.state = kestrixStateFromString(asString(required(value, "agent_status")));
    decoded.revision = asUnsigned(required(value, "revision"), uint64Limit);
    decoded.stateChangeSequence = optionalUnsigned(value, "state_change_seq", uint64Limit);
    // The session as a whole is optional, but one that is present must have all its members, or
    // decoding the agent fails.
    if (const json* session = member(value, "agent_session")) decoded.session = session->get<KestrixSessionIdentity>();
    decoded.interactiveReady = optionalBool(value, "interactive_ready");
    decoded.launchPending = optionalBool(value, "launch_pending");
    agent = std::move(decoded);
}

// machine, machineName and workspaceName are not written, so they must be set again with onMachine
// and withWorkspaceName after a round trip.
void to_json(json& value, const KestrixAgent& agent) {
    value =
        json{{"pane_id", agent.paneID}, {"terminal_id", agent.terminalID},       {"workspace_id", agent.workspaceID},
             {"tab_id", agent.tabID},   {"agent_status", toString(agent.state)}, {"revision", agent.revision}};
    putOptional(value, "agent", agent.agent);
    putOptional(value, "name", agent.name);
    putOptional(value, "display_agent", agent.displayAgent);
    putOptional(value, "title", agent.title);
    putOptional(value, "cwd", agent.cwd);
    putOptional(value, "foreground_cwd", agent.foregroundCwd);
    putOptional(value, "state_change_seq", agent.stateChangeSequence);
    putOptional(value, "agent_session", agent.session);
    putOptional(value, "interactive_ready", agent.interactiveReady);
    putOptional(value, "launch_pending", agent.launchPending);
}

void from_json(const json& value, KestrixProcessIdentity& process) {
    object(value);
    process.paneID = asString(required(value, "pane_id"));
    // The limit is enforced before the value is narrowed to 32 bits: 4294967295 is kept, while
    // 4294967296 throws instead of wrapping to 0.
    const auto group = optionalUnsigned(value, "foreground_process_group_id", uint32Limit);
    const auto shell = optionalUnsigned(value, "shell_pid", uint32Limit);
    process.groupID = group ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*group)) : std::nullopt;
    process.shellPID = shell ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*shell)) : std::nullopt;
}

void to_json(json& value, const KestrixProcessIdentity& process) {
    value = json{{"pane_id", process.paneID}};
    putOptional(value, "foreground_process_group_id", process.groupID);
    putOptional(value, "shell_pid", process.shellPID);
}

void from_json(const json& value, KestrixRead& read) {
    object(value);
    read.paneID = asString(required(value, "pane_id"));
    read.text = asString(required(value, "text"));
    read.revision = asUnsigned(required(value, "revision"), uint64Limit);
    read.truncated = asBool(required(value, "truncated"));
    // Stays empty when the server does not send it, which canReply treats differently from an
    // explicit false.
    read.metadataVerified = optionalBool(value, "metadata_verified");
}

void to_json(json& value, const KestrixRead& read) {
    value =
        json{{"pane_id", read.paneID}, {"text", read.text}, {"revision", read.revision}, {"truncated", read.truncated}};
    putOptional(value, "metadata_verified", read.metadataVerified);
}

}  // namespace perchlight
