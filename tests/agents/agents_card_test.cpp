#include <gtest/gtest.h>

#include <QMenu>

#include "agents/agents_card.h"
#include "agents/agents_card_texts.h"
#include "agents_fakes.h"
#include "cards/card_button.h"
#include "cards/card_geometry.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(AgentsCardTextsTest, PureTexts) {
    EXPECT_EQ(AgentsCardTexts::indexText(0, 1), "1/1");
    EXPECT_EQ(AgentsCardTexts::indexText(11, 120), "12/120");
    // Five characters: 63 points down in the straight corner, 51 in the rounded one.
    EXPECT_EQ(cornerLabelWidth("12/34", {PlayerCorner::left, CornerShapeStyle::straight}), 63);
    EXPECT_EQ(cornerLabelWidth("12/34", {PlayerCorner::right, CornerShapeStyle::rounded}), 51);

    const struct {
        bool loading, connected;
        std::string title, subtitle;
    } empty[] = {
        {true, false, "Connecting\u2026", "Choose a session in Settings."},
        {true, true, "Connecting\u2026", "Start an agent in Kestrix."},
        {false, true, "No agents", "Start an agent in Kestrix."},
        {false, false, "Connect Kestrix", "Choose a session in Settings."},
    };
    for (const auto& c : empty) {
        EXPECT_EQ(AgentsCardTexts::emptyTitle(c.loading, c.connected), c.title);
        EXPECT_EQ(AgentsCardTexts::emptySubtitle(c.connected), c.subtitle);
    }

    KestrixAgent agent;
    agent.agent = "codex";
    agent.paneID = "p";
    EXPECT_EQ(AgentsCardTexts::mainButtonText(nullptr), "View");
    for (auto state : {KestrixState::idle, KestrixState::working, KestrixState::done, KestrixState::unknown}) {
        agent.state = state;
        EXPECT_EQ(AgentsCardTexts::mainButtonText(&agent), "View");
    }
    agent.state = KestrixState::blocked;
    EXPECT_EQ(AgentsCardTexts::mainButtonText(&agent), "Review");

    agent.name = "\xE2\x80\xAEgnp.exe";  // U+202E turns the name around
    agent.cwd = "/home/a/pro\xE2\x80\x8Bject\x1B";
    EXPECT_EQ(AgentsCardTexts::switchAgentEntry(agent), "gnp.exe \u00B7 This computer \u00B7 project");
}

TEST(AgentsCardTextsTest, EdgeLightPart) {
    const struct {
        double seconds;
        bool reduce;
        double from, through;
    } cases[] = {
        {0, false, 0, 0.25},       {1.4, false, 0.375, 0.625}, {2.8, false, 0, 0.25},
        {-0.7, false, 0.5625, 0.8125}, {1.4, true, 0, 1},
    };
    for (const auto& c : cases) {
        const auto [from, through] =
            AgentsCardTexts::edgeLightPart(AgentsCardTexts::edgeLightPhase(Date{c.seconds}), c.reduce);
        EXPECT_NEAR(from, c.from, 1e-9) << c.seconds;
        EXPECT_NEAR(through, c.through, 1e-9) << c.seconds;
    }
}

TEST(AgentsCardTest, ShowsTheSelectedAgentCleanedAndLightsTheEdgeOnlyWhileWorking) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}, {"p2", "claude", "blocked"}};
    AgentsService& service = h.make(false);
    AgentsCard card(service);
    EXPECT_FALSE(card.showsAgent());
    EXPECT_EQ(card.emptyTitleText(), "Connect Kestrix");
    service.setEnabled(true);
    EXPECT_EQ(card.emptyTitleText(), "Connecting\u2026");
    h.settle();

    ASSERT_TRUE(card.showsAgent());
    EXPECT_EQ(card.indexText(), "1/2");
    EXPECT_EQ(card.nameText(), "Codex");
    EXPECT_EQ(card.stateText(), "Working");
    EXPECT_EQ(card.spaceText(), "perchlight");
    EXPECT_EQ(card.machineText(), "Workstation");
    EXPECT_FALSE(card.edgeLightRunning());  // not shown yet
    card.show();
    EXPECT_TRUE(card.edgeLightRunning());
    card.setReduceMotion(true);
    EXPECT_FALSE(card.edgeLightRunning());
    card.setReduceMotion(false);

    service.browse(1);
    h.settle();
    EXPECT_EQ(card.stateText(), "Needs input");
    EXPECT_FALSE(card.edgeLightRunning());

    bool opened = false;
    card.openConversation = [&] { opened = true; };
    card.mainButton()->click();
    EXPECT_TRUE(opened);

    QMenu menu;
    card.fillOwnMenu(menu);
    ASSERT_GE(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "View output\u2026");
    QMenu* switcher = menu.actions()[1]->menu();
    ASSERT_TRUE(switcher);
    ASSERT_EQ(switcher->actions().size(), 2);
    EXPECT_TRUE(switcher->actions()[1]->isChecked());
    switcher->actions()[0]->trigger();
    EXPECT_EQ(service.selectedID(), "p1:T-p1");
    card.hide();
    EXPECT_FALSE(card.edgeLightRunning());
}
