/*
 * Shows the settings page over a service with faked panes and checks what outlives a refresh or a
 * window change. One test holds a guarded pointer to a row's button across a poll; the other
 * compares minimizing, which keeps a typed path, with hiding, which resets it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include "agents/agents_settings_view.h"
#include "agents_fakes.h"
#include "settings/settings_kit.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(AgentsSettingsPlaceTest, APollKeepsEachAgentsRowAndTheFocusedButton) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}, {"p2", "claude", "blocked"}};
    AgentsService& service = h.make(false);
    AgentsSettingsView page(service, {});
    page.show();
    QApplication::setActiveWindow(&page);
    service.setEnabled(true);
    h.settle();
    // Row 1 is the p2 agent here. The guarded pointer turns null if the page destroys the button
    // instead of reusing it.
    QPointer<SettingsButton> show = page.showButton(1);
    ASSERT_TRUE(show);
    show->setFocus();
    ASSERT_TRUE(show->hasFocus());

    // The next poll: the second agent changed state, a third one arrived before it.
    h.local->panes = {{"p1", "codex", "working"}, {"p3", "codex", "idle"}, {"p2", "claude", "working"}};
    service.refresh();
    h.settle();
    // Replaced widgets that wait for a deferred delete must be gone before the checks, or a stale
    // button could still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.listSubtitle(), "3 available");
    const std::vector<SettingsButton*> shown{page.showButton(0), page.showButton(1), page.showButton(2)};
    // The button may sit in another row now, so all three are searched.
    EXPECT_NE(std::find(shown.begin(), shown.end(), show.data()), shown.end());
    EXPECT_TRUE(show && show->hasFocus());
    EXPECT_TRUE(page.rowTexts().contains("Workstation \u00B7 Working"));
    EXPECT_FALSE(page.rowTexts().contains("Workstation \u00B7 Needs input"));
    show->click();
    EXPECT_EQ(service.selectedID(), "p2:T-p2");  // the row acts on the agent it shows now

    // Show and View… keep a gap between them.
    QCoreApplication::processEvents();
    EXPECT_GE(page.viewButton(0)->x() - (page.showButton(0)->x() + page.showButton(0)->width()), 6);
}

TEST(AgentsSettingsPlaceTest, RestoringTheWindowKeepsATypedSocketPath) {
    AgentsHarness h;
    AgentsService& service = h.make(false);
    service.setEnabled(false);
    AgentsSettingsView page(service, {});
    page.show();
    EXPECT_EQ(page.socketField()->text(), "/run/kestrix.sock");
    // This differs from the service's endpoint, so a refill of the field would show.
    page.socketField()->setText("/tmp/typed.sock");

    page.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    page.setWindowState(Qt::WindowNoState);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.socketField()->text(), "/tmp/typed.sock");

    // Coming on screen again after being closed is a new presentation.
    page.hide();
    page.show();
    EXPECT_EQ(page.socketField()->text(), "/run/kestrix.sock");
}
