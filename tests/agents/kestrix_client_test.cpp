/*
 * Tests the client without a socket: a scripted transport answers the requests in a fixed order
 * and records them. Tests queue the expected methods, call the client, and then compare the
 * recorded requests, the returned values or the error code. An observation takes four requests,
 * and a reply takes a new observation before it sends anything, so most scripts are built from
 * that group. A failure before sending keeps its cause, while one that may have come after a state
 * change was sent is reported as uncertain delivery. Time comes from a clock in the fixture, which
 * tests move by hand.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <nlohmann/json.hpp>

#include "agents/kestrix_client.h"

using namespace perchlight;
using nlohmann::json;

namespace {

using Respond = std::function<std::string(const json& request)>;

// Answers requests from a script, in order, and keeps what was asked.
class ScriptedTransport : public KestrixTransport {
public:
    // One expected request: the method it must have and the function that makes the reply line or
    // throws.
    struct Step {
        std::string method;
        Respond respond;
    };

    void expect(std::string method, Respond respond) { steps_.push_back({std::move(method), std::move(respond)}); }

    // Records the request before looking at the script, so unexpected ones show up too. A step is
    // used up even when its answer throws, and a wrong method is reported but still answered, so
    // the test goes on.
    std::string exchange(const std::string& request, const std::string& endpoint,
                         const KestrixCancellation&) const override {
        const json parsed = json::parse(request);
        requests.push_back(parsed);
        endpoints.push_back(endpoint);
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected request " << request;
            // Ends the client's call in an ordinary way; reading the front of an empty queue would
            // be undefined.
            throw KestrixTransportFailure(KestrixError::unavailable, false);
        }
        // Copied, because removing the front element would leave a reference dangling.
        const Step step = steps_.front();
        steps_.pop_front();
        EXPECT_EQ(parsed["method"], step.method);
        return step.respond(parsed);
    }

    std::optional<std::int32_t> peerProcessID(const std::string&, const KestrixCancellation&) const override {
        // Counted before the failure, so a lookup that fails is also seen.
        ++peerLookups;
        if (peerFails) throw KestrixError(KestrixError::unavailable);
        return 4242;
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& request : requests) out.push_back(request["method"]);
        return out;
    }
    // True when every queued step was used, which shows that the client did not stop early.
    bool scriptDone() const { return steps_.empty(); }

    // Mutable because the transport's interface is const while the script has to record and
    // advance.
    mutable std::vector<json> requests;
    mutable std::vector<std::string> endpoints;
    mutable int peerLookups = 0;
    bool peerFails = false;

private:
    mutable std::deque<Step> steps_;
};

// Repeats the id of the request, since the client refuses a reply that carries another one.
Respond result(json value) {
    return [value](const json& request) { return json{{"id", request["id"]}, {"result", value}}.dump(); };
}

Respond failure(KestrixError::Code code, bool deliveryPossible) {
    // The return type must be written out: a body that only throws would be deduced as void and
    // not fit Respond.
    return [=](const json&) -> std::string { throw KestrixTransportFailure(code, deliveryPossible); };
}

// A screen with an empty prompt line ("›"), which makes the agent ready for a reply. Text after
// that sign makes it not ready, as a case below shows.
const std::string codexPrompt = "All tests pass.\n\xE2\x80\xBA\n\n? for shortcuts";

// Idle, with sequence 5 and a terminal named after the pane. Cases change one of these fields to
// show which of them the client compares.
json agentJSON(std::string pane = "p1", std::string kind = "codex") {
    return json{{"pane_id", pane}, {"terminal_id", "t-" + pane}, {"workspace_id", "w1"}, {"tab_id", "tab"},
                {"agent", kind},   {"agent_status", "idle"},     {"revision", 1},        {"state_change_seq", 5}};
}

// The group id 300 is the process identity that a reply compares with the answered observation.
json processJSON(std::string pane = "p1") {
    return json{{"pane_id", pane}, {"foreground_process_group_id", 300}, {"shell_pid", 100}};
}

// The revision 9 differs from the agent's 1 and observations still succeed, so the two are not
// matched against each other.
json readJSON(std::string text = codexPrompt, std::string pane = "p1") {
    return json{{"pane_id", pane}, {"text", text}, {"revision", 9}, {"truncated", false}};
}

KestrixMachine remoteMachine() { return KestrixMachine{std::string(32, 'c'), "Box", "box.lan", "main", true}; }

// An empty result means that the operation finished without an error.
std::optional<KestrixError::Code> errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const KestrixError& error) {
        return error.code();
    }
    return std::nullopt;
}

class KestrixClientTest : public ::testing::Test {
protected:
    // Each call builds a new client on the same transport, so one script can serve several
    // clients. The clock reads the fixture's time at each use, so moving it takes effect at once.
    KestrixClient client(std::optional<KestrixMachine> machine = std::nullopt) {
        return KestrixClient("/run/k.sock", transport, std::move(machine), "Workstation", [this] { return now; });
    }

    // The four requests of one observation of agent p1.
    void expectObservation(json agent = agentJSON(), json read = readJSON()) {
        // The agent is looked at before and after the read. Equal answers mean that the screen
        // text belongs to a state that did not move meanwhile.
        transport->expect("agent.get", result({{"agent", agent}}));
        transport->expect("pane.process_info", result({{"process_info", processJSON()}}));
        transport->expect("agent.read", result({{"read", read}}));
        transport->expect("agent.get", result({{"agent", agent}}));
    }

    // Placed on no machine, as a local client does with its own agents; otherwise the client would
    // refuse it as belonging elsewhere.
    KestrixAgent localAgent() const { return agentJSON().get<KestrixAgent>().onMachine(std::nullopt, "Workstation"); }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    Date now = Date::fromUnix(1'700'000'000);
    // Shared by all calls of a test. Once cancelled it stays so, and later calls then need a new
    // token.
    KestrixCancellation cancellation;
};

}  // namespace

TEST_F(KestrixClientTest, RequestLinesCarryAFreshIdAndTheEndpoint) {
    transport->expect("ping", result({{"version", "0.9.1"}, {"protocol", 22}}));
    transport->expect("ping", result({{"version", "0.9.1"}, {"protocol", 22}}));
    client().server(cancellation);
    client().server(cancellation);
    ASSERT_EQ(transport->requests.size(), 2u);
    const auto& first = transport->requests[0];
    // Just id, method and params; the empty params object is sent and not left out.
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first["params"], json::object());
    const std::string id = first["id"];
    // 36 characters is the length of a UUID written with hyphens.
    EXPECT_EQ(id.size(), 36u);
    // Upper-casing must change nothing, so the letters in the id are already upper case.
    EXPECT_EQ(id, [&] {
        std::string upper = id;
        for (auto& c : upper) c = static_cast<char>(std::toupper(c));
        return upper;
    }());
    EXPECT_NE(transport->requests[1]["id"], first["id"]);
    EXPECT_EQ(transport->endpoints[0], "/run/k.sock");
}

// 22 is the lowest protocol accepted, and higher ones such as 30 pass. A version that is too old
// is reported as incompatible, not as a broken reply.
TEST_F(KestrixClientTest, ProtocolVersionGate) {
    const struct {
        int protocol;
        std::optional<KestrixError::Code> error;
    } cases[] = {
        {21, KestrixError::incompatible}, {0, KestrixError::incompatible}, {22, std::nullopt}, {30, std::nullopt}};
    for (const auto& c : cases) {
        transport->expect("ping", result({{"version", "0.9.1"}, {"protocol", c.protocol}}));
        KestrixServer server;
        EXPECT_EQ(errorOf([&] { server = client().server(cancellation); }), c.error) << c.protocol;
        if (!c.error) {
            EXPECT_EQ(server, (KestrixServer{"0.9.1", c.protocol}));
        }
    }
    // A whole number written with a fraction part counts; a fraction does not.
    transport->expect("ping", result({{"version", "0.9.1"}, {"protocol", 22.0}}));
    EXPECT_EQ(client().server(cancellation), (KestrixServer{"0.9.1", 22}));
    transport->expect("ping", result({{"version", "0.9.1"}, {"protocol", 22.5}}));
    EXPECT_EQ(errorOf([&] { client().server(cancellation); }), KestrixError::malformedResponse);
}

// Each row is tried with a read (ping) and with a change (focus). A broken reply to a read is
// simply malformed; for a change the server may have acted already, so the outcome is uncertain. A
// clear error from the server, or a failure before sending, means the same for both.
TEST_F(KestrixClientTest, ReplyFailuresMapByWhetherTheRequestChangesState) {
    const std::vector<
        std::tuple<const char*, std::function<Respond(json goodResult)>, KestrixError::Code, KestrixError::Code>>
        table = {
            {"another request's id",
             [](json good) {
                 return Respond([good](const json&) { return json{{"id", "other"}, {"result", good}}.dump(); });
             },
             KestrixError::malformedResponse, KestrixError::deliveryUncertain},
            {"result and error",
             [](json good) {
                 // The reply has a good result as well, but the error wins, so a refused request
                 // is not taken as done.
                 return Respond([good](const json& r) {
                     return json{{"id", r["id"]}, {"result", good}, {"error", {{"code", "E"}, {"message", "busy"}}}}
                         .dump();
                 });
             },
             KestrixError::remote, KestrixError::remote},
            {"neither result nor error",
             [](json) { return Respond([](const json& r) {
                            return json{{"id", r["id"]}}.dump();
                        }); },
             KestrixError::malformedResponse, KestrixError::deliveryUncertain},
            {"error code that is a number",
             [](json) {
                 return Respond([](const json& r) {
                     return json{{"id", r["id"]}, {"error", {{"code", 3}, {"message", "x"}}}}.dump();
                 });
             },
             KestrixError::malformedResponse, KestrixError::deliveryUncertain},
            {"not JSON", [](json) { return Respond([](const json&) { return std::string("{\"id\":"); }); },
             KestrixError::malformedResponse, KestrixError::deliveryUncertain},
            {"result of the wrong shape",
             [](json) {
                 return result({{"unexpected", true}});
             },
             KestrixError::malformedResponse, KestrixError::deliveryUncertain},
            {"failed before sending", [](json) { return failure(KestrixError::unavailable, false); },
             KestrixError::unavailable, KestrixError::unavailable},
            {"timed out after sending", [](json) { return failure(KestrixError::timeout, true); },
             KestrixError::timeout, KestrixError::deliveryUncertain},
        };
    for (const auto& [name, makeReply, forRead, forChange] : table) {
        // The result a row may wrap has to suit the method, so that the intended fault is the only
        // one in the reply.
        transport->expect("ping", makeReply(json{{"version", "1"}, {"protocol", 22}}));
        EXPECT_EQ(errorOf([&] { client().server(cancellation); }), forRead) << name;

        // Focusing looks at the agent first. That step gets a good answer, so the failure hits the
        // changing request.
        transport->expect("agent.get", result({{"agent", agentJSON()}}));
        transport->expect("agent.focus", makeReply(json{{"type", "focused"}}));
        EXPECT_EQ(errorOf([&] { client().focus(localAgent(), cancellation); }), forChange) << name;
    }
    EXPECT_TRUE(transport->scriptDone());

    // The text from the server must reach the caller in the error.
    transport->expect("ping", [](const json& r) {
        return json{{"id", r["id"]}, {"error", {{"code", "E"}, {"message", "the server is shutting down"}}}}.dump();
    });
    try {
        client().server(cancellation);
        ADD_FAILURE();
    } catch (const KestrixError& error) {
        EXPECT_EQ(error, KestrixError::remoteMessage("the server is shutting down"));
    }
}

TEST_F(KestrixClientTest, ListsAgentsWithKindsAndWorkspaceNames) {
    // A pane without an agent kind is left out of the list and is not an error.
    json kindless = agentJSON("p9");
    kindless.erase("agent");
    json other = agentJSON("p2", "claude");
    other["workspace_id"] = "w2";
    transport->expect("agent.list", result({{"agents", {agentJSON(), kindless, other}}}));
    // The same workspace is listed twice and the later label wins. Its line break and outer spaces
    // are cleaned, so "  Web\napp " becomes "Web app".
    transport->expect(
        "workspace.list",
        result({{"workspaces",
                 {{{"workspace_id", "w1"}, {"label", "old"}}, {{"workspace_id", "w1"}, {"label", "  Web\napp "}}}}}));
    const auto agents = client().agents(cancellation);
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0].paneID, "p1");
    EXPECT_EQ(agents[0].workspaceName, "Web app");
    EXPECT_EQ(agents[0].machineName, "Workstation");
    EXPECT_EQ(agents[1].paneID, "p2");
    // Workspace w2 is not in the reply, so the name stays unset.
    EXPECT_FALSE(agents[1].workspaceName);

    transport->expect("agent.list", result({{"agents", {kindless}}}));
    EXPECT_TRUE(client().agents(cancellation).empty());
    EXPECT_TRUE(transport->scriptDone());  // no workspace.list for nothing

    transport->expect("agent.list", result({{"agents", {agentJSON()}}}));
    // Names are an extra: when their request fails, the agents are still returned without them.
    transport->expect("workspace.list", failure(KestrixError::timeout, true));
    const auto unnamed = client().agents(cancellation);
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_FALSE(unnamed[0].workspaceName);

    transport->expect("agent.list", result({{"agents", {agentJSON()}}}));
    // Cancelling is the exception to that. Here the token is cancelled during the name request,
    // and the call must fail instead of returning unnamed agents.
    transport->expect("workspace.list", [this](const json&) -> std::string {
        cancellation.cancel();
        throw KestrixTransportFailure(KestrixError::cancelled, true);
    });
    EXPECT_EQ(errorOf([&] { client().agents(cancellation); }), KestrixError::cancelled);

    // A single entry that cannot be read refuses the whole list, although the first one is good.
    transport->expect("agent.list", result({{"agents", {agentJSON(), {{"pane_id", 1}}}}}));
    // The fixture's token was cancelled above and would stop this call before its request.
    KestrixCancellation fresh;
    EXPECT_EQ(errorOf([&] { client().agents(fresh); }), KestrixError::malformedResponse);
}

TEST_F(KestrixClientTest, RemoteClientPlacesAgentsOnItsMachineAndReadsPlainText) {
    const auto machine = remoteMachine();
    transport->expect("agent.list", result({{"agents", {agentJSON()}}}));
    transport->expect("workspace.list", result({{"workspaces", json::array()}}));
    const auto agents = client(machine).agents(cancellation);
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents[0].machine, machine);
    EXPECT_EQ(agents[0].machineName, "Box");

    expectObservation();
    client(machine).observation(agents[0], cancellation);
    // Requests 0 and 1 were the two lists and 2 and 3 the agent and its process, so 4 is the read.
    // A remote client asks for "text" where a local one asks for "ansi".
    EXPECT_EQ(transport->requests[4]["params"], (json{{"target", "p1"}, {"source", "visible"}, {"format", "text"}}));

    // An agent of another destination is refused without a request.
    const std::size_t before = transport->requests.size();
    // Checked in both directions: a remote agent with the local client, then a local agent with
    // the remote one.
    EXPECT_EQ(errorOf([&] { client().observation(agents[0], cancellation); }), KestrixError::changedAgent);
    EXPECT_EQ(errorOf([&] { client(machine).focus(localAgent(), cancellation); }), KestrixError::changedAgent);
    EXPECT_EQ(transport->requests.size(), before);

    transport->expect("agent.get", result({{"agent", agentJSON()}}));
    transport->expect("agent.focus", result({{"type", "focused"}}));
    EXPECT_EQ(client(machine).focus(agents[0], cancellation), std::nullopt);
    // The peer of the transport is not the remote server, so its process is not even looked up.
    EXPECT_EQ(transport->peerLookups, 0);
}

TEST_F(KestrixClientTest, ObservationReadsInOrderAndGuardsThePane) {
    // The server's agent reply has no workspace name, so the observation must carry over the one
    // it was given.
    auto given = localAgent().withWorkspaceName("Web");
    expectObservation();
    const auto observation = client().observation(given, cancellation);
    EXPECT_EQ(transport->methods(),
              (std::vector<std::string>{"agent.get", "pane.process_info", "agent.read", "agent.get"}));
    EXPECT_EQ(transport->requests[0]["params"], (json{{"target", "p1"}}));
    EXPECT_EQ(transport->requests[1]["params"], (json{{"pane_id", "p1"}}));
    EXPECT_EQ(transport->requests[2]["params"], (json{{"target", "p1"}, {"source", "visible"}, {"format", "ansi"}}));
    EXPECT_EQ(observation.agent.workspaceName, "Web");
    // The time comes from the client's clock; a later reply measures the age of the view from it.
    EXPECT_EQ(observation.capturedAt, now);
    EXPECT_TRUE(observation.canReply());

    // Without a process identity the read still comes, but cannot be replied to.
    transport->expect("agent.get", result({{"agent", agentJSON()}}));
    // Even a failure marked as possibly delivered is harmless here, since asking for the process
    // changes nothing.
    transport->expect("pane.process_info", failure(KestrixError::timeout, true));
    transport->expect("agent.read", result({{"read", readJSON()}}));
    transport->expect("agent.get", result({{"agent", agentJSON()}}));
    const auto withoutProcess = client().observation(given, cancellation);
    EXPECT_FALSE(withoutProcess.process);
    EXPECT_FALSE(withoutProcess.canReply());

    // Four variants of the standard agent for the second look: another state, sequence 6 instead
    // of 5, no sequence, and another terminal in the same pane.
    json working = agentJSON();
    working["agent_status"] = "working";
    json nextSequence = agentJSON();
    nextSequence["state_change_seq"] = 6;
    json noSequence = agentJSON();
    noSequence.erase("state_change_seq");
    json otherTerminal = agentJSON();
    otherTerminal["terminal_id"] = "t-new";

    using Steps = std::vector<std::pair<std::string, Respond>>;
    // The steps up to the read, for cases that fail at the read or after it.
    const auto upToRead = [&](json read) {
        return Steps{{"agent.get", result({{"agent", agentJSON()}})},
                     {"pane.process_info", result({{"process_info", processJSON()}})},
                     {"agent.read", result({{"read", read}})}};
    };
    // A good read followed by a different second look at the agent.
    const auto withSecondLook = [&](json again) {
        Steps steps = upToRead(readJSON());
        steps.push_back({"agent.get", result({{"agent", again}})});
        return steps;
    };
    // Each script ends where the client must stop. A different terminal means another occupant and
    // gives changedAgent; the same occupant with a moved state or sequence gives changedPrompt.
    const struct {
        const char* name;
        Steps steps;
        KestrixError::Code error;
    } cases[] = {
        // The process is asked for together with the agent, and left unused.
        {"another occupant",
         {{"agent.get", result({{"agent", otherTerminal}})},
          {"pane.process_info", result({{"process_info", processJSON()}})}},
         KestrixError::changedAgent},
        {"process of another pane",
         {{"agent.get", result({{"agent", agentJSON()}})},
          {"pane.process_info", result({{"process_info", processJSON("p2")}})}},
         KestrixError::changedAgent},
        {"read of another pane", upToRead(readJSON(codexPrompt, "p2")), KestrixError::changedAgent},
        {"read failed",
         {{"agent.get", result({{"agent", agentJSON()}})},
          {"pane.process_info", result({{"process_info", processJSON()}})},
          {"agent.read", failure(KestrixError::outputTooLarge, true)}},
         KestrixError::outputTooLarge},
        {"state moved", withSecondLook(working), KestrixError::changedPrompt},
        {"sequence moved", withSecondLook(nextSequence), KestrixError::changedPrompt},
        {"sequence vanished", withSecondLook(noSequence), KestrixError::changedPrompt},
        {"occupant changed by the second look", withSecondLook(otherTerminal), KestrixError::changedAgent},
    };
    for (const auto& c : cases) {
        for (const auto& [method, respond] : c.steps) transport->expect(method, respond);
        EXPECT_EQ(errorOf([&] { client().observation(given, cancellation); }), c.error) << c.name;
        // Steps left over would mean that the client gave up too early; a request too many is
        // reported by the transport itself.
        EXPECT_TRUE(transport->scriptDone()) << c.name;
    }
}

TEST_F(KestrixClientTest, ReplySendsAfterASecondUnchangedLook) {
    expectObservation();
    const auto answered = client().observation(localAgent(), cancellation);
    // Just below the limit of 15 seconds, from which an answered view counts as too old.
    now = now.adding(14.9);

    // Queues the reply's own new observation. The prompt is sent only if that one matches the
    // answered view.
    expectObservation();
    transport->expect("agent.prompt", result({{"agent", agentJSON()}}));
    client().reply("  run the tests again \n", answered, cancellation);
    ASSERT_TRUE(transport->scriptDone());
    // Outer spaces and the line break are removed before sending.
    EXPECT_EQ(transport->requests.back()["params"], (json{{"target", "p1"}, {"text", "run the tests again"}}));
}

TEST_F(KestrixClientTest, ReplyGuardsRefuseBeforeSending) {
    // One good observation serves all cases; each case makes its own changed copy, or sets a
    // different time or script.
    expectObservation();
    const auto answered = client().observation(localAgent(), cancellation);
    const auto promptSent = [&] {
        for (const auto& request : transport->requests)
            if (request["method"] == "agent.prompt") return true;
        return false;
    };

    json busy = agentJSON();
    busy["agent_status"] = "working";
    json otherProcess = processJSON();
    otherProcess["foreground_process_group_id"] = 301;

    // The first three cases queue nothing: the text, the readiness of the answered view and its
    // age are checked before any request. The others need the second observation to find the
    // difference. The function in change edits the answered view, and script queues the server's
    // answers.
    const struct {
        const char* name;
        std::string text;
        double age;
        std::function<KestrixObservation(KestrixObservation)> change;
        std::function<void()> script;
        KestrixError::Code error;
    } cases[] = {
        {"invalid text", "\x1B[2J", 0, nullptr, [] {}, KestrixError::invalidReply},
        {"answered view not ready", "ok", 0,
         [](KestrixObservation o) {
             // Text already stands on the prompt line, so a reply would be mixed with it.
             o.output.text = "\xE2\x80\xBA typed";
             return o;
         },
         [] {}, KestrixError::notReady},
        {"fifteen seconds old", "ok", 15, nullptr, [] {}, KestrixError::changedPrompt},
        {"screen changed", "ok", 1, nullptr,
         [&] { expectObservation(agentJSON(), readJSON("New output.\n\xE2\x80\xBA")); }, KestrixError::changedPrompt},
        {"agent busy again", "ok", 1, nullptr,
         [&] {
             // Both looks agree on "working", so the observation itself succeeds and the refusal
             // comes from the agent not being ready.
             transport->expect("agent.get", result({{"agent", busy}}));
             transport->expect("pane.process_info", result({{"process_info", processJSON()}}));
             transport->expect("agent.read", result({{"read", readJSON()}}));
             transport->expect("agent.get", result({{"agent", busy}}));
         },
         KestrixError::notReady},
        {"foreground process changed", "ok", 1, nullptr,
         [&] {
             transport->expect("agent.get", result({{"agent", agentJSON()}}));
             // The screen and the agent are the same, but the group is 301 instead of 300: another
             // program may now be reading the input.
             transport->expect("pane.process_info", result({{"process_info", otherProcess}}));
             transport->expect("agent.read", result({{"read", readJSON()}}));
             transport->expect("agent.get", result({{"agent", agentJSON()}}));
         },
         KestrixError::changedAgent},
        {"process no longer known", "ok", 1, nullptr,
         [&] {
             transport->expect("agent.get", result({{"agent", agentJSON()}}));
             // An unknown process cannot be shown to be the same one, so it is treated like a
             // changed one.
             transport->expect("pane.process_info", failure(KestrixError::timeout, true));
             transport->expect("agent.read", result({{"read", readJSON()}}));
             transport->expect("agent.get", result({{"agent", agentJSON()}}));
         },
         KestrixError::changedAgent},
        {"sequence differs from the answered one", "ok", 1,
         [](KestrixObservation o) {
             // The answered view says 4 while the server says 5, so the agent has moved on since,
             // even though the screen text is equal.
             o.agent.stateChangeSequence = 4;
             return o;
         },
         [&] { expectObservation(); }, KestrixError::changedPrompt},
    };
    for (const auto& c : cases) {
        // Emptied so that the search for a sent prompt sees only this case's requests.
        transport->requests.clear();
        const Date capturedAt = now;
        // A null change is an empty function and tests as false; the answered view is then used as
        // it is.
        const KestrixObservation given = c.change ? c.change(answered) : answered;
        now = capturedAt.adding(c.age);
        c.script();
        EXPECT_EQ(errorOf([&] { client().reply(c.text, given, cancellation); }), c.error) << c.name;
        EXPECT_FALSE(promptSent()) << c.name;
        EXPECT_TRUE(transport->scriptDone()) << c.name;
        // Set back for the next case, because the answered view keeps its original capture time
        // and the ages would add up.
        now = capturedAt;
    }
}

// The user must not be told that a reply failed when it may have arrived, as sending it again
// could enter it twice. Only the failure marked as not delivered keeps its own code.
TEST_F(KestrixClientTest, ReplyThatMayHaveArrivedIsReportedAsUncertain) {
    expectObservation();
    const auto answered = client().observation(localAgent(), cancellation);

    expectObservation();
    transport->expect("agent.prompt", failure(KestrixError::unavailable, true));
    EXPECT_EQ(errorOf([&] { client().reply("yes", answered, cancellation); }), KestrixError::deliveryUncertain);

    expectObservation();
    transport->expect("agent.prompt", failure(KestrixError::unavailable, false));
    EXPECT_EQ(errorOf([&] { client().reply("yes", answered, cancellation); }), KestrixError::unavailable);

    expectObservation();
    // The reply belongs to another request, so it proves nothing about this prompt.
    transport->expect("agent.prompt",
                      [](const json&) { return std::string("{\"id\":\"someone else\",\"result\":{}}"); });
    EXPECT_EQ(errorOf([&] { client().reply("yes", answered, cancellation); }), KestrixError::deliveryUncertain);
}

TEST_F(KestrixClientTest, FocusReturnsTheLocalServerProcess) {
    transport->expect("agent.get", result({{"agent", agentJSON()}}));
    transport->expect("agent.focus", result({{"type", "focused"}}));
    // The number comes from the transport's peer lookup, which follows the focus request.
    EXPECT_EQ(client().focus(localAgent(), cancellation), 4242);
    EXPECT_EQ(transport->requests.back()["params"], (json{{"target", "p1"}}));

    // The focus has already happened when the lookup fails, so the call still succeeds and only
    // lacks the process.
    transport->peerFails = true;
    transport->expect("agent.get", result({{"agent", agentJSON()}}));
    transport->expect("agent.focus", result({{"type", "focused"}}));
    EXPECT_EQ(client().focus(localAgent(), cancellation), std::nullopt);
    // One lookup for each focus, the failed one included.
    EXPECT_EQ(transport->peerLookups, 2);
}

TEST_F(KestrixClientTest, CancelledTokenStopsBeforeAnyRequest) {
    cancellation.cancel();
    EXPECT_EQ(errorOf([&] { client().agents(cancellation); }), KestrixError::cancelled);
    EXPECT_EQ(errorOf([&] { client().observation(localAgent(), cancellation); }), KestrixError::cancelled);
    // The token is checked before the first request; the empty script would also have reported
    // one.
    EXPECT_TRUE(transport->requests.empty());
}
