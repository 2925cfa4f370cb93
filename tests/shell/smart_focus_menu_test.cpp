/*
 * Checks the Smart Focus part of a menu in two layers. The first test feeds settings and pending
 * events straight to SmartFocusMenuBlock::from() and compares the words it chooses. The second
 * lets a real coordinator derive events from two due reminders, builds QMenus from it and triggers
 * their actions, so that opening and dismissing are seen in the coordinator's own list.
 */
#include "shell/smart_focus_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "model_fakes.h"
#include "smartfocus/smart_focus_coordinator.h"

using namespace perchlight;

namespace {

SmartFocusEvent pending(std::string title) {
    return SmartFocusEvent("reminder:" + title, {CornerApp::reminders, title}, SmartFocusKind::reminderDue, title, 0, 0,
                           600);
}

// A separator has no text of its own to compare, so it becomes a dash. The comparisons then cover
// where separators stand as well as the entries.
std::vector<QString> texts(const QMenu& menu) {
    std::vector<QString> out;
    for (const QAction* action : menu.actions()) out.push_back(action->isSeparator() ? "—" : action->text());
    return out;
}

}  // namespace

TEST(SmartFocusMenuBlockTest, EntriesFollowTheSettingsAndTheActivityList) {
    SmartFocusSettings off;
    SmartFocusSettings on;
    on.enabled = true;
    // Copied after enabled is set, so this case differs from the plain one only in the held app.
    SmartFocusSettings held = on;
    held.heldApp = CornerApp::calendar;
    struct Case {
        const char* name;
        SmartFocusSettings settings;
        // "b" comes before "a" in the last case on purpose: a block that sorted its activities
        // would fail.
        std::vector<SmartFocusEvent> indicators;
        bool shown;
        std::string holdTitle;
        std::vector<std::string> activities;
    };
    const Case cases[] = {
        {"off: nothing, not even with activity", off, {pending("a")}, false, "", {}},
        {"on, nothing pending", on, {}, true, "Stay on this app", {}},
        {"a held card", held, {}, true, "Resume Smart Focus", {}},
        {"pending activity in the list's order",
         on,
         {pending("b"), pending("a")},
         true,
         "Stay on this app",
         {"b", "a"}},
    };
    for (const Case& c : cases) {
        const SmartFocusMenuBlock block = SmartFocusMenuBlock::from(c.settings, c.indicators);
        EXPECT_EQ(block.shown, c.shown) << c.name;
        EXPECT_EQ(block.holdTitle, c.holdTitle) << c.name;
        EXPECT_EQ(block.activities, c.activities) << c.name;
    }
}

TEST(SmartFocusMenuBlockTest, TheMenuOpensAndDismissesActivity) {
    perchlight::testing::ensureApplication();
    SmartFocusSettings settings;
    settings.enabled = true;
    std::vector<CornerApp> opened;
    const Date wall = Date::fromUnix(1'800'000'000);
    SmartFocusHost host;
    // Reading and writing go through the same local, so a setting the coordinator stores is what
    // it reads next, and what the test hands to the menu.
    host.settings = [&] { return settings; };
    host.storeSettings = [&](const SmartFocusSettings& s) { settings = s; };
    host.enabledApps = [] { return std::set<CornerApp>{CornerApp::reminders, CornerApp::media}; };
    host.userBusy = [] { return true; };  // keeps the events pending
    host.openApp = [&](CornerApp app) { opened.push_back(app); };
    host.scheduledSources = [&] {
        SmartFocusScheduledSources sources;
        sources.remindersAuthorized = true;
        // Both reminders are already due by the fixed wall time, 5 and 60 seconds ago, so both
        // become pending events.
        sources.reminders = {{"r1", "Tom & Jerry", false, wall.adding(-5), false},
                             {"r2", "Taxes", false, wall.adding(-60), false}};
        return sources;
    };
    InMemoryKeyValueStore store;
    SmartFocusCoordinator coordinator(
        host, &store, [] { return 100.0; }, [&] { return wall; });
    coordinator.settingsChanged();
    // settingsChanged() above makes the coordinator gather its sources. Without two pending events
    // the menu checks below would mean nothing.
    ASSERT_EQ(coordinator.indicators().size(), 2u);

    QMenu menu;
    addSmartFocusItems(menu, coordinator, settings);
    EXPECT_EQ(texts(menu), (std::vector<QString>{"Stay on this app", "Activity", "—"}));
    // Entry 1 is "Activity", after the hold entry; its events sit in a submenu.
    QMenu* activity = menu.actions()[1]->menu();
    ASSERT_NE(activity, nullptr);
    // Titles are plain text: an ampersand is no mnemonic.
    EXPECT_EQ(texts(*activity), (std::vector<QString>{"Due · Tom && Jerry", "Due · Taxes", "—", "Dismiss activity"}));

    // Entry 1 of the submenu is "Taxes". Triggering it must open the reminders app and drop only
    // that event.
    activity->actions()[1]->trigger();
    EXPECT_EQ(opened, std::vector<CornerApp>{CornerApp::reminders});
    ASSERT_EQ(coordinator.indicators().size(), 1u) << "the opened event is acknowledged";

    // The first menu still lists the event just opened, so a new one is built from the
    // coordinator's present state.
    QMenu again;
    addSmartFocusItems(again, coordinator, settings);
    // "Dismiss activity" is the last entry, after the separator, however many events come before
    // it.
    again.actions()[1]->menu()->actions().back()->trigger();
    EXPECT_TRUE(coordinator.indicators().empty());

    settings.enabled = false;
    QMenu none;
    // With Smart Focus off the call adds nothing at all, not even a separator.
    addSmartFocusItems(none, coordinator, settings);
    EXPECT_TRUE(none.actions().isEmpty());
}
