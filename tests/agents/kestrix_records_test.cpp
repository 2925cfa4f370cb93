/*
 * Checks how agent, process and machine records are decoded from JSON, and the decisions and
 * display texts derived from them. Most tests start from one valid record or a decoded copy of it,
 * change a field or two and compare the outcome, so a failure points at the changed field. The
 * later tests build on decoded agents: sameOccupant decides whether two snapshots show the same
 * agent in the same place, and canReply combines agent, process and screen output into one answer.
 * The last test covers error sentences and equality.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "agents/kestrix_error.h"
#include "agents/kestrix_records.h"

using namespace perchlight;
using nlohmann::json;

namespace {

// Returns a fresh object on each call, so a test can alter it freely. Optional keys such as the
// name and the session are left out, which lets tests check what their absence means.
json recordJSON() {
    return json{{"pane_id", "p1"}, {"terminal_id", "t1"},   {"workspace_id", "w1"},
                {"tab_id", "tab"}, {"agent", "codex"},      {"agent_status", "idle"},
                {"revision", 7},   {"state_change_seq", 3}, {"cwd", "/home/u/proj"}};
}

KestrixMachine machine(std::string id = std::string(32, 'a')) {
    return KestrixMachine{id, "Build box", "builder.local", "main", true};
}

}  // namespace

TEST(KestrixRecords, DecodesAgentWithWireNamesAndLocalDefaults) {
    json value = recordJSON();
    value["agent_session"] = {{"agent", "codex"}, {"kind", "thread"}, {"value", "abc"}};
    value["interactive_ready"] = true;
    // An explicit null must read like a missing key, not fail the record.
    value["launch_pending"] = nullptr;
    const auto agent = value.get<KestrixAgent>();
    EXPECT_EQ(agent.paneID, "p1");
    EXPECT_EQ(agent.state, KestrixState::idle);
    EXPECT_EQ(agent.revision, 7u);
    EXPECT_EQ(agent.stateChangeSequence, 3u);
    ASSERT_TRUE(agent.session);
    EXPECT_EQ(agent.session->value, "abc");
    EXPECT_EQ(agent.interactiveReady, true);
    EXPECT_FALSE(agent.launchPending);
    EXPECT_FALSE(agent.workspaceName);
    EXPECT_FALSE(agent.machine);
    // The JSON carries no machine name; this default is filled in on decoding.
    EXPECT_EQ(agent.machineName, "This computer");
    EXPECT_EQ(agent.id(), "p1:t1");
}

TEST(KestrixRecords, UnknownStatusReadsAsUnknownButBadRecordsFailWhole) {
    json value = recordJSON();
    // A status word that is not recognised must not cost the whole record. A status of the wrong
    // type is different and fails, as the table below shows.
    value["agent_status"] = "napping";
    const auto agent = value.get<KestrixAgent>();
    EXPECT_EQ(agent.state, KestrixState::unknown);
    EXPECT_EQ(title(agent.state), "Status unavailable");

    // A null here is an instruction to erase the key, so the first row tests a missing revision,
    // not one set to null. The other rows replace the value. One bad field has to fail the whole
    // record, even an optional one such as name.
    const std::vector<std::pair<std::string, json>> broken = {
        {"revision", nullptr},  // required, missing
        {"pane_id", 5},  // wrong type
        {"agent_status", 1},  // a state that is not a string
        {"name", false},  // optional of the wrong type
        {"revision", -1},  // negative for an unsigned field
        {"revision", 1.5},  // a fraction
        {"agent_session", {{"agent", "x"}, {"kind", "y"}}},  // incomplete session
    };
    for (const auto& [key, replacement] : broken) {
        json bad = recordJSON();
        if (replacement.is_null()) bad.erase(key);
        else bad[key] = replacement;
        EXPECT_ANY_THROW(bad.get<KestrixAgent>()) << key << " = " << replacement.dump();
    }
    EXPECT_ANY_THROW(json::array().get<KestrixAgent>());
}

TEST(KestrixRecords, StateTitles) {
    EXPECT_EQ(title(KestrixState::idle), "Ready");
    EXPECT_EQ(title(KestrixState::working), "Working");
    EXPECT_EQ(title(KestrixState::blocked), "Needs input");
    EXPECT_EQ(title(KestrixState::done), "Finished");
    // Encoding gives back the wire word, not the title shown to people.
    EXPECT_EQ(json(KestrixState::blocked), json("blocked"));
}

TEST(KestrixRecords, ProcessIdentityBoundsAndTargeting) {
    const auto decode = [](json value) { return value.get<KestrixProcessIdentity>(); };
    // A target needs a foreground group that differs from the shell: 10 against 9 passes, 9
    // against 9 means the shell itself is in front. A missing shell_pid does not prevent
    // targeting, but a missing group does.
    EXPECT_TRUE(decode({{"pane_id", "p"}, {"foreground_process_group_id", 10}, {"shell_pid", 9}}).canTarget());
    EXPECT_TRUE(decode({{"pane_id", "p"}, {"foreground_process_group_id", 10}}).canTarget());
    EXPECT_FALSE(decode({{"pane_id", "p"}, {"foreground_process_group_id", 9}, {"shell_pid", 9}}).canTarget());
    EXPECT_FALSE(decode({{"pane_id", "p"}, {"shell_pid", 9}}).canTarget());
    // This is 2^32, one past the largest unsigned 32-bit value. Cut to 32 bits it would become 0,
    // so decoding has to throw.
    EXPECT_ANY_THROW(decode({{"pane_id", "p"}, {"foreground_process_group_id", 4294967296ull}}));
}

TEST(KestrixRecords, IdsMachinesAndPlacement) {
    const auto local = recordJSON().get<KestrixAgent>();
    // The second argument names the local computer and has no effect when a machine is given. The
    // id gains a prefix with the machine's id, so equal pane and terminal ids on two computers
    // stay distinct.
    const auto remote = local.onMachine(machine(), "ignored");
    EXPECT_EQ(remote.id(), "remote:" + std::string(32, 'a') + ":p1:t1");
    EXPECT_EQ(remote.machineName, "Build box");
    // Passing no machine makes the agent local again: the prefix goes, and the given name is used
    // with its white space trimmed and collapsed. An empty name falls back to the default.
    const auto back = remote.onMachine(std::nullopt, "  my\n laptop ");
    EXPECT_EQ(back.id(), "p1:t1");
    EXPECT_EQ(back.machineName, "my laptop");
    EXPECT_EQ(remote.onMachine(std::nullopt, "").machineName, "This computer");
}

TEST(KestrixRecords, MachineDisplayNames) {
    // Runs of white space become one space, and labels longer than 200 characters are cut. In the
    // second case removing both escape sequences leaves just white space, so the fallback name
    // appears.
    const struct {
        std::string label;
        std::string expected;
    } cases[] = {
        {"build\n  box\t\tone", "build box one"},
        {"\x1B[31m\x1B]0;title\x07  \n", "Remote machine"},
        {std::string(300, 'x'), std::string(200, 'x')},
        {"", "Remote machine"},
    };
    for (const auto& c : cases) {
        KestrixMachine m = machine();
        m.label = c.label;
        EXPECT_EQ(m.displayName(), c.expected) << c.label;
    }
    // Label and enabled flag are cosmetic for this comparison; changing the target makes it
    // another destination.
    KestrixMachine relabelled = machine();
    relabelled.label = "Other";
    relabelled.enabled = false;
    EXPECT_TRUE(machine().sameDestination(relabelled));
    relabelled.target = "elsewhere";
    EXPECT_FALSE(machine().sameDestination(relabelled));
}

TEST(KestrixRecords, DisplayNameAndProject) {
    // Names are tried in the order name, displayAgent, agent, then the fixed word "Agent". The raw
    // agent kind is capitalised word by word, while displayAgent is shown as it stands.
    auto agent = recordJSON().get<KestrixAgent>();
    EXPECT_EQ(agent.displayName(), "Codex");
    agent.agent = "claude";
    EXPECT_EQ(agent.displayName(), "Claude");
    agent.agent = "open interpreter";
    EXPECT_EQ(agent.displayName(), "Open Interpreter");
    agent.agent = "CODEX";
    EXPECT_EQ(agent.displayName(), "Codex");  // capitalised, not the exact match
    agent.displayAgent = "Codex CLI";
    EXPECT_EQ(agent.displayName(), "Codex CLI");
    // An empty name still wins over displayAgent, because presence decides here and not content.
    agent.name = "";
    EXPECT_EQ(agent.displayName(), "");
    agent.name.reset();
    agent.displayAgent.reset();
    agent.agent.reset();
    EXPECT_EQ(agent.displayName(), "Agent");

    // The project is the last folder of foregroundCwd, else of cwd, else the workspace id. A
    // trailing slash must not give an empty name: "/srv/app/" yields "app".
    EXPECT_EQ(agent.project(), "proj");
    agent.foregroundCwd = "/srv/app/";
    EXPECT_EQ(agent.project(), "app");
    agent.foregroundCwd.reset();
    agent.cwd.reset();
    EXPECT_EQ(agent.project(), "w1");
}

TEST(KestrixRecords, WorkspaceNames) {
    const auto agent = recordJSON().get<KestrixAgent>();
    // The carriage return, line feed and spaces between the words collapse into one space. A name
    // with nothing but white space counts as no name.
    EXPECT_EQ(agent.withWorkspaceName("  Front\r\nend  ").workspaceName, "Front end");
    EXPECT_FALSE(agent.withWorkspaceName(" \t ").workspaceName);
    EXPECT_FALSE(agent.withWorkspaceName(std::nullopt).workspaceName);
}

TEST(KestrixRecords, SameOccupant) {
    const auto base = recordJSON().get<KestrixAgent>();
    // State, title and revision change while an agent works, so they must not make it look like a
    // different one.
    auto moved = base;
    moved.state = KestrixState::working;
    moved.title = "busy";
    moved.revision = 99;
    EXPECT_TRUE(base.sameOccupant(moved));

    auto otherKind = base;
    otherKind.agent = "claude";
    EXPECT_FALSE(base.sameOccupant(otherKind));

    auto withSession = base;
    withSession.session = KestrixSessionIdentity{"codex", "thread", "1"};
    auto otherSession = withSession;
    otherSession.session->value = "2";
    EXPECT_FALSE(withSession.sameOccupant(otherSession));
    // A session known on one side alone also counts as a difference.
    EXPECT_FALSE(base.sameOccupant(withSession));

    const auto remote = base.onMachine(machine(), "");
    // The machine id stays the same and just the target changes, which is enough to break the
    // match.
    auto repointed = machine();
    repointed.target = "new-host";
    EXPECT_FALSE(remote.sameOccupant(base.onMachine(repointed, "")));
    EXPECT_FALSE(remote.sameOccupant(base));
}

TEST(KestrixRecords, CanReplyNeedsEveryCondition) {
    // The baseline meets every condition: an idle codex agent, a foreground group of 200 apart
    // from shell 100, and a screen ending in an empty prompt. It leaves interactiveReady and
    // launchPending unset, so their absence must not block a reply.
    KestrixObservation ready;
    ready.agent = recordJSON().get<KestrixAgent>();
    ready.process = KestrixProcessIdentity{"p1", 200, 100};
    ready.output = KestrixRead{"p1", "output\n\xE2\x80\xBA\n\n? for shortcuts", 1, false, std::nullopt};
    ASSERT_TRUE(ready.canReply());

    // Each entry spoils one condition on its own copy of the baseline, so a refusal can be traced
    // to that change.
    const std::vector<std::pair<const char*, std::function<void(KestrixObservation&)>>> refusals = {
        {"no process", [](auto& o) { o.process.reset(); }},
        {"no group", [](auto& o) { o.process->groupID.reset(); }},
        {"shell in front", [](auto& o) { o.process->groupID = 100; }},
        {"truncated", [](auto& o) { o.output.truncated = true; }},
        {"unverified", [](auto& o) { o.output.metadataVerified = false; }},
        {"working", [](auto& o) { o.agent.state = KestrixState::working; }},
        {"blocked", [](auto& o) { o.agent.state = KestrixState::blocked; }},
        {"not ready", [](auto& o) { o.agent.interactiveReady = false; }},
        {"launching", [](auto& o) { o.agent.launchPending = true; }},
        {"typed text", [](auto& o) { o.output.text = "\xE2\x80\xBA hello"; }},
        {"other kind", [](auto& o) { o.agent.agent = "aider"; }},
    };
    for (const auto& [name, change] : refusals) {
        auto observation = ready;
        change(observation);
        EXPECT_FALSE(observation.canReply()) << name;
    }
    // A finished agent may be answered like an idle one, and flags set outright to favourable
    // values are accepted as well as missing ones.
    auto done = ready;
    done.agent.state = KestrixState::done;
    done.output.metadataVerified = true;
    done.agent.interactiveReady = true;
    done.agent.launchPending = false;
    EXPECT_TRUE(done.canReply());
}

TEST(KestrixErrors, SentencesAndEquality) {
    // Remote messages are cut to 600 characters, so a long one cannot flood the display.
    EXPECT_EQ(KestrixError::remoteMessage(std::string(700, 'm')).errorDescription(), std::string(600, 'm'));
    EXPECT_EQ(KestrixError(KestrixError::invalidReply).errorDescription(),
              "Enter a message of up to 8,000 characters without terminal control characters.");
    EXPECT_STREQ(KestrixError(KestrixError::timeout).what(), "Kestrix did not respond in time.");
    EXPECT_EQ(KestrixError::remoteMessage("a"), KestrixError::remoteMessage("a"));
    // Equality takes in the message text, since both errors come from the same factory and differ
    // in nothing else.
    EXPECT_FALSE(KestrixError::remoteMessage("a") == KestrixError::remoteMessage("b"));
    EXPECT_FALSE(KestrixError(KestrixError::timeout) == KestrixError(KestrixError::cancelled));
}
