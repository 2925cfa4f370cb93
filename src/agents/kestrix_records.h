#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/date.h"

namespace perchlight {

// What an agent pane is doing, as the multiplexer reports it.
enum class KestrixState { idle, working, blocked, done, unknown };

std::string toString(KestrixState state);
// Any string that is not one of the five raw values reads as `unknown`.
KestrixState kestrixStateFromString(std::string_view raw);
std::string title(KestrixState state);

// The agent session running in a pane.
struct KestrixSessionIdentity {
    std::string agent;
    std::string kind;
    std::string value;

    friend bool operator==(const KestrixSessionIdentity&, const KestrixSessionIdentity&) = default;
};

// A remote machine the multiplexer knows.
struct KestrixMachine {
    std::string id;
    std::string label;
    std::string target;
    std::string session;
    bool enabled = false;

    // The label on one line, or "Remote machine" when nothing readable is left.
    std::string displayName() const;
    // The same machine as far as requests go: id, target and session.
    bool sameDestination(const KestrixMachine& other) const;

    friend bool operator==(const KestrixMachine&, const KestrixMachine&) = default;
};

// The name local agents carry as their machine name when none is known.
inline constexpr std::string_view kestrixLocalMachineFallbackName = "This computer";

// One agent pane. The last three fields are ours, not the multiplexer's.
struct KestrixAgent {
    std::string paneID;
    std::string terminalID;
    std::string workspaceID;
    std::string tabID;
    std::optional<std::string> agent;  // the agent kind: "codex", "claude", …
    std::optional<std::string> name;
    std::optional<std::string> displayAgent;
    std::optional<std::string> title;
    std::optional<std::string> cwd;
    std::optional<std::string> foregroundCwd;
    KestrixState state = KestrixState::unknown;
    std::uint64_t revision = 0;
    std::optional<std::uint64_t> stateChangeSequence;
    std::optional<KestrixSessionIdentity> session;
    std::optional<bool> interactiveReady;
    std::optional<bool> launchPending;
    std::optional<std::string> workspaceName;
    std::optional<KestrixMachine> machine;  // absent for an agent on this computer
    std::string machineName = std::string(kestrixLocalMachineFallbackName);

    // "pane:terminal", with "remote:<machine id>:" in front for a remote agent.
    std::string id() const;
    std::string displayName() const;
    // The folder name the agent works in, else the workspace id.
    std::string project() const;

    // A copy placed on `machine`, or on this computer named `localName`.
    KestrixAgent onMachine(const std::optional<KestrixMachine>& machine, std::string_view localName) const;
    KestrixAgent withWorkspaceName(const std::optional<std::string>& label) const;
    // Both snapshots show the same agent in the same pane (state, title and
    // revision may differ).
    bool sameOccupant(const KestrixAgent& other) const;

    friend bool operator==(const KestrixAgent&, const KestrixAgent&) = default;
};

// The process state of one pane.
struct KestrixProcessIdentity {
    std::string paneID;
    std::optional<std::uint32_t> groupID;  // the foreground process group
    std::optional<std::uint32_t> shellPID;  // the pane's shell

    // Something other than the shell itself holds the foreground.
    bool canTarget() const { return groupID && (!shellPID || *groupID != *shellPID); }

    friend bool operator==(const KestrixProcessIdentity&, const KestrixProcessIdentity&) = default;
};

// The text read from a pane's screen, escape sequences included.
struct KestrixRead {
    std::string paneID;
    std::string text;
    std::uint64_t revision = 0;
    bool truncated = false;
    std::optional<bool> metadataVerified;

    friend bool operator==(const KestrixRead&, const KestrixRead&) = default;
};

// One read of an agent taken together.
struct KestrixObservation {
    KestrixAgent agent;
    std::optional<KestrixProcessIdentity> process;
    KestrixRead output;
    Date capturedAt;
    // Uptime seconds at capture, for telling its age when the wall clock is
    // set back or forward. Not part of the read: ignored by equality, never stored.
    std::optional<double> capturedUptime;

    // Whether a reply may be offered: a targetable foreground process, a whole
    // and verified read, an agent at rest and ready, and an empty input prompt.
    bool canReply() const;

    friend bool operator==(const KestrixObservation& a, const KestrixObservation& b) {
        return a.agent == b.agent && a.process == b.process && a.output == b.output && a.capturedAt == b.capturedAt;
    }
};

// Decoding with the multiplexer's wire names. A missing required member or a
// member of the wrong JSON type throws (nlohmann::json::exception or
// KestrixDecodingError); nothing is defaulted.
struct KestrixDecodingError : std::exception {
    const char* what() const noexcept override { return "unreadable Kestrix record"; }
};

void from_json(const nlohmann::json& json, KestrixState& state);
void to_json(nlohmann::json& json, const KestrixState& state);
void from_json(const nlohmann::json& json, KestrixSessionIdentity& session);
void to_json(nlohmann::json& json, const KestrixSessionIdentity& session);
void from_json(const nlohmann::json& json, KestrixMachine& machine);
void to_json(nlohmann::json& json, const KestrixMachine& machine);
void from_json(const nlohmann::json& json, KestrixAgent& agent);
void to_json(nlohmann::json& json, const KestrixAgent& agent);  // the wire members only
void from_json(const nlohmann::json& json, KestrixProcessIdentity& process);
void to_json(nlohmann::json& json, const KestrixProcessIdentity& process);
void from_json(const nlohmann::json& json, KestrixRead& read);
void to_json(nlohmann::json& json, const KestrixRead& read);

}  // namespace perchlight
