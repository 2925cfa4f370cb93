/*
 * Lets a test drive AgentsService step by step with no server, thread pool or real clock. Requests
 * reach FakeDestination::exchange as JSON text, are counted, may be made to fail, and are
 * otherwise answered from the panes as they stand at that moment, so a change to a pane shows at
 * the next request. AgentsHarness::make must come first, because it creates the service and the
 * executor that settle() uses. Work then moves in two halves: the executor runs the queued jobs,
 * and the Qt event loop delivers their results.
 */
#pragma once

// A Kestrix destination answering from state the test sets, remote access
// over such destinations, and the agents service built on them with a
// manual executor and hand-set clocks.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include "agents/agents_service.h"
#include "platform/key_value_store.h"
#include "widgets_application.h"

namespace perchlight::testing {

inline const std::string emptyCodexPrompt = "All tests pass.\n\xE2\x80\xBA\n\n? for shortcuts";

// One pane of the fake destination.
struct FakePane {
    // The order of the fields matters, as tests fill them by position: {"p2", "claude", "working"}
    // sets pane, kind and state and leaves the rest at their defaults.
    std::string pane;
    std::string kind = "codex";
    std::string state = "idle";
    std::string screen = emptyCodexPrompt;
    std::uint32_t group = 900;
    std::uint32_t shell = 800;
    std::uint64_t sequence = 4;
    std::optional<std::string> name;  // as a program in the terminal set it
    std::optional<std::string> title;
    bool truncated = false;  // the read left part of the screen out
};

class FakeDestination final : public KestrixTransport {
public:
    std::vector<FakePane> panes;
    std::optional<KestrixError::Code> failure;  // every request fails with it
    bool promptDeliveryFails = false;  // the reply is lost on its way
    std::optional<std::int32_t> peer = 4242;
    // Mutable because exchange() is const. No lock guards these records, so requests must not come
    // from several threads at once.
    mutable std::map<std::string, int> calls;
    mutable std::vector<std::string> prompts;

    int count(const std::string& method) const { return calls.count(method) ? calls.at(method) : 0; }

    std::string exchange(const std::string& request, const std::string&, const KestrixCancellation&) const override {
        const nlohmann::json parsed = nlohmann::json::parse(request);
        const std::string method = parsed.at("method");
        // Counted before any failure is thrown, so a failed attempt counts too. The back-off test
        // needs this to tell a poll that failed from one that never ran.
        ++calls[method];
        if (failure) throw KestrixTransportFailure(*failure, false);
        // Thrown before answer() runs, so the call is counted but its text does not reach prompts.
        if (method == "agent.prompt" && promptDeliveryFails) throw KestrixTransportFailure(KestrixError::timeout, true);
        return nlohmann::json{{"id", parsed.at("id")}, {"result", answer(method, parsed.at("params"))}}.dump();
    }

    std::optional<std::int32_t> peerProcessID(const std::string&, const KestrixCancellation&) const override {
        return peer;
    }

private:
    static nlohmann::json agentJSON(const FakePane& pane) {
        // The terminal id is derived from the pane id, p1 giving T-p1. The ids that the service
        // tests expect are built the same way, so the two must change together.
        nlohmann::json agent = {{"pane_id", pane.pane},
                                {"terminal_id", "T-" + pane.pane},
                                {"workspace_id", "ws"},
                                {"tab_id", "1"},
                                {"agent", pane.kind},
                                {"agent_status", pane.state},
                                {"revision", 1},
                                {"state_change_seq", pane.sequence},
                                {"interactive_ready", true}};
        if (pane.name) agent["name"] = *pane.name;
        if (pane.title) agent["title"] = *pane.title;
        return agent;
    }
    const FakePane& pane(const std::string& id) const {
        for (const auto& candidate : panes)
            if (candidate.pane == id) return candidate;
        // Leaves exchange() as an exception, not as an error reply in JSON. The reference returned
        // above points into panes and lasts only until that vector changes.
        throw KestrixError::remoteMessage("no such pane");
    }
    nlohmann::json answer(const std::string& method, const nlohmann::json& params) const {
        if (method == "ping") return {{"version", "0.9.3"}, {"protocol", 22}};
        if (method == "agent.list") {
            // Made an array explicitly, so that no panes gives [] and not null.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& each : panes) list.push_back(agentJSON(each));
            return {{"agents", list}};
        }
        // The innermost extra braces make the value an array of one object. Its id matches the
        // workspace that agentJSON gives each pane.
        if (method == "workspace.list") return {{"workspaces", {{{"workspace_id", "ws"}, {"label", "perchlight"}}}}};
        if (method == "agent.get") return {{"agent", agentJSON(pane(params.at("target")))}};
        if (method == "pane.process_info") {
            const FakePane& found = pane(params.at("pane_id"));
            return {
                {"process_info",
                 {{"pane_id", found.pane}, {"foreground_process_group_id", found.group}, {"shell_pid", found.shell}}}};
        }
        // The revision stays 1 however the screen changes, and metadata_verified follows the
        // request: it is true just when the format asked for is ansi.
        if (method == "agent.read") {
            const FakePane& found = pane(params.at("target"));
            return {{"read",
                     {{"pane_id", found.pane},
                      {"text", found.screen},
                      {"revision", 1},
                      {"truncated", found.truncated},
                      {"metadata_verified", params.at("format") == "ansi"}}}};
        }
        if (method == "agent.prompt") {
            // Recorded before the pane is looked up, so a prompt to an unknown pane is kept
            // although the request then throws.
            prompts.push_back(params.at("text"));
            return {{"agent", agentJSON(pane(params.at("target")))}};
        }
        if (method == "agent.focus") return {{"type", "pane"}};
        throw KestrixError::remoteMessage("unknown method");
    }
};

class FakeRemoteAccess final : public KestrixRemoteAccess {
public:
    std::vector<KestrixMachine> listed;
    // Fails the discovery alone; transport() still hands out destinations.
    std::optional<KestrixError::Code> failure;
    mutable int discoveries = 0;
    std::map<std::string, std::shared_ptr<FakeDestination>> destinations;  // by machine id

    std::vector<KestrixMachine> machines(const KestrixCancellation&) const override {
        ++discoveries;
        if (failure) throw KestrixError(*failure);
        return listed;
    }
    std::shared_ptr<const KestrixTransport> transport(const KestrixMachine& machine) const override {
        return destinations.at(machine.id);
    }
    // A machine with one destination of its own.
    std::shared_ptr<FakeDestination> add(const std::string& id, const std::string& label) {
        listed.push_back(KestrixMachine{id, label, label + ".lan", "main", true});
        // Keyed by id, so a test can change the label or target in listed and keep the
        // destination. Adding the same id twice would list it twice and replace the first
        // destination.
        return destinations[id] = std::make_shared<FakeDestination>();
    }
};

// Parentheses are needed: 'b' gives 32 times b, while braces would make a string of two
// characters.
inline std::string machineID(char digit) { return std::string(32, digit); }

// The service over the fakes; the test runs its jobs and sets its clocks.
struct AgentsHarness {
    // Declared before service, so it is destroyed after the service that writes to it.
    InMemoryKeyValueStore store;
    std::shared_ptr<FakeDestination> local = std::make_shared<FakeDestination>();
    std::shared_ptr<FakeRemoteAccess> remote = std::make_shared<FakeRemoteAccess>();
    // Not owned: make() sets it and the service's environment owns the object. It is null until
    // then, so settle() cannot be called earlier.
    ManualExecutor* executor = nullptr;
    Date wall = Date::fromUnix(1'800'000'000);
    double up = 1000;
    std::vector<std::int32_t> activations;
    bool activationWorks = true;
    std::vector<KestrixEndpoint> sessions;  // what discovery finds
    std::unique_ptr<AgentsService> service;

    AgentsService& make(bool withRemote = true) {
        ensureWidgetsApplication();
        AgentsService::Environment environment;
        environment.transport = local;
        if (withRemote) environment.remote = remote;
        // The callbacks read the harness's fields at each call, so a test can move a clock after
        // make(). They hold this, so the harness must stay where it is.
        environment.now = [this] { return wall; };
        environment.uptime = [this] { return up; };
        environment.activateTerminal = [this](std::int32_t id) {
            activations.push_back(id);
            return activationWorks;
        };
        auto manual = std::make_unique<ManualExecutor>();
        executor = manual.get();
        environment.executor = std::move(manual);
        environment.discoverSessions = [this] { return sessions; };
        environment.localName = [] { return std::string("Workstation"); };
        environment.defaultEndpoint = "/run/kestrix.sock";
        service = std::make_unique<AgentsService>(store, std::move(environment));
        return *service;
    }

    // Runs every job and delivers every result, until nothing is left.
    void settle() {
        // The limit keeps jobs that go on queueing others from hanging the test. Reaching it ends
        // the loop without a failure.
        for (int round = 0; round < 50; ++round) {
            QCoreApplication::processEvents();
            if (executor->runAll() == 0) {
                QCoreApplication::processEvents();
                // Delivering the last results may have queued new jobs, so an empty run alone does
                // not mean that all is done.
                if (executor->pending() == 0) return;
            }
        }
    }
    // Delivers the results of the jobs already run, without running new ones.
    void deliver() { QCoreApplication::processEvents(); }
};

}  // namespace perchlight::testing
