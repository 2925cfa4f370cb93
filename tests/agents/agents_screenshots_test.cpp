/*
 * Puts real widgets over a service fed by the fakes and saves a picture of each state. The cards
 * come first, one before the service is enabled and then one for each mix of theme, corner and
 * shape, and the other views follow on the same service. The only check is that each picture could
 * be saved.
 */
#include <QDir>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_view.h"
#include "agents/agent_details_view.h"
#include "agents/agents_card.h"
#include "agents/agents_settings_view.h"
#include "agents_fakes.h"

using namespace perchlight;
using namespace perchlight::testing;

// Renders the Agents card (working, blocked, empty; both corners and shapes;
// light and dark), the conversation, the details and the settings page for
// looking at by eye. Run it on purpose with
//   PERCHLIGHT_SCREENSHOTS=/some/folder test_agents --gtest_also_run_disabled_tests
//     --gtest_filter='*AgentsScreenshots*'
TEST(AgentsScreenshots, DISABLED_WritesTheCardPopoversAndPage) {
    const QString folder = qEnvironmentVariable("PERCHLIGHT_SCREENSHOTS", QDir::tempPath() + "/perchlight-agents");
    QDir().mkpath(folder);
    AgentsHarness h;
    // One agent for each state the card is to show; their order decides what browse(1) reaches.
    h.local->panes = {{"p1", "codex", "working"}, {"p2", "claude", "blocked"}};
    h.local->panes[0].title = "Fix the flaky test";
    h.local->panes[0].screen = "Running 214 tests\nAll tests pass.\n\xE2\x80\xBA\n\n? for shortcuts";
    AgentsService& service = h.make(false);
    const auto save = [&](QWidget& widget, const QString& name) {
        EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
    };

    AgentsCard empty(service);
    empty.show();
    save(empty, "card-empty");
    service.setEnabled(true);
    h.settle();
    for (const bool dark : {false, true}) {
        for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
            for (const CornerShapeStyle shape : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
                AgentsCard card(service);
                card.setDark(dark);
                card.setCorner(corner);
                card.setShapeStyle(shape);
                card.show();
                // Two steps for each of eight looks give sixteen pictures. Step 0 shows p1,
                // working, and step 1 browses to p2, blocked.
                for (const int step : {0, 1}) {
                    if (step) service.browse(1);
                    h.settle();
                    // Stopped so that no page animation is running while the card is drawn.
                    card.pageTransition()->stop();
                    save(card, QStringLiteral("card-%1-%2-%3-%4")
                                   .arg(step ? "blocked" : "working", corner == PlayerCorner::left ? "left" : "right",
                                        shape == CornerShapeStyle::straight ? "straight" : "rounded",
                                        dark ? "dark" : "light"));
                }
                // With two agents this wraps from p2 back to p1, so the next card starts at the
                // working one again.
                service.browse(1);
                h.settle();
            }
        }
    }
    AgentConversationView conversation(service.conversation(), service);
    conversation.show();
    h.settle();
    save(conversation, "conversation");
    KestrixAgent agent = service.agents().front();
    // Set on a copy, so the service's own agent keeps its path.
    agent.foregroundCwd = "/home/someone/src/a/very/long/path/that/wraps/inside/the/popover/perchlight-worktree";
    AgentDetailsView details(agent);
    details.show();
    save(details, "details");
    AgentsSettingsView page(service, {});
    page.resize(620, 900);
    page.show();
    h.settle();
    save(page, "page");
}
