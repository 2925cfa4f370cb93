/*
 * Runs agent records through the detail rows, the scrolling view that shows them and the popover
 * that holds the view, and asserts what a user would read at each stage. Two tests work on plain
 * values: which rows appear, and where the popover lands. The other two build widgets, the last
 * one driving a fake service through the card and the conversation header, where a click has to
 * produce a window holding the cleaned values.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_view.h"
#include "agents/agent_details.h"
#include "agents/agent_details_view.h"
#include "agents/agent_popover.h"
#include "agents/agents_card.h"
#include "agents_fakes.h"
#include "cards/card_button.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

std::vector<std::string> labels(const std::vector<AgentDetailRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.label);
    return out;
}

// The first row with the label wins. A missing row yields a marker instead of an empty string, so
// a row left out differs from one shown empty.
std::string value(const std::vector<AgentDetailRow>& rows, const std::string& label) {
    for (const auto& row : rows)
        if (row.label == label) return row.value;
    return "<absent>";
}

}  // namespace

TEST(AgentDetailRowsTest, ShowsOnlyWhatSaysSomething) {
    // With only a pane id set, three rows still stand: name, machine and status fall back to fixed
    // texts, while the optional rows drop out.
    KestrixAgent bare;
    bare.paneID = "p";
    EXPECT_EQ(agentDetailRows(bare),
              (std::vector<AgentDetailRow>{
                  {"Name", "Agent"}, {"Machine", "This computer"}, {"Status", "Status unavailable"}}));

    // The third case hides a zero-width space, U+200B, in its title: cleaned it reads Fixer, equal
    // to the name, so no Title row comes. It also sets both folders, and the foreground one,
    // /src/b, wins over /src/a.
    const struct {
        std::optional<std::string> title, displayAgent, cwd, foregroundCwd;
        std::vector<std::string> labels;
        std::string folder;
    } cases[] = {
        // A title equal to the name, or empty, says nothing; so does an agent label equal to it.
        {"Fixer", "Fixer", std::nullopt, std::nullopt, {"Name", "Machine", "Provider", "Status"}, "<absent>"},
        {"",
         std::nullopt,
         "/src/a",
         std::nullopt,
         {"Name", "Machine", "Provider", "Status", "Working directory"},
         "/src/a"},
        {"Fix\xE2\x80\x8B"
         "er",
         std::nullopt,
         "/src/a",
         "/src/b",
         {"Name", "Machine", "Provider", "Status", "Working directory"},
         "/src/b"},
        {"Tests",
         "Codex",
         std::nullopt,
         "/src/b",
         {"Name", "Machine", "Agent label", "Provider", "Status", "Title", "Working directory"},
         "/src/b"},
    };
    // Name, agent and state stay fixed, so the differences between the row lists come from the
    // four optional fields alone.
    for (const auto& c : cases) {
        KestrixAgent agent;
        agent.name = "Fixer";
        agent.agent = "codex";
        agent.state = KestrixState::blocked;
        agent.title = c.title;
        agent.displayAgent = c.displayAgent;
        agent.cwd = c.cwd;
        agent.foregroundCwd = c.foregroundCwd;
        const auto rows = agentDetailRows(agent);
        EXPECT_EQ(labels(rows), c.labels) << c.title.value_or("-");
        EXPECT_EQ(value(rows, "Working directory"), c.folder);
        EXPECT_EQ(value(rows, "Status"), "Needs input");
    }

    // Values set by programs in the terminal are shown without what disguises them.
    KestrixAgent disguised;
    // U+202E would make the name read backwards from that point on; it is dropped and the rest is
    // kept.
    disguised.name = "\xE2\x80\xAEgnp.exe";
    // A sequence that sets a window title, ended by the bell, and a colour sequence both go with
    // their contents, leaving Build. The literal is split after the bell because B is a hex digit
    // and would be read into the escape.
    disguised.title =
        "\x1B]0;title\x07"
        "Build\x1B[31m";
    disguised.workspaceName = "space";
    disguised.agent =
        "co\x07"
        "dex";
    disguised.cwd = "/home/u/\xE2\x80\x8Fproject";
    const auto rows = agentDetailRows(disguised);
    EXPECT_EQ(value(rows, "Name"), "gnp.exe");
    EXPECT_EQ(value(rows, "Title"), "Build");
    EXPECT_EQ(value(rows, "Provider"), "codex");
    EXPECT_EQ(value(rows, "Working directory"), "/home/u/project");
    EXPECT_EQ(value(rows, "Space"), "space");
}

TEST(AgentDetailsViewTest, LongValuesWrapUncutAndTheRowsScroll) {
    ensureWidgetsApplication();
    KestrixAgent agent;
    agent.name = "Agent";
    // Three hundred letters in a row offer no space to break at, so the view has to wrap inside a
    // word to keep the path within its width.
    const std::string folder = "/home/someone/" + std::string(300, 'x') + "/end";
    agent.foregroundCwd = folder;
    agent.title = std::string(600, 'y');
    AgentDetailsView view(agent);
    view.show();
    EXPECT_EQ(view.size(), QSize(370, 380));
    const QStringList values = view.valueTexts();
    ASSERT_EQ(values.size(), 5);  // name, machine, status, title, folder
    EXPECT_EQ(values.last().toStdString(), folder);  // whole, not shortened
    QTextEdit* path = view.valueViews().last();
    EXPECT_LE(path->width(), 370);
    // Wrapped onto several lines, and the whole text is in view.
    EXPECT_GT(path->document()->size().height(), 2 * QFontMetricsF(path->font()).lineSpacing());
    // The field is at least as tall as its document, so it needs no scrolling of its own; the
    // surrounding scroll area moves the rows instead.
    EXPECT_GE(path->height(), static_cast<int>(path->document()->size().height()));
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST(AgentPopoverTest, PlacesBesideTheAnchorTowardTheMiddleInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1050);
    const QSize size(370, 380);
    const struct {
        QRect anchor;
        QPoint place;
    } cases[] = {
        {{1680, 810, 240, 240}, {1310, 670}},  // right corner: to its left, pushed up to fit
        {{0, 810, 240, 240}, {240, 670}},  // left corner: to its right
        {{400, 100, 80, 20}, {480, 100}},  // a label high on a page: top edges aligned
        {{1900, 1040, 10, 10}, {1530, 670}},
    };
    // The first case by numbers: the left edge is 1680 - 370 = 1310, and from a top of 810 the
    // window would end at 1190, below the screen's 1050, so it moves up to 1050 - 380 = 670.
    for (const auto& c : cases) EXPECT_EQ(agentPopoverPlace(c.anchor, size, screen), c.place) << c.anchor.x();
    // An empty screen rectangle gives nothing to fit into: the place is simply right of the
    // anchor, 10 + 5 = 15, with the tops aligned at 20.
    EXPECT_EQ(agentPopoverPlace({10, 20, 5, 5}, size, QRect()), QPoint(15, 20));
}

TEST(AgentDetailsTest, CardAndConversationHeaderOpenTheDetailsCleaned) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}};
    h.local->panes[0].name = "\xE2\x80\xAEgnp.exe";
    h.local->panes[0].title = "\x1B]0;x\x07Tests\x1B[0m";
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();

    AgentsCard card(service);
    card.show();
    EXPECT_EQ(card.nameText(), "gnp.exe");
    std::vector<QWidget*> tracked;
    // The hook gets the window at each opening, so the list counts openings as well as naming
    // windows.
    card.popoverWillShow = [&](QWidget* window) { tracked.push_back(window); };
    ASSERT_TRUE(card.detailsButton()->isVisible());
    EXPECT_EQ(card.detailsButton()->toolTip(), "Show full agent details");
    card.detailsButton()->click();
    ASSERT_TRUE(card.detailsWindow());
    EXPECT_EQ(tracked, std::vector<QWidget*>{card.detailsWindow()});
    auto* details = card.detailsWindow()->findChild<AgentDetailsView*>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->valueTexts().first(), "gnp.exe");
    EXPECT_TRUE(details->valueTexts().contains("Tests"));
    // The machine and space labels open them too, replacing the open one.
    card.machineButton()->click();
    EXPECT_EQ(tracked.size(), 2u);
    EXPECT_EQ(card.detailsWindow(), tracked.back());
    EXPECT_EQ(card.spaceButton()->toolTip(), "perchlight");
    EXPECT_EQ(card.spaceButton()->accessibleName(), "Space: perchlight");
    card.spaceButton()->click();
    EXPECT_EQ(tracked.size(), 3u);
    EXPECT_EQ(card.detailsWindow(), tracked.back());

    AgentConversationView view(service.conversation(), service);
    view.show();
    h.settle();
    EXPECT_EQ(view.headerText(), "gnp.exe");
    QWidget* headerPopover = nullptr;
    view.popoverWillShow = [&](QWidget* window) { headerPopover = window; };
    view.headerButton()->click();
    ASSERT_TRUE(view.headerButton()->detailsWindow());
    EXPECT_EQ(headerPopover, view.headerButton()->detailsWindow());
    auto* fromHeader = headerPopover->findChild<AgentDetailsView*>();
    ASSERT_TRUE(fromHeader);
    EXPECT_EQ(fromHeader->valueTexts().first(), "gnp.exe");
}
