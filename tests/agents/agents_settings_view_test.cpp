/*
 * Checks the settings page in two layers: the pure text helpers with plain values, then the widget
 * on a service with faked panes and sessions. The widget tests call settle to let pending service
 * work finish, so what is checked before it is the state in between, such as "Connecting…".
 * Actions go through the page's own buttons and signals, and their effect is read back from the
 * service.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "agents/agents_card_texts.h"
#include "agents/agents_page_texts.h"
#include "agents/agents_settings_view.h"
#include "agents_fakes.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"

using namespace perchlight;
using namespace perchlight::testing;

// Enabling and use are two separate decisions: "  /run/k.sock" does not enable Connect, yet it
// would be trimmed to a usable path. Only the leading "~" character is replaced by the home
// folder, with no lookup of user names, so "~other/k.sock" becomes "/home/uother/k.sock".
TEST(AgentsPageTextsTest, TheTypedSocketPath) {
    const struct {
        std::string typed;
        bool enabled;
        std::optional<std::string> used;
    } cases[] = {
        {"/run/k.sock", true, "/run/k.sock"},
        {"/run/k.sock \n\t", true, "/run/k.sock"},  // trailing white space and line breaks go
        {"~/k.sock", true, "/home/u/k.sock"},
        {"  /run/k.sock", false, "/run/k.sock"},  // the enabling looks at the text as typed
        {"~", false, "/home/u"},
        {"~other/k.sock", false, "/home/uother/k.sock"},
        {"run/k.sock", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentsPageTexts::canConnect(c.typed), c.enabled) << c.typed;
        EXPECT_EQ(AgentsPageTexts::socketPathToConnect(c.typed, "/home/u"), c.used) << c.typed;
    }
    // Without a known home a "~" path is not used.
    EXPECT_EQ(AgentsPageTexts::socketPathToConnect("~/k.sock", ""), std::nullopt);

    EXPECT_EQ(AgentsPageTexts::availableSubtitle(1), "1 available");
    EXPECT_EQ(AgentsPageTexts::availableSubtitle(12), "12 available");
    KestrixAgent agent;
    // The name starts with a right-to-left override (U+202E), which could make it read differently
    // on screen; the row title must drop it.
    agent.name = "\xE2\x80\xAEgnp.exe";
    // A zero-width space (U+200B) sits inside the folder name. The literal is split because the
    // "c" of "chlight" is a hex digit and would otherwise join the \x8B escape.
    agent.cwd =
        "/src/per\xE2\x80\x8B"
        "chlight";
    agent.state = KestrixState::done;
    EXPECT_EQ(AgentsPageTexts::rowTitle(agent), "gnp.exe \u00B7 perchlight");
    EXPECT_EQ(AgentsPageTexts::rowSubtitle(agent), "This computer \u00B7 Finished");
}

TEST(AgentsSettingsViewTest, FollowsTheServiceAndActsOnIt) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}, {"p2", "claude", "blocked"}};
    h.sessions = {{"/run/kestrix.sock", "Default"}, {"/run/other.sock", "other"}};
    AgentsService& service = h.make(false);
    int shownCard = 0;
    std::vector<std::string> opened;
    AgentsSettingsView page(service,
                            {[&] { ++shownCard; }, [&](const std::string& url) { opened.push_back(url); }, "/home/u"});
    page.show();

    // Disabled: nothing listed, no reconnecting; finding sessions still works.
    EXPECT_EQ(page.connectionLabel()->text(), "Not connected");
    EXPECT_FALSE(page.agentList()->isVisible());
    EXPECT_FALSE(page.reconnectButton()->isEnabled());
    EXPECT_TRUE(page.findSessionsButton()->isEnabled());
    EXPECT_EQ(page.sessionPicker()->count(), 2);
    // The picker's value is the position in the session list; 0 is the session whose path is the
    // current endpoint.
    EXPECT_EQ(page.sessionPicker()->selectedValue(), 0);
    EXPECT_EQ(page.socketField()->text(), "/run/kestrix.sock");

    service.setEnabled(true);
    // The service has not been settled yet, so this is the moment while the first connection is
    // under way.
    EXPECT_EQ(page.reconnectButton()->text(), "Connecting\u2026");
    EXPECT_FALSE(page.reconnectButton()->isEnabled());
    h.settle();
    EXPECT_EQ(page.connectionLabel()->text(), "Connected");
    EXPECT_EQ(page.versionLabel()->text(), "Version 0.9.3");
    EXPECT_TRUE(page.reconnectButton()->isEnabled());
    ASSERT_TRUE(page.agentList()->isVisible());
    EXPECT_EQ(page.listSubtitle(), "2 available");
    EXPECT_EQ(page.rowTexts(), (QStringList{"Codex \u00B7 ws", "Workstation \u00B7 Working", "Claude \u00B7 ws",
                                            "Workstation \u00B7 Needs input"}));

    page.autoScrollSwitch()->click();
    EXPECT_FALSE(service.autoScrollOutput());

    // "Show" selects the agent and shows the card.
    page.showButton(1)->click();
    // The id joins pane and terminal, so it names the second row's agent and not just its
    // position.
    EXPECT_EQ(service.selectedID(), "p2:T-p2");
    EXPECT_EQ(shownCard, 1);

    // "View…" opens the conversation; a new connection context closes it.
    page.viewButton(0)->click();
    EXPECT_EQ(service.selectedID(), "p1:T-p1");
    // Guarded, so that it reads as null once the window is really destroyed.
    QPointer<QWidget> conversation = page.conversationWindow();
    ASSERT_TRUE(conversation);
    // Emitting the signal stands for the user picking the second session.
    emit page.sessionPicker()->valueChosen(1);
    // Runs the deferred deletion; without it the closed conversation window could still exist at
    // the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(conversation);
    EXPECT_EQ(service.endpoint(), "/run/other.sock");
    EXPECT_EQ(page.socketField()->text(), "/run/other.sock");
    EXPECT_FALSE(page.agentList()->isVisible());  // the new session has not answered yet

    // A typed path: leading spaces or a relative path keep Connect off.
    for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{
             {"  /run/k.sock", false}, {"~", false}, {"run/k.sock", false}, {"~/k.sock\n", true}}) {
        page.socketField()->setText(typed);
        EXPECT_EQ(page.connectButton()->isEnabled(), enabled) << typed.toStdString();
    }
    page.connectButton()->click();
    // "~" was expanded with the home folder given to the page, and the trailing line break was
    // dropped.
    EXPECT_EQ(service.endpoint(), "/home/u/k.sock");
    EXPECT_EQ(page.socketField()->text(), "~/k.sock\n");  // the field keeps what was typed
}

TEST(AgentsSettingsViewTest, ShowsTheServiceErrorsCleaned) {
    AgentsHarness h;
    // Makes the fake local server fail, so enabling the service leads to an error and not to a
    // list.
    h.local->failure = KestrixError::unavailable;
    AgentsService& service = h.make(false);
    AgentsSettingsView page(service, {});
    page.show();
    EXPECT_TRUE(page.errorTexts().isEmpty());
    service.setEnabled(true);
    h.settle();
    // Must be set before it is dereferenced below.
    ASSERT_TRUE(service.error());
    ASSERT_EQ(page.errorTexts().size(), 1);
    EXPECT_EQ(page.errorTexts()[0].toStdString(), AgentsCardTexts::shown(*service.error()));
    EXPECT_FALSE(page.agentList()->isVisible());
}
