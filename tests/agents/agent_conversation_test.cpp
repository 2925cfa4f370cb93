/*
 * Checks how a conversation with one agent reads, replies, focuses and ends, first on its own and
 * then through its view. Fakes stand in for the destinations, the clocks and the executor, so a
 * test sets a pane's screen or a failure, queues work, and then runs it step by step or with
 * settle(). The order of those steps is the point in several tests: what is changed before a
 * queued job runs is what that job sees.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_view.h"
#include "agents/agents_card_texts.h"
#include "agents/agents_service.h"
#include "agents_fakes.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// Holds the harness as a plain member so that table tests can assign a new one per case; the
// service and box then belong to the latest open() call.
class AgentConversationTest : public ::testing::Test {
protected:
    // The service connected to one local Codex agent at an empty prompt.
    std::unique_ptr<AgentConversation> open(bool remote = false) {
        h.local->panes = {{"p1"}};
        if (remote) {
            box = h.remote->add(machineID('b'), "Box");
            box->panes = {{"r1"}};
        }
        AgentsService& service = h.make(remote);
        service.setEnabled(true);
        h.settle();
        if (remote) {
            service.select(service.agents().back(), true);
            h.settle();
        }
        return service.conversation();
    }
    AgentsService& service() { return *h.service; }

    AgentsHarness h;
    std::shared_ptr<FakeDestination> box;
};

}  // namespace

TEST_F(AgentConversationTest, OpensOnlyForASelectedAgentOfAConnectedService) {
    AgentsHarness empty;
    AgentsService& service = empty.make(false);
    int interactions = 0;
    service.onInteraction = [&] { ++interactions; };
    service.setEnabled(true);
    empty.settle();
    EXPECT_FALSE(service.conversation());  // no agent
    // One interaction in total, although the request for a conversation gave nothing.
    EXPECT_EQ(interactions, 1);

    auto conversation = open();
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->canReply());
    h.local->failure = KestrixError::unavailable;
    this->service().refresh();
    h.settle();
    EXPECT_FALSE(this->service().conversation());  // nothing connected
}

// Each limit is tried from both sides: a local read is reused at 1.9 seconds but not at 2.0, a
// remote one at 9.9 but not at 10.0. The last case is only 0.5 seconds old, so its new read must
// come from the changed agent kind.
TEST_F(AgentConversationTest, ReusesTheServicesReadOnlyWhileFreshAndOfTheSameOccupant) {
    const struct {
        const char* what;
        double age;
        bool otherOccupant;
        bool remote;
        bool reads;
    } cases[] = {
        {"fresh local", 1.9, false, false, false},  {"stale local", 2.0, false, false, true},
        {"fresh remote", 9.9, false, true, false},  {"stale remote", 10.0, false, true, true},
        {"other occupant", 0.5, true, false, true},
    };
    for (const auto& c : cases) {
        h = AgentsHarness();
        auto conversation = open(c.remote);
        ASSERT_TRUE(conversation) << c.what;
        FakeDestination& destination = c.remote ? *box : *h.local;
        if (c.otherOccupant) {
            // The service's latest read shows another agent kind in the pane.
            KestrixObservation other = *service().observation();
            other.agent.agent = "claude";
            service().applyObservation(other);
        }
        h.up += c.age;
        h.wall = h.wall.adding(-3600);  // the wall clock plays no part
        // Opening may already have read the pane, so only the growth of the count matters.
        const int reads = destination.count("agent.read");
        // Passing true allows the service's read to be reused; tests that need a new read pass
        // false.
        conversation->refresh(true);
        h.settle();
        EXPECT_EQ(destination.count("agent.read") > reads, c.reads) << c.what;
        EXPECT_TRUE(conversation->observation()) << c.what;
        // The other-occupant case passes too, because only the service's copy was changed and the
        // fake pane still holds the original agent.
        EXPECT_TRUE(conversation->valid()) << c.what;
    }
}

TEST_F(AgentConversationTest, AnotherProcessInThePaneEndsTheConversation) {
    auto conversation = open();
    h.local->panes[0].group = 901;  // the same pane, another foreground job
    conversation->refresh(false);
    h.settle();
    EXPECT_FALSE(conversation->valid());
    EXPECT_FALSE(conversation->observation());
    EXPECT_EQ(conversation->error(), KestrixError(KestrixError::changedAgent).errorDescription());
    // Counted after the conversation has ended: neither a refresh nor a focus may read the pane
    // again.
    const int reads = h.local->count("agent.read");
    conversation->refresh(false);
    conversation->focus();
    h.settle();
    EXPECT_EQ(h.local->count("agent.read"), reads);
}

TEST_F(AgentConversationTest, SendingRepliesOnceAndDropsReadsStartedBefore) {
    auto conversation = open();
    conversation->setDraft("Run the tests");
    conversation->refresh(false);  // a read in flight…
    conversation->send();  // …is made stale by the send
    EXPECT_TRUE(conversation->isBusy());
    EXPECT_FALSE(conversation->canReply());
    h.local->panes[0].screen = "Working…";
    // One job is run and delivered by hand, which stops between the stale read and the reply;
    // settle() would run both. The observation must still hold the old prompt, not "Working…".
    ASSERT_TRUE(h.executor->runNext());  // the stale read sees this screen
    h.deliver();
    ASSERT_TRUE(conversation->observation());
    EXPECT_EQ(conversation->observation()->output.text, emptyCodexPrompt);
    h.local->panes[0].screen = emptyCodexPrompt;
    h.settle();
    ASSERT_TRUE(conversation->observation());
    EXPECT_EQ(conversation->observation()->output.text, emptyCodexPrompt);
    EXPECT_EQ(h.local->prompts, (std::vector<std::string>{"Run the tests"}));
    EXPECT_EQ(conversation->notice(), AgentConversation::sentNotice);
    EXPECT_FALSE(conversation->error());
    EXPECT_EQ(conversation->draft(), "");
    EXPECT_FALSE(conversation->isBusy());
}

// After an uncertain delivery the text may already have reached the agent, so a second send could
// enter it twice. The draft and the error stay, and a later good read does not lift the block.
TEST_F(AgentConversationTest, AnUncertainDeliveryNeverOffersAReplyAgain) {
    auto conversation = open();
    conversation->setDraft("yes");
    h.local->promptDeliveryFails = true;
    conversation->send();
    h.settle();
    EXPECT_EQ(conversation->error(), KestrixError(KestrixError::deliveryUncertain).errorDescription());
    EXPECT_EQ(conversation->draft(), "yes");
    conversation->refresh(false);
    h.settle();
    ASSERT_TRUE(conversation->observation());
    // The pane itself would accept a reply; the refusal comes from the conversation.
    EXPECT_TRUE(conversation->observation()->canReply());
    EXPECT_FALSE(conversation->canReply());
    conversation->send();
    h.settle();
    EXPECT_EQ(h.local->count("agent.prompt"), 1);
}

TEST_F(AgentConversationTest, AReplyDeliveredWhileTheConnectionResetStillCountsAsSent) {
    auto conversation = open();
    conversation->setDraft("go on");
    conversation->send();
    // The job runs without deliver(), so the conversation does not know the outcome yet when the
    // endpoint changes.
    ASSERT_TRUE(h.executor->runNext());  // the reply is delivered…
    service().setEndpoint("/tmp/elsewhere.sock");  // …and then the connection resets
    // Shown only until the result arrives; settling then clears it and sets the sent notice.
    EXPECT_EQ(conversation->error(), AgentConversation::contextChangedError);
    h.settle();
    EXPECT_EQ(h.local->prompts.size(), 1u);
    EXPECT_EQ(conversation->notice(), AgentConversation::sentNotice);
    EXPECT_FALSE(conversation->error());
    EXPECT_EQ(conversation->draft(), "");
    EXPECT_FALSE(conversation->valid());  // but it may not act again
}

TEST_F(AgentConversationTest, AReplyCancelledBeforeItRanShowsTheCancellation) {
    auto conversation = open();
    conversation->setDraft("go on");
    conversation->send();
    service().setEnabled(false);  // cancels the queued reply
    h.settle();
    // Nothing reached the agent, so the draft is kept for another try.
    EXPECT_TRUE(h.local->prompts.empty());
    EXPECT_EQ(conversation->error(), KestrixError(KestrixError::cancelled).errorDescription());
    EXPECT_EQ(conversation->draft(), "go on");
}

TEST_F(AgentConversationTest, FocusTellsWhatCameForward) {
    // Only a local agent with a known peer leads to an activation attempt. The second case
    // attempts one that fails, the third has no peer to try, and both end in the same notice; the
    // remote case makes none although a peer is set.
    const struct {
        const char* what;
        bool remote;
        std::optional<std::int32_t> peer;
        bool activates;
        std::string notice;
    } cases[] = {
        {"terminal found", false, 4242, true, AgentConversation::openedNotice},
        {"terminal not found", false, 4242, false, AgentConversation::unidentifiedTerminalNotice},
        {"no peer", false, std::nullopt, true, AgentConversation::unidentifiedTerminalNotice},
        {"remote", true, 4242, true, "Selected in Kestrix on Box. Switch to that machine if needed."},
    };
    for (const auto& c : cases) {
        h = AgentsHarness();
        h.local->peer = c.peer;
        h.activationWorks = c.activates;
        auto conversation = open(c.remote);
        ASSERT_TRUE(conversation) << c.what;
        conversation->focus();
        h.settle();
        EXPECT_EQ(conversation->notice(), c.notice) << c.what;
        EXPECT_EQ(h.activations.size(), (!c.remote && c.peer) ? 1u : 0u) << c.what;
        EXPECT_FALSE(conversation->isBusy());
    }
}

// The server goes away and comes back: the popover's error from the failed
// read goes with the first read accepted after it, while the outcome of a
// send stays through later reads until the next send.
TEST(AgentConversationViewTest, AReadErrorGoesWithTheNextGoodReadAndASendErrorStays) {
    AgentsHarness h;
    h.local->panes = {{"p1"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    AgentConversationView view(service.conversation(), service);
    view.show();
    h.settle();
    AgentConversation& conversation = view.conversation();
    // Starts with no status, so the later texts can only come from the steps below.
    ASSERT_EQ(view.statusText(), QString());

    h.local->failure = KestrixError::unavailable;
    conversation.refresh(false);
    h.settle();
    const std::string unavailable = KestrixError(KestrixError::unavailable).errorDescription();
    EXPECT_EQ(conversation.error(), unavailable);
    EXPECT_EQ(view.statusText(), QString::fromStdString(AgentsCardTexts::shown(unavailable)));

    h.local->failure.reset();
    conversation.refresh(false);
    h.settle();
    EXPECT_TRUE(conversation.observation());
    EXPECT_FALSE(conversation.error());
    EXPECT_EQ(view.statusText(), QString()) << "live output under no stale error";

    h.local->promptDeliveryFails = true;
    // Goes through the editor and the button, so the view's wiring is covered as well as the
    // conversation.
    view.editor()->setPlainText(QStringLiteral("yes"));
    view.sendButton()->click();
    h.settle();  // the send fails, the read after it succeeds
    const std::string uncertain = KestrixError(KestrixError::deliveryUncertain).errorDescription();
    EXPECT_EQ(conversation.error(), uncertain);
    conversation.refresh(false);
    h.settle();
    // The observation shows that this read was accepted, so the error stayed despite a good read.
    EXPECT_TRUE(conversation.observation());
    EXPECT_EQ(conversation.error(), uncertain);
    EXPECT_EQ(view.statusText(), QString::fromStdString(AgentsCardTexts::shown(uncertain)));
}
