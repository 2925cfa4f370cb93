/*
 * Tests the settings window as a whole: which page each id leads to, how the sidebar, scroll pane,
 * colours and footer react, and how a registered page takes the place of a built-in one. The
 * model's page is the shared state: a sidebar click or a setPage call changes it, and the view
 * swaps its current page in response. The environment supplies everything from outside, such as
 * the version, the support address and the desktop's colour scheme, so each test can fix or
 * replace it before building a view.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "settings/settings_kit.h"
#include "settings_model_fixture.h"
#include "settingswindow/app_enable_settings_view.h"
#include "settingswindow/appearance_settings_page.h"
#include "settingswindow/general_settings_page.h"
#include "settingswindow/media_settings_page.h"
#include "settingswindow/settings_view.h"
#include "systemstats/system_stats_settings_view.h"

using namespace perchlight;
using perchlight::testing::FakeColorScheme;
using perchlight::testing::ModelFixture;

namespace {

// Gives fixed answers for all that would otherwise depend on the computer: opening a link does
// nothing and reports success, and only Spotify counts as installed. The scheme is passed on as a
// plain pointer, so the caller's object must outlive every view built with it.
SettingsEnvironment testEnvironment(FakeColorScheme* scheme = nullptr) {
    SettingsEnvironment environment;
    environment.shortVersion = "1.4";
    environment.buildVersion = "27";
    environment.supportEmail = "help@example.org";
    environment.openUrl = [](const QUrl&) { return true; };
    environment.isPlayerInstalled = [](ScriptablePlayer player) { return player == ScriptablePlayer::spotify; };
    environment.reduceTransparency = [] { return false; };
    environment.colorScheme = scheme;
    return environment;
}

// The title of a page: the first label of its stack.
QString pageTitle(QWidget* page) {
    // Looks below the page, not at the page itself. When there is no such stack the result is an
    // empty title, so a wrong route shows up as a failed comparison and not as a crash.
    auto* stack = page->findChild<SettingsPage*>();
    if (!stack) return {};
    auto* label = qobject_cast<QLabel*>(stack->stack()->itemAt(0)->widget());
    return label ? label->text() : QString();
}

class SettingsWindowTest : public ::testing::Test, public ModelFixture {};

}  // namespace

TEST_F(SettingsWindowTest, RoutesEveryPage) {
    SettingsView view(*model, testEnvironment());
    struct Case {
        SettingsPageID page;
        QString title;
        bool hasEnableCard;
    };
    // The first three pages belong to the window as a whole and have no enable card; the other
    // four each belong to one app that can be switched on or off.
    const Case cases[] = {
        {SettingsPageID::general, "General", false},
        {SettingsPageID::appearance, "Appearance", false},
        {SettingsPageID::apps, "Apps", false},
        {SettingsPageID::players, "Media", true},
        {SettingsPageID::pomodoro, "Pomodoro", true},
        {SettingsPageID::timer, "Timer", true},
        {SettingsPageID::systemStats, "System Stats", true},
    };
    for (const auto& c : cases) {
        model->setPage(c.page);
        EXPECT_EQ(pageTitle(view.currentPage()), c.title) << c.title.toStdString();
        auto* enable = view.currentPage()->findChild<AppEnableSettingsView*>();
        EXPECT_EQ(enable != nullptr, c.hasEnableCard) << c.title.toStdString();
    }
    // A matching title alone does not prove which class was built, so the types are checked as
    // well.
    model->setPage(SettingsPageID::general);
    EXPECT_TRUE(qobject_cast<GeneralSettingsPage*>(view.currentPage()));
    model->setPage(SettingsPageID::appearance);
    EXPECT_TRUE(qobject_cast<AppearanceSettingsPage*>(view.currentPage()));
    model->setPage(SettingsPageID::players);
    EXPECT_TRUE(qobject_cast<MediaSettingsPage*>(view.currentPage()));
    model->setPage(SettingsPageID::systemStats);
    EXPECT_TRUE(qobject_cast<SystemStatsSettingsView*>(view.currentPage()));
    // The enable card sits right under the feature page's title.
    auto* stack = view.currentPage()->findChild<SettingsPage*>();
    EXPECT_TRUE(qobject_cast<AppEnableSettingsView*>(stack->stack()->itemAt(1)->widget()));

    // A registered page replaces the placeholder, at once when it is shown.
    model->setPage(SettingsPageID::calendar);
    // Kept only to compare addresses. Once a factory is registered the old page may be gone, so it
    // must not be dereferenced.
    QWidget* placeholder = view.currentPage();
    view.setPageFactory(SettingsPageID::calendar, [](AppModel&) {
        auto* page = new QLabel("calendar page");
        page->setObjectName("registered");
        return page;
    });
    // No setPage call comes in between: registering a factory for the page on screen has to
    // rebuild it straight away.
    EXPECT_NE(view.currentPage(), placeholder);
    EXPECT_EQ(view.currentPage()->objectName(), "registered");
}

TEST_F(SettingsWindowTest, SidebarChoosesThePageAndMarksIt) {
    SettingsView view(*model, testEnvironment());
    for (const SettingsPageID page : allSettingsPages) ASSERT_TRUE(view.sidebarRow(page));
    // The object name keeps the space of the title, so a lookup by name has to include it.
    EXPECT_EQ(view.sidebarRow(SettingsPageID::aiUsage)->objectName(), "settings-ai usage");

    // One counter covers both clicks on the Timer row, so the expected total of 1 means the second
    // click sent no signal.
    int pageChanges = 0;
    QObject::connect(model.get(), &AppModel::pageChanged, [&] { ++pageChanges; });
    view.sidebarRow(SettingsPageID::timer)->click();
    EXPECT_EQ(model->page(), SettingsPageID::timer);
    EXPECT_EQ(view.sidebarRow(SettingsPageID::timer)->accessibleDescription(), "selected");
    EXPECT_TRUE(view.sidebarRow(SettingsPageID::general)->accessibleDescription().isEmpty());
    QWidget* shown = view.currentPage();
    view.sidebarRow(SettingsPageID::timer)->click();  // the selected row again: nothing happens
    EXPECT_EQ(pageChanges, 1);
    EXPECT_EQ(view.currentPage(), shown);
    // A disabled card's page is listed and routable all the same.
    EXPECT_FALSE(model->effectiveApps().isEnabled(CornerApp::timer));
    EXPECT_EQ(pageTitle(view.currentPage()), "Timer");
}

TEST_F(SettingsWindowTest, NewPageStartsAtItsTop) {
    SettingsView view(*model, testEnvironment());
    view.show();
    // Two pages far taller than the window.
    for (const SettingsPageID page : {SettingsPageID::calendar, SettingsPageID::timer}) {
        view.setPageFactory(page, [](AppModel&) {
            auto* tall = new QWidget;
            tall->setMinimumHeight(3000);
            return tall;
        });
    }
    QScrollBar* bar = view.detailPane()->verticalScrollBar();
    // The pane settles over a few turns of the event loop.
    auto settle = [] {
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    };
    model->setPage(SettingsPageID::calendar);
    settle();
    // Makes sure there is something to scroll. A 3000 px page leaves more than 2000 only if the
    // pane took its full height, and without that range a value of 0 later on would prove nothing.
    ASSERT_GT(bar->maximum(), 2000);
    bar->setValue(bar->maximum());

    model->setPage(SettingsPageID::timer);
    settle();
    // The range is still long, so the 0 below comes from a real return to the top and not from the
    // bar being cut down to a short page.
    EXPECT_GT(bar->maximum(), 2000);
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum());
    model->setPage(SettingsPageID::calendar);  // coming back starts at the top too
    settle();
    EXPECT_EQ(bar->value(), 0);

    // A short page after a long one leaves nothing to scroll.
    view.setPageFactory(SettingsPageID::reminders, [](AppModel&) { return new QWidget; });
    model->setPage(SettingsPageID::reminders);
    settle();
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(SettingsWindowTest, FollowsTheAppearanceChoiceAndTheDesktopLive) {
    FakeColorScheme desktop;
    SettingsView view(*model, testEnvironment(&desktop));
    EXPECT_FALSE(view.isDark());
    desktop.set(true);  // Automatic follows the desktop
    EXPECT_TRUE(view.isDark());
    // kitColor is not told which view is asking, so the kit's current colours have to switch
    // together with the window.
    EXPECT_EQ(kitColor(SettingsColor::cardFill).name(), "#313244");
    model->preferences().setAppearance(AppearanceMode::light);  // the choice overrides it
    EXPECT_FALSE(view.isDark());
    EXPECT_EQ(view.palette().color(QPalette::Window).name(), "#eff1f5");
    // The desktop goes light before dark is chosen, so the dark window can only come from the
    // preference. Going back to system at the end then gives light again, from the desktop's
    // latest state.
    desktop.set(false);
    model->preferences().setAppearance(AppearanceMode::dark);
    EXPECT_TRUE(view.isDark());
    EXPECT_EQ(view.palette().color(QPalette::Window).name(), "#1e1e2e");
    model->preferences().setAppearance(AppearanceMode::system);
    EXPECT_FALSE(view.isDark());
}

TEST_F(SettingsWindowTest, FooterShowsTheVersionAndContactsSupport) {
    SettingsEnvironment environment = testEnvironment();
    QUrl opened;
    // Replaces the opener before the view is built and keeps the address, so the click can be
    // checked without starting a mail program.
    environment.openUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    SettingsView view(*model, environment);
    EXPECT_EQ(view.footerVersion(), "Version 1.4");
    auto* contact = view.findChild<QLabel*>("contact-us");
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->toolTip(), "Email help@example.org");
    view.show();
    QTest::mouseClick(contact, Qt::LeftButton);
    EXPECT_EQ(opened, QUrl("mailto:help@example.org"));

    // A missing version is a case of its own: the footer shows a dash in its place instead of
    // leaving the text unfinished. It needs a second view, built with the changed environment.
    environment.shortVersion.reset();
    SettingsView unversioned(*model, environment);
    EXPECT_EQ(unversioned.footerVersion(), QString::fromUtf8("Version \u2014"));
}
