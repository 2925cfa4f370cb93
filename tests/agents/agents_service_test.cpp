/*
 * Checks how AgentsService polls, backs off, keeps a selection, scrolls output and treats results
 * that arrive late. A test fills the fakes first, since start() enables the service and settles at
 * once. Where timing matters, it runs jobs with runNext or runAll and changes something before the
 * event loop delivers their results. Time passes only when a test moves h.up; the wall clock is
 * moved just to show that it has no effect on the waits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QtGlobal>

#include "agents/agent_conversation.h"
#include "agents/agents_service.h"
#include "agents_fakes.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

std::vector<std::string> ids(const std::vector<KestrixAgent>& agents) {
    std::vector<std::string> out;
    for (const auto& agent : agents) out.push_back(agent.id());
    return out;
}

// Pane and terminal id joined by a colon, as agent.id() gives them: p1 becomes p1:T-p1. The T-
// part comes from the fake destination's agent record.
std::string localID(const std::string& pane) { return pane + ":T-" + pane; }
// The same id behind a prefix and the 32-character machine id, so equal pane names on two machines
// stay apart.
std::string remoteID(char machine, const std::string& pane) {
    return "remote:" + machineID(machine) + ":" + localID(pane);
}

// The warnings the agents' log category gives while it is installed.
std::vector<QString> agentsWarnings;
// A plain function, because qInstallMessageHandler takes no capturing lambda; hence the vector
// outside it. The category can be null and is tested first. Messages that do not match are
// dropped, not passed on to the earlier handler.
void keepAgentsWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category &&
        QLatin1String(context.category) == QLatin1String("perchlight.agents"))
        agentsWarnings.push_back(message);
}

class AgentsServiceTest : public ::testing::Test {
protected:
    // Panes and machines must be set before this call, as the first refresh has already landed
    // when it returns.
    AgentsService& start(bool withRemote = false) {
        AgentsService& service = h.make(withRemote);
        service.setEnabled(true);
        h.settle();
        return service;
    }
    AgentsHarness h;
};

}  // namespace

TEST_F(AgentsServiceTest, EnablingListsSelectsAndReadsTheLocalSession) {
    h.local->panes = {{"p1"}, {"p2", "claude", "working"}};
    AgentsService& service = start();
    EXPECT_EQ(ids(service.agents()), (std::vector<std::string>{localID("p1"), localID("p2")}));
    EXPECT_EQ(service.selectedID(), localID("p1"));
    ASSERT_TRUE(service.observation());
    EXPECT_EQ(service.observation()->agent.id(), localID("p1"));
    EXPECT_TRUE(service.isConnected());
    EXPECT_FALSE(service.isLoading());
    EXPECT_EQ(service.serverVersion(), "0.9.3");
    EXPECT_EQ(service.connectedSources(), (std::set<std::string>{"local"}));
    EXPECT_EQ(service.agents()[0].machineName, "Workstation");
    EXPECT_TRUE(service.isPolling());
    // The automatic first choice is not stored.
    EXPECT_FALSE(h.store.value(AgentsService::selectedKey));

    service.setEnabled(true);  // unchanged: nothing new
    EXPECT_EQ(h.executor->pending(), 0u);

    const Uuid context = service.contextID();
    service.setEnabled(false);
    EXPECT_FALSE(service.isPolling());
    EXPECT_TRUE(service.agents().empty());
    EXPECT_FALSE(service.isConnected());
    // Disabling starts a new context, which is how results still on their way can be told from
    // current ones.
    EXPECT_NE(service.contextID(), context);
    EXPECT_EQ(service.selectedID(), localID("p1"));  // kept for the next enable
    service.refresh();
    EXPECT_EQ(h.executor->pending(), 0u);  // nothing runs while off
}

TEST_F(AgentsServiceTest, ForcedPollsDuringARefreshLeadToExactlyOneMore) {
    h.local->panes = {{"p1"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);  // starts a forced refresh, still queued
    // Both calls come while the first refresh is still queued. They are remembered as one further
    // round, so two pings follow and not three.
    service.refresh();
    service.refresh();
    EXPECT_TRUE(service.isLoading());
    h.settle();
    EXPECT_EQ(h.local->count("ping"), 2);  // the first refresh and one more
    EXPECT_FALSE(service.isLoading());

    service.refresh(false);  // connected: the regular poll shows no loading
    EXPECT_FALSE(service.isLoading());
    h.settle();
    EXPECT_EQ(h.local->count("ping"), 2);  // and asks no version
}

TEST_F(AgentsServiceTest, FailuresBackOffOnUptimeWhateverTheWallClockDoes) {
    h.local->failure = KestrixError::unavailable;
    AgentsService& service = start();
    EXPECT_EQ(service.error(), KestrixError(KestrixError::unavailable).errorDescription());
    EXPECT_FALSE(service.isConnected());

    // The wait doubles with each failure in a row and stops at 30 seconds: the fifth would be 32
    // and becomes 30.
    const double expected[] = {2, 4, 8, 16, 30, 30};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The first failure already happened in start(), so round 0 only checks its delay of 2
        // seconds.
        if (i > 0) {
            // Just before the delay nothing runs, even with the wall clock set back a day.
            h.up = service.nextLocalAttempt() - 0.01;
            h.wall = h.wall.adding(-86400);
            // Failed requests are counted too, so an unchanged number proves that no attempt was
            // made.
            const int before = h.local->count("ping");
            service.refresh(false);
            h.settle();
            EXPECT_EQ(h.local->count("ping"), before) << i;
            h.up = service.nextLocalAttempt();
            service.refresh(false);
            h.settle();
        }
        EXPECT_DOUBLE_EQ(service.nextLocalAttempt() - h.up, expected[i]) << "failure " << i + 1;
    }

    h.local->failure.reset();
    h.local->panes = {{"p1"}};
    service.refresh();  // forced polls ignore the back-off
    h.settle();
    EXPECT_FALSE(service.error());
    EXPECT_TRUE(service.isConnected());
    h.local->failure = KestrixError::timeout;
    service.refresh(false);  // one success: the next poll runs at once
    h.settle();
    // The success cleared the run of failures: the new one waits 2 seconds again, not 30.
    EXPECT_DOUBLE_EQ(service.nextLocalAttempt() - h.up, 2);
}

TEST_F(AgentsServiceTest, BrowsingWrapsAndStoresTheChoice) {
    h.local->panes = {{"a"}, {"b"}, {"c"}};
    AgentsService& service = start();
    int interactions = 0;
    service.onInteraction = [&] { ++interactions; };
    // With three agents the target is the index plus the step, modulo 3. From a, 5 steps give 5
    // mod 3 = 2, which is c; from b, -4 gives -3, which wraps to 0, a. Negative sums need care, as
    // % in C++ keeps the sign.
    const struct {
        std::string from;
        std::int64_t step;
        std::string to;
    } cases[] = {{"c", 1, "a"}, {"a", -1, "c"}, {"a", 5, "c"}, {"b", -4, "a"}};
    for (const auto& c : cases) {
        // The letter gives the index, a being 0. Passing false marks this as no choice of the
        // user, so only the four browse calls are counted as interactions below.
        service.select(service.agents()[static_cast<std::size_t>(c.from[0] - 'a')], false);
        service.browse(c.step);
        EXPECT_EQ(service.selectedID(), localID(c.to)) << c.from << " by " << c.step;
        // The direction keeps the whole step, not just its sign.
        EXPECT_EQ(service.browseDirection(), c.step);
        EXPECT_EQ(h.store.stringValue(AgentsService::selectedKey), localID(c.to));
    }
    EXPECT_EQ(interactions, 4);
    // A step of zero changes nothing: the direction stays -4 and no interaction is counted, which
    // the count of 5 below relies on.
    service.browse(0);
    EXPECT_EQ(service.browseDirection(), -4);

    // A user choice of an agent that is not listed only counts as interaction.
    KestrixAgent stranger = service.agents()[0];
    // The pane is part of the id, so this copy matches no listed agent.
    stranger.paneID = "gone";
    service.select(stranger, true);
    EXPECT_EQ(interactions, 5);
    EXPECT_EQ(service.selectedID(), localID("a"));
}

TEST_F(AgentsServiceTest, ScrollingAndTheExcerptStayWithinTheLines) {
    h.local->panes = {{"p1"}};
    h.local->panes[0].screen = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8";
    AgentsService& service = start();
    ASSERT_EQ(service.outputLines().size(), 8u);
    // Three lines are shown at a time, so eight lines leave 8 - 3 = 5 as the largest offset.
    EXPECT_DOUBLE_EQ(service.outputOffset(), 5);  // a new agent's output starts at the bottom
    EXPECT_EQ(service.excerpt(), "l6\nl7\nl8");

    int interactions = 0;
    service.onInteraction = [&] { ++interactions; };
    // Ten units of distance are one line, and a positive distance moves up: from 4, 10 gives 3.
    // From 0, 25 would give -2.5 and stops at 0; from 2, -100 would give 12 and stops at 5.
    const struct {
        double from, distance, to;
    } cases[] = {{4, 10, 3}, {4, -10, 5}, {0, 25, 0}, {2, -100, 5}, {3, 5, 2.5}};
    for (const auto& c : cases) {
        // The distance is worked out from the present offset, so each case starts at its own place
        // whatever the last one left: from 5 to 4 it is 10.
        service.scroll(10 * (service.outputOffset() - c.from));  // move to `from`
        ASSERT_DOUBLE_EQ(service.outputOffset(), c.from);
        service.scroll(c.distance);
        EXPECT_DOUBLE_EQ(service.outputOffset(), c.to) << c.from << " by " << c.distance;
    }
    EXPECT_EQ(service.excerpt(), "l3\nl4\nl5");  // offset 2.5 shows from line 3
    interactions = 0;
    // Neither value can give a usable offset. Both still count as interaction, but the offset
    // stays at 2.5.
    service.scroll(std::numeric_limits<double>::quiet_NaN());
    service.scroll(std::numeric_limits<double>::infinity());
    EXPECT_EQ(interactions, 2);
    EXPECT_DOUBLE_EQ(service.outputOffset(), 2.5);

    // From 2.5 this is a distance of -35, which would reach 6.
    service.scroll(-10 * (6 - service.outputOffset()));  // clamped at the bottom, 5
    EXPECT_DOUBLE_EQ(service.outputOffset(), 5);

    // Reading the excerpt and the lines again must use the stored split; the counter rises only
    // when the text is split anew.
    const std::size_t computed = service.outputLineComputations();
    service.excerpt();
    service.outputLines();
    EXPECT_EQ(service.outputLineComputations(), computed);
}

TEST_F(AgentsServiceTest, NewOutputFollowsTheBottomOnlyWhenThere) {
    h.local->panes = {{"p1"}, {"p2"}};
    h.local->panes[0].screen = "a\nb\nc\nd\ne\nf";
    AgentsService& service = start();
    const KestrixObservation base = *service.observation();
    // Changes pane and terminal together, since both are part of the agent's id.
    auto withLines = [&](const std::string& text, const std::string& pane = "p1") {
        KestrixObservation next = base;
        next.output.text = text;
        next.agent.paneID = pane;
        next.agent.terminalID = "T-" + pane;
        return next;
    };
    // Six lines put the bottom at 3, eight at 5 and four at 1. An offset of 2.5 is half a line
    // from the old bottom and still follows; 1 does not. In the fourth case 2 lies beyond the new
    // bottom, so it drops to 1.
    const struct {
        double offset;
        std::string text;
        std::string pane;
        double expected;
    } cases[] = {
        {3, "a\nb\nc\nd\ne\nf\ng\nh", "p1", 5},  // at the bottom: follows
        {2.5, "a\nb\nc\nd\ne\nf\ng\nh", "p1", 5},  // within half a line of it
        {1, "a\nb\nc\nd\ne\nf\ng\nh", "p1", 1},  // scrolled up: stays
        {2, "a\nb\nc\nd", "p1", 1},  // lowered to the new bottom
        {0, "a\nb\nc\nd\ne\nf\ng\nh", "p2", 5},  // another agent: the bottom
    };
    for (const auto& c : cases) {
        // Back to six lines of p1 before each case, so that the step below can reach the wanted
        // offset.
        service.applyObservation(withLines("a\nb\nc\nd\ne\nf"));
        service.scroll(10 * (service.outputOffset() - c.offset));
        service.applyObservation(withLines(c.text, c.pane));
        EXPECT_DOUBLE_EQ(service.outputOffset(), c.expected) << c.offset << " " << c.pane;
    }
}

TEST_F(AgentsServiceTest, FocusPreviewsSaveAndRestoreTheUsersSelection) {
    h.local->panes = {{"a"}, {"b"}, {"c"}};
    AgentsService& service = start();
    service.select(service.agents()[0], true);
    h.settle();
    const KestrixObservation seenA = *service.observation();

    // An unknown id starts no preview, so the end that follows has nothing to restore.
    service.beginFocusPreview("nobody");
    service.endFocusPreview(false);
    EXPECT_EQ(service.selectedID(), localID("a"));

    service.beginFocusPreview(localID("b"));
    h.settle();
    service.beginFocusPreview(localID("c"));  // replaces the saved record: the end restores b
    EXPECT_EQ(service.selectedID(), localID("c"));
    EXPECT_EQ(h.store.stringValue(AgentsService::selectedKey), localID("a"));  // previews are not stored
    // False ends the preview by going back to the saved selection; true, at the end of this test,
    // keeps the previewed agent and stores it.
    service.endFocusPreview(false);
    EXPECT_EQ(service.selectedID(), localID("b"));
    ASSERT_TRUE(service.observation());
    EXPECT_EQ(service.observation()->agent.id(), localID("b"));

    service.select(service.agents()[0], true);
    h.settle();
    // Another occupant in the saved pane: its old screen is not shown again.
    service.beginFocusPreview(localID("c"));
    // The pane and terminal stay the same, so the id does too. Only the kind tells that the saved
    // screen belongs to another agent.
    h.local->panes[0].kind = "claude";
    h.local->panes.erase(h.local->panes.begin() + 1);
    service.refresh();
    h.settle();
    service.endFocusPreview(false);
    EXPECT_EQ(service.selectedID(), localID("a"));
    EXPECT_TRUE(!service.observation() || service.observation()->agent.agent == "claude");
    (void)seenA;

    // The selection before the preview vanished: the previewed agent stays.
    service.beginFocusPreview(localID("c"));
    // Pane a is gone and b was removed before, so c is all that is left. Staying on it is no
    // choice of the user, and the store keeps a.
    h.local->panes.erase(h.local->panes.begin());
    service.refresh();
    h.settle();
    service.endFocusPreview(false);
    EXPECT_EQ(service.selectedID(), localID("c"));
    EXPECT_EQ(h.store.stringValue(AgentsService::selectedKey), localID("a"));

    service.beginFocusPreview(localID("c"));
    service.endFocusPreview(true);
    EXPECT_EQ(h.store.stringValue(AgentsService::selectedKey), localID("c"));
}

TEST_F(AgentsServiceTest, ANewSocketStartsAfreshAndIsStored) {
    h.local->panes = {{"p1"}};
    AgentsService& service = start();
    service.select(service.agents()[0], true);
    const Uuid context = service.contextID();
    // Setting the same endpoint is no change, so the context and what was read in it stay.
    service.setEndpoint(service.endpoint());
    EXPECT_EQ(service.contextID(), context);

    service.setEndpoint("/tmp/other.sock");
    EXPECT_NE(service.contextID(), context);
    EXPECT_EQ(h.store.stringValue(AgentsService::socketKey), "/tmp/other.sock");
    // The stored choice outlives the change of socket, although the agents are listed afresh.
    EXPECT_EQ(h.store.stringValue(AgentsService::selectedKey), localID("p1"));
    ASSERT_FALSE(service.sessions().empty());
    // The fake discovery finds no sessions, so the one in use is listed by itself: Default if it
    // is the environment's default endpoint, Custom otherwise.
    EXPECT_EQ(service.sessions().front().name, "Custom");
    service.setEndpoint("/run/kestrix.sock");
    EXPECT_EQ(service.sessions().front().name, "Default");
}

TEST_F(AgentsServiceTest, ResultsOfAnOlderContextAreDropped) {
    h.local->panes = {{"p1"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    // The first refresh's job runs, then the socket changes before its result lands.
    ASSERT_TRUE(h.executor->runNext());
    service.setEndpoint("/tmp/other.sock");
    // Set after the first job has run, so only the new socket's refresh fails. Had the old result
    // been accepted, p1 would be in the list.
    h.local->failure = KestrixError::unavailable;
    h.settle();
    EXPECT_TRUE(service.agents().empty());
    EXPECT_EQ(service.error(), KestrixError(KestrixError::unavailable).errorDescription());
}

TEST_F(AgentsServiceTest, BackgroundCallsEndCancelledOrChangedWhenTheirWorldMovesOn) {
    h.local->panes = {{"p1"}};
    AgentsService& service = h.make(false);
    std::optional<KestrixOutcome<int>> outcome;
    auto record = [&](KestrixOutcome<int> result) { outcome = result; };
    auto job = [](const KestrixCancellation&) { return 7; };

    // A call made while the service is off still gets an outcome, cancelled, so a caller waiting
    // for its result is not left hanging.
    service.background<int>(std::nullopt, job, record);  // disabled: nothing queued
    EXPECT_EQ(h.executor->pending(), 0u);
    h.deliver();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(kestrixErrorCode(outcome->error), KestrixError::cancelled);

    service.setEnabled(true);
    h.settle();
    // Each step runs between queueing the call and running its job. A reset or a disable must then
    // end it as cancelled, while with no change the value 7 arrives.
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::optional<KestrixError::Code> expected;
    } cases[] = {
        {"nothing", [] {}, std::nullopt},
        {"reset", [&] { service.setEndpoint("/tmp/x.sock"); }, KestrixError::cancelled},
        {"disabled", [&] { service.setEnabled(false); }, KestrixError::cancelled},
    };
    for (const auto& c : cases) {
        service.setEnabled(true);
        h.settle();
        outcome.reset();
        KestrixCancellation seen;
        service.background<int>(
            std::nullopt,
            [&](const KestrixCancellation& token) {
                seen = token;
                return 7;
            },
            record);
        c.meanwhile();
        h.settle();
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(kestrixErrorCode(outcome->error), c.expected) << c.what;
        if (!c.expected) {
            EXPECT_EQ(outcome->value, 7);
        }
        // The call leaves the count whichever way it ended.
        EXPECT_EQ(service.callsInFlight(), 0u);
    }

    // A call whose job succeeded after a reset, but which acted: its success stands.
    service.setEnabled(true);
    h.settle();
    outcome.reset();
    service.background<int>(std::nullopt, job, record, AgentsService::StaleResult::kept);
    // Runs the job but delivers nothing, so the new endpoint is set between the work and its
    // result. By default such a result would end as cancelled; kept lets the success through.
    h.executor->runAll();
    service.setEndpoint("/tmp/y.sock");
    h.deliver();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
}

// --- Remote machines.

TEST_F(AgentsServiceTest, RemoteMachinesJoinTheListAndReportTheirTrouble) {
    h.local->panes = {{"p1"}};
    // The pointer is shared with the remote access, so changing box later changes what the machine
    // answers.
    auto box = h.remote->add(machineID('b'), "Box");
    box->panes = {{"r1"}};
    auto cube = h.remote->add(machineID('c'), "Cube");
    cube->panes = {{"r2"}};
    AgentsService& service = start(true);
    EXPECT_EQ(ids(service.agents()),
              (std::vector<std::string>{localID("p1"), remoteID('b', "r1"), remoteID('c', "r2")}));
    EXPECT_EQ(service.agents()[1].machineName, "Box");
    EXPECT_FALSE(service.remoteError());
    EXPECT_EQ(service.connectedSources().size(), 3u);

    // Both fail: named in list order.
    box->failure = KestrixError::machineUnavailable;
    cube->failure = KestrixError::timeout;
    service.refresh();
    h.settle();
    EXPECT_EQ(service.remoteError(), "Unavailable: Box, Cube. Check Kestrix.");
    EXPECT_EQ(ids(service.agents()), (std::vector<std::string>{localID("p1")}));

    // One answers again; then relabelled; then switched off.
    box->failure.reset();
    // Only the list entry changes. The destination is found by id, so the same panes answer under
    // the new label.
    h.remote->listed[0].label = "Big Box";
    service.refresh();
    h.settle();
    EXPECT_EQ(service.remoteError(), "Unavailable: Cube. Check Kestrix.");
    EXPECT_EQ(service.agents()[1].machineName, "Big Box");
    // Cube's destination is still set to fail. The error clears because a machine that is switched
    // off is no longer asked.
    h.remote->listed[1].enabled = false;
    service.refresh();
    h.settle();
    EXPECT_FALSE(service.remoteError());

    // A failed discovery forgets every machine; the local agents stay.
    h.remote->failure = KestrixError::machineUnavailable;
    service.refresh();
    h.settle();
    EXPECT_EQ(service.remoteError(), AgentsService::savedMachinesFailure);
    EXPECT_EQ(ids(service.agents()), (std::vector<std::string>{localID("p1")}));
}

TEST_F(AgentsServiceTest, DiscoveryAndRemoteReadsWaitTenSecondsOfUptime) {
    // There are no local panes, so the remote agent is the first in the list and gets selected.
    auto box = h.remote->add(machineID('b'), "Box");
    box->panes = {{"r1"}};
    AgentsService& service = start(true);
    EXPECT_EQ(h.remote->discoveries, 1);
    ASSERT_EQ(service.selectedID(), remoteID('b', "r1"));
    EXPECT_TRUE(service.observation());  // a remote first agent is read at once
    const int reads = box->count("agent.read");

    // Discovery and the reads of a remote agent's screen share this wait. At 9.9 seconds a regular
    // poll does neither; the further 0.1 makes both due.
    h.up += 9.9;
    h.wall = h.wall.adding(3600);  // the wall clock jumps: no effect
    service.refresh(false);
    h.settle();
    EXPECT_EQ(h.remote->discoveries, 1);
    EXPECT_EQ(box->count("agent.read"), reads);
    h.up += 0.1;
    service.refresh(false);
    h.settle();
    EXPECT_EQ(h.remote->discoveries, 2);
    EXPECT_EQ(box->count("agent.read"), reads + 1);
}

TEST_F(AgentsServiceTest, ARemoteSelectionComesBackWhenItsMachineAnswers) {
    // Written before the service exists, like a choice left by an earlier run.
    h.store.setValue(AgentsService::selectedKey, remoteID('b', "r1"));
    h.local->panes = {{"p1"}};
    auto box = h.remote->add(machineID('b'), "Box");
    box->panes = {{"r1"}};
    AgentsService& service = h.make(true);
    service.setEnabled(true);
    // Run the jobs one by one: the local list lands first.
    for (int step = 0; step < 50 && h.executor->pending(); ++step) {
        h.executor->runNext();
        h.deliver();
        if (service.agents().size() == 1) {
            // The wanted agent is not listed yet, so the first local one stands in for it until
            // the machine answers.
            EXPECT_EQ(service.selectedID(), localID("p1"));
        }
    }
    h.settle();
    EXPECT_EQ(service.selectedID(), remoteID('b', "r1"));
    ASSERT_TRUE(service.observation());
    EXPECT_EQ(service.observation()->agent.id(), remoteID('b', "r1"));
    EXPECT_EQ(box->count("agent.read"), 1);
    EXPECT_EQ(h.local->count("agent.read"), 1);  // only the first, automatic choice
}

TEST_F(AgentsServiceTest, AMachineLeavingCancelsItsCallsAndDropsTheirValues) {
    auto box = h.remote->add(machineID('b'), "Box");
    box->panes = {{"r1"}};
    AgentsService& service = start(true);
    // A copy with the old target, which the calls below use after the list has changed.
    const KestrixMachine machine = h.remote->listed[0];

    // The discovery that finds the machine's target changed (another machine
    // now) starts first; two calls to the machine start after it and their
    // values arrive once the list was updated.
    h.remote->listed[0].target = "elsewhere.lan";
    // Makes the next discovery due, so that a regular poll queues it ahead of the two calls.
    h.up += 10;
    service.refresh(false);
    std::optional<KestrixOutcome<int>> first, second;
    KestrixCancellation firstToken, secondToken;
    service.background<int>(
        machine,
        [&](const KestrixCancellation& t) {
            // The copy shares its state with the token the job was given, so a later cancellation
            // can be seen from out here.
            firstToken = t;
            return 1;
        },
        [&](KestrixOutcome<int> o) { first = o; });
    service.background<int>(
        machine,
        [&](const KestrixCancellation& t) {
            secondToken = t;
            return 2;
        },
        [&](KestrixOutcome<int> o) { second = o; });
    // All jobs have run, but the new machine list is not applied until the event loop turns, so
    // nothing is cancelled yet. Once settle() delivers it, the values 1 and 2 are replaced by
    // changedAgent.
    h.executor->runAll();
    EXPECT_FALSE(firstToken.isCancelled());
    h.settle();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(firstToken.isCancelled());
    EXPECT_TRUE(secondToken.isCancelled());
    EXPECT_EQ(kestrixErrorCode(first->error), KestrixError::changedAgent);
    EXPECT_EQ(kestrixErrorCode(second->error), KestrixError::changedAgent);
    EXPECT_EQ(service.callsInFlight(), 0u);

    // Unlisted machines are refused before anything is sent.
    std::optional<KestrixOutcome<int>> refused;
    // This machine still has the old target and so no longer matches the list. The call ends as
    // changedAgent with no job queued, and the 3 is never returned.
    service.withClient<int>(
        machine, [](const KestrixClient&, const KestrixCancellation&) { return 3; },
        [&](KestrixOutcome<int> o) { refused = o; });
    EXPECT_EQ(h.executor->pending(), 0u);
    h.deliver();
    ASSERT_TRUE(refused);
    EXPECT_EQ(kestrixErrorCode(refused->error), KestrixError::changedAgent);
}

TEST_F(AgentsServiceTest, ADeadServerWarnsOncePerOutageNotOncePerPoll) {
    // The vector is shared by the whole file, so it starts empty here.
    agentsWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepAgentsWarnings);
    h.local->failure = KestrixError::unavailable;
    AgentsService& service = start();
    for (int poll = 0; poll < 4; ++poll) {
        // Moves the clock to the end of the back-off; otherwise the regular poll would be skipped
        // and prove nothing. With the one in start() that makes five failures and one warning.
        h.up = service.nextLocalAttempt();
        service.refresh(false);
        h.settle();
    }
    EXPECT_EQ(agentsWarnings.size(), 1u);

    // A success ends the outage, and only that makes the next failure worth a new warning.
    h.local->failure.reset();
    service.refresh();
    h.settle();
    ASSERT_TRUE(service.isConnected());
    h.local->failure = KestrixError::unavailable;  // a second outage is told again
    service.refresh();
    h.settle();
    qInstallMessageHandler(previous);
    EXPECT_EQ(agentsWarnings.size(), 2u);
}
