/*
 * Tests three pieces that connect agent records to the corner: the status shown on the minimized
 * mark, the mapping of an agent to its smart focus form, and the scroll target that turns wheel
 * and trackpad input into browsing or scrolling. The first two are plain functions of a record,
 * checked through tables of variants. The scroll target reports through callbacks and remembers
 * the gesture in progress, so the order of the events fed to it matters.
 */
#include <gtest/gtest.h>

#include "agents/kestrix_records.h"
#include "input/agents_scroll_target.h"
#include "shell/agents_service_feature.h"

using namespace perchlight;

namespace {

// Leaves the name unset, so texts fall back to the kind and "codex" appears as "Codex". The
// sequence of 3 is what the mapping test expects to find again.
KestrixAgent agentIn(std::string pane, KestrixState state = KestrixState::idle) {
    KestrixAgent agent;
    agent.paneID = std::move(pane);
    agent.terminalID = "T1";
    agent.agent = "codex";
    agent.state = state;
    agent.stateChangeSequence = 3;
    return agent;
}

}  // namespace

TEST(AgentsMarkTest, ShowsTheSelectedAgentsState) {
    // Blocked and done fill the ring and show it, the other states keep it hidden at 0, and only
    // working has dashes.
    const struct {
        KestrixState state;
        double progress;
        bool hidden;
        MarkTint tint;
        bool dashes;
        std::string text;
    } cases[] = {
        {KestrixState::idle, 0, true, MarkTint::primary, false, "Codex. Ready."},
        {KestrixState::working, 0, true, MarkTint::blue, true, "Codex. Working."},
        {KestrixState::blocked, 1, false, MarkTint::yellow, false, "Codex. Needs input."},
        {KestrixState::done, 1, false, MarkTint::primary, false, "Codex. Finished."},
        {KestrixState::unknown, 0, true, MarkTint::primary, false, "Codex. Status unavailable."},
    };
    for (const auto& c : cases) {
        const KestrixAgent agent = agentIn("p1", c.state);
        const MinimizedCornerStatus status = agentsMarkStatus(true, &agent);
        EXPECT_EQ(status.progress, c.progress) << c.text;
        EXPECT_EQ(status.progressHidden, c.hidden) << c.text;
        EXPECT_EQ(status.tint, c.tint) << c.text;
        EXPECT_EQ(status.dashes, c.dashes) << c.text;
        EXPECT_EQ(status.text, c.text);
    }
    const KestrixAgent agent = agentIn("p1");
    // Either reason is enough on its own: a false first argument with a good agent, or a null
    // agent. The pointer may therefore be null.
    EXPECT_EQ(agentsMarkStatus(false, &agent).text, "Agents unavailable.");
    EXPECT_EQ(agentsMarkStatus(true, nullptr).text, "Agents unavailable.");

    KestrixAgent disguised = agentIn("p1");
    disguised.name =
        "evil\xE2\x80\xAE"
        "txt.exe\x07";  // U+202E and a bell
    // A given name takes the place of the kind. U+202E would reverse the text drawn after it, so
    // it is removed along with the bell, and "evil" and "txt.exe" close up with nothing between
    // them.
    EXPECT_EQ(agentsMarkStatus(true, &disguised).text, "eviltxt.exe. Ready.");
}

TEST(AgentsSmartFocusTest, OccupantTextsAgreeWithSameOccupant) {
    const KestrixAgent base = agentIn("p1");
    KestrixMachine machine{std::string(32, 'a'), "Box", "box.lan", "main", true};
    std::vector<std::pair<const char*, KestrixAgent>> variants;
    // Applies each change to a fresh copy, so the variants differ from the base in one respect and
    // never build on each other.
    auto vary = [&](const char* what, auto change) {
        KestrixAgent copy = base;
        change(copy);
        variants.emplace_back(what, copy);
    };
    vary("state and title", [](KestrixAgent& a) {
        a.state = KestrixState::working;
        a.title = "x";
        a.revision = 9;
    });
    vary("pane", [](KestrixAgent& a) { a.paneID = "p2"; });
    vary("terminal", [](KestrixAgent& a) { a.terminalID = "T2"; });
    vary("kind", [](KestrixAgent& a) { a.agent = "claude"; });
    vary("session", [](KestrixAgent& a) { a.session = KestrixSessionIdentity{"codex", "id", "s1"}; });
    vary("machine", [&](KestrixAgent& a) { a = a.onMachine(machine, "Here"); });
    // The same machine id under another label, which separates a renamed machine from a different
    // one.
    vary("machine label", [&](KestrixAgent& a) {
        KestrixMachine relabelled = machine;
        relabelled.label = "Big Box";
        a = base.onMachine(machine, "Here").onMachine(relabelled, "Here");
    });
    const KestrixAgent remote = base.onMachine(machine, "Here");
    for (const auto& [what, other] : variants) {
        for (const KestrixAgent* reference : {&base, &remote}) {
            // The expected answer is taken from sameOccupant and not written out. The test fixes
            // that the two comparisons agree, over 7 variants against 2 references, so 14 pairs; a
            // field added to one of them must be added to the other.
            EXPECT_EQ(smartFocusAgent(*reference).occupant == smartFocusAgent(other).occupant,
                      reference->sameOccupant(other))
                << what;
        }
    }
    const SmartFocusAgent mapped = smartFocusAgent(remote);
    EXPECT_EQ(mapped.id, remote.id());
    EXPECT_EQ(mapped.machineID, machine.id);
    EXPECT_EQ(mapped.state, SmartFocusAgentState::idle);
    EXPECT_EQ(mapped.stateChangeSequence, 3u);
}

TEST(AgentsScrollTargetTest, SidewaysBrowsesAndVerticalScrollsTheOutput) {
    AgentsScrollTarget target;
    std::optional<std::string> selected;
    std::vector<std::int64_t> steps;
    std::vector<double> distances;
    target.selectedID = [&] { return selected; };
    target.browse = [&](std::int64_t step) { steps.push_back(step); };
    target.scroll = [&](double distance) { distances.push_back(distance); };

    // Without a selection the key is an empty string. The callback is asked on each call, so a
    // later selection shows up without telling the target.
    EXPECT_EQ(target.gestureItemKey(), "");
    selected = "p1:T1";
    EXPECT_EQ(target.gestureItemKey(), "p1:T1");
    EXPECT_TRUE(target.scrollsContinuously());
    target.wheel(CornerWheelAction::horizontal(-1));
    target.wheel(CornerWheelAction::scroll(12.5));
    // A vertical step reaches neither callback. The target scrolls continuously, so only the
    // scroll action with its distance of 12.5 moves the output.
    target.wheel(CornerWheelAction::vertical(1));
    EXPECT_EQ(steps, (std::vector<std::int64_t>{-1}));
    EXPECT_EQ(distances, (std::vector<double>{12.5}));

    // Two fingers: one step per sideways swipe, vertical movement and its momentum scroll.
    steps.clear();
    distances.clear();
    // Fixes the arguments that stay the same, so each call below shows only movement, phase and
    // momentum.
    const auto feed = [&](double dx, double dy, ScrollPhase phase, bool momentum = false) {
        target.trackpadScroll(dx, dy, phase, true, momentum, false);
    };
    // Three sideways movements, 110 in total, still give a single step of 1: the swipe counts
    // once, however far it goes.
    feed(10, 0, ScrollPhase::began);
    feed(40, 0, ScrollPhase::changed);
    feed(60, 0, ScrollPhase::changed);
    feed(0, 0, ScrollPhase::ended);
    feed(0, 9, ScrollPhase::began);
    feed(0, 3, ScrollPhase::changed);
    feed(0, 0, ScrollPhase::ended);
    // Momentum arrives after the fingers have lifted and with no phase of its own, yet it still
    // scrolls, which adds the final 5.
    feed(0, 5, ScrollPhase::none, true);
    EXPECT_EQ(steps, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(distances, (std::vector<double>{9, 3, 5}));
    // A reset forgets the gesture: its rest does nothing.
    feed(0, 9, ScrollPhase::began);
    target.resetTrackpadGesture();
    feed(0, 9, ScrollPhase::changed);
    EXPECT_EQ(distances, (std::vector<double>{9, 3, 5, 9}));
}
