#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMenu>
#include <QWidget>

#include "cards/corner_menu.h"
#include "input/shortcut_keys.h"
#include "fake_desktop_panels.h"
#include "fake_reminders_store.h"
#include "model_fakes.h"
#include "reminders/new_reminder_model.h"
#include "reminders/new_reminder_window.h"
#include "reminders/reminders_controller.h"
#include "shell/reminders_feature.h"
#include "platform/sleep_watcher.h"
#include "shell/app_delegate.h"
#include "shell/corner_screen_placement.h"
#include "shell/status_menu.h"
#include "platform/dbus_menu_adaptor.h"
#include "platform/single_instance.h"
#include "platform/status_notifier_menu_item.h"
#include "event_loop.h"
#include "private_session_bus.h"
#include "stand_in_status_notifier_watcher.h"

namespace perchlight::testing {
namespace {

using App = CornerApp;
using Action = StatusMenuEntry::Action;

// Stands in for the corner window and writes its calls to the log the fake services use, so one
// list shows the order between services and corner. It keeps a reference, so the log must outlive
// it.
class RecordingCorner final : public CornerWindow {
public:
    explicit RecordingCorner(CallLog& log) : log_(log) {}
    void updatePlacement() override { log_.add("corner.updatePlacement"); }
    void systemWillSleep() override { log_.add("corner.systemWillSleep"); }
    void tearDown() override { log_.add("corner.tearDown"); }

private:
    CallLog& log_;
};

// Holds what the delegate's environment points to. Members are destroyed in reverse order, so the
// delegate, declared last, goes first, while the log, store, factory and sleep notifier it was
// given still exist. The log also has to come before the factory, which is built from it.
struct DelegateFixture {
    CallLog log;
    InMemoryKeyValueStore store;
    FakeServiceFactory factory{log};
    SleepNotifier sleep;
    // Read once in launch(), like startedAtLogin and trayBus, so a test sets these before it
    // launches. trayAvailable and screenArea are read through lambdas at the time of asking, so a
    // later change counts too.
    DesktopPanels* panels = nullptr;
    bool trayAvailable = true;
    bool startedAtLogin = false;
    std::optional<QDBusConnection> trayBus;  // for the app's own tray item
    // Counts the quit requests; the quit callback only adds one here, so the test process goes on.
    int quits = 0;
    QRect screenArea{0, 0, 1440, 900};  // the screen's available area
    std::unique_ptr<AppDelegate> delegate;

    // Builds the environment from the fixture's fields, launches the delegate and lets the queued
    // work run. The log is cleared at the end, so a test sees only the calls it causes itself and
    // can compare the log exactly.
    AppDelegate& launch() {
        // The application object must exist before a widget does, and the delegate makes menus and
        // windows.
        ensureApplication();
        AppDelegateEnvironment environment;
        environment.store = &store;
        environment.services = &factory;
        environment.modelEnvironment = [] {
            AppModelEnvironment model;
            model.scheduler = std::make_unique<ClockScheduler>();
            return model;
        };
        environment.makeCornerWindow = [this](AppModel&) { return std::make_unique<RecordingCorner>(log); };
        environment.sleepNotifier = &sleep;
        environment.desktopPanels = panels;
        environment.trayAvailable = [this] { return trayAvailable; };
        environment.startedAtLogin = startedAtLogin;
        environment.showsTrayIcon = false;
        environment.statusNotifierBus = trayBus;
        // The lambdas capture the fixture itself, so it must stay where it is once launched.
        environment.quit = [this] { ++quits; };
        environment.availableArea = [this](std::optional<QPoint>) { return screenArea; };
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        delegate->launch();
        deliverQueued();
        log.clear();
        return *delegate;
    }
    // Valid only after launch(): before it the delegate pointer is null.
    AppModel& model() { return *delegate->model(); }
};

// Turns a separator into a dash, so that comparing the list checks where the separators stand as
// well as the titles.
std::vector<QString> titles(const std::vector<StatusMenuEntry>& entries) {
    std::vector<QString> out;
    for (const auto& entry : entries) out.push_back(entry.action == Action::separator ? QString("—") : entry.title);
    return out;
}

// The indexes below follow the title list: 2 is Show corner, 3 the card submenu, 5 Settings, 6 the
// update check and 7 Quit.
TEST(StatusMenu, ListsItsItemsWithTheSelectionChecked) {
    ModelFixture fixture;
    fixture.storeApps({App::media, App::pomodoro, App::timer}, App::timer);
    AppModel& model = fixture.build();

    // The second argument decides whether the update check can be chosen: false leaves entry 6
    // disabled, and true enables it in the next test.
    const auto menu = statusMenuEntries(model, false);
    EXPECT_EQ(titles(menu), (std::vector<QString>{"Perchlight", "—", "Show corner", "Switch App", "—", "Settings\u2026",
                                                  "Check for Updates\u2026", "Quit Perchlight"}));
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_TRUE(menu[2].checked);
    EXPECT_FALSE(menu[6].enabled);
    EXPECT_EQ(menu[5].shortcut, "Ctrl+,");
    EXPECT_EQ(menu[7].shortcut, "Ctrl+Q");

    // The cards stand in stored order with Timer selected, so index 2 is checked and index 0 is
    // not.
    const auto& cards = menu[3].submenu;
    EXPECT_EQ(titles(cards), (std::vector<QString>{"Media", "Pomodoro", "Timer"}));
    EXPECT_EQ(cards[2].checked, true);
    EXPECT_EQ(cards[0].checked, false);
    EXPECT_EQ(cards[1].app, App::pomodoro);
}

TEST(StatusMenu, TheCheckFollowsTheNormalisedSelection) {
    ModelFixture fixture;
    // The stored selection, Media, is not among the enabled cards. The model falls back to the
    // first one, so Pomodoro at index 0 carries the check and Timer does not.
    fixture.storeApps({App::pomodoro, App::timer}, App::media);
    AppModel& model = fixture.build();
    const auto cards = statusMenuEntries(model, true)[3].submenu;
    EXPECT_TRUE(cards[0].checked);
    EXPECT_FALSE(cards[1].checked);
    EXPECT_TRUE(statusMenuEntries(model, true)[6].enabled);
}

TEST(StatusMenu, NoEnabledCardOffersTheAppsPage) {
    ModelFixture fixture;
    fixture.storeApps({}, std::nullopt);
    AppModel& model = fixture.build();
    // Turns the corner off as well, so the check on Show corner is seen to follow the preference.
    model.preferences().setShowPlayer(false);
    const auto menu = statusMenuEntries(model, false);
    EXPECT_FALSE(menu[2].checked);
    // An assert, not an expect: the lines below index into the submenu, which must hold its single
    // replacement entry.
    ASSERT_EQ(menu[3].submenu.size(), 1u);
    EXPECT_EQ(menu[3].submenu[0].title, QString("Enable apps in Settings\u2026"));
    EXPECT_EQ(menu[3].submenu[0].action, Action::openApps);
}

// Goes from a click on a real QAction to the model: the action carries the card's id as its data,
// and the click both selects the card and raises the switch badge for it.
TEST(AppDelegate, TheBuiltMenuSwitchesCardsWithTheBadge) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media, App::timer}, App::media));
    AppDelegate& delegate = fixture.launch();

    QMenu* menu = delegate.statusMenu();
    // Emitted by hand, since no popup is opened. QMenu sends this signal just before it shows, and
    // the menu brings its entries up to date on it.
    emit menu->aboutToShow();
    QMenu* switchMenu = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == "Switch App") switchMenu = action->menu();
    ASSERT_NE(switchMenu, nullptr);
    ASSERT_EQ(switchMenu->actions().size(), 2);
    QAction* timer = switchMenu->actions()[1];
    EXPECT_EQ(timer->text(), "Timer");
    EXPECT_EQ(timer->data().toString(), "timer");
    timer->trigger();
    // Lets work queued by the click run before the model is read.
    deliverQueued();
    EXPECT_EQ(fixture.model().effectiveApps().selected, App::timer);
    EXPECT_EQ(fixture.model().appSwitchBadge(), App::timer);
}

TEST(AppDelegate, MenuActions) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media, App::timer}, App::media));
    AppDelegate& delegate = fixture.launch();

    // An id that names no card leaves the selection as it was.
    delegate.selectCornerApp("nonsense");
    EXPECT_EQ(fixture.model().effectiveApps().selected, App::media);
    // With two cards, one step from Media lands on Timer.
    delegate.cycleApp();
    EXPECT_EQ(fixture.model().effectiveApps().selected, App::timer);
    // The corner starts shown, so one toggle hides it, and the new value must reach the store as
    // well as the preferences.
    delegate.togglePlayer();
    EXPECT_FALSE(fixture.model().preferences().showPlayer());
    EXPECT_EQ(fixture.store.boolValue("showPlayer"), false);
    delegate.checkForUpdates();  // unconfigured: nothing happens

    // Opening the Apps page both picks the page and shows the window, creating it if there is none
    // yet.
    delegate.openApps();
    EXPECT_EQ(fixture.model().page(), SettingsPageID::apps);
    ASSERT_NE(delegate.settingsWindow(), nullptr);
    EXPECT_TRUE(fixture.model().isSettingsVisible());
}

// The first fixture has an empty store, which counts as a first launch: Settings opens and
// hasLaunched is written. The second starts with that flag set, so no settings window is even
// created.
TEST(AppDelegate, FirstLaunchOpensSettingsOnce) {
    DelegateFixture first;
    first.launch();
    EXPECT_EQ(first.store.boolValue("hasLaunched"), true);
    ASSERT_NE(first.delegate->settingsWindow(), nullptr);
    EXPECT_EQ(first.delegate->settingsWindow()->windowTitle(), "Perchlight");
    EXPECT_EQ(first.delegate->settingsWindow()->size(), QSize(800, 690));

    DelegateFixture second;
    second.store.setValue("hasLaunched", true);
    second.launch();
    EXPECT_EQ(second.delegate->settingsWindow(), nullptr);
}

// After the first launch the settings window opens only where the user
// started the app and would otherwise see nothing: no corner (hidden, or no
// card to show) and no tray icon to reach it from. A start at login opens
// nothing.
TEST(AppDelegate, AStartThatWouldShowNothingOpensSettings) {
    // Settings should open where tray and atLogin are both false and showCorner and anyCard are
    // not both true. Of the rows below, only the second and third meet that.
    struct Case {
        const char* name;
        bool showCorner;
        bool anyCard;
        bool tray;
        bool atLogin;
        bool opensSettings;
    };
    const Case cases[] = {
        {"corner shown, no tray", true, true, false, false, false},
        {"corner hidden, no tray", false, true, false, false, true},
        {"no card, no tray", true, false, false, false, true},
        {"corner hidden, tray", false, true, true, false, false},
        {"no card, tray", true, false, true, false, false},
        {"corner hidden, no tray, at login", false, true, false, true, false},
        {"corner shown, no tray, at login", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        DelegateFixture fixture;
        fixture.store.setValue("hasLaunched", true);
        fixture.store.setValue("showPlayer", c.showCorner);
        // Writes a record for the empty case too, so that the case does not depend on what a
        // missing record would give.
        fixture.store.setRecord("cornerApps",
                                c.anyCard ? CornerApps({App::timer}, App::timer) : CornerApps({}, std::nullopt));
        fixture.trayAvailable = c.tray;
        fixture.startedAtLogin = c.atLogin;
        fixture.launch();
        // The window is created only when it is shown, so a null pointer means that Settings did
        // not open.
        EXPECT_EQ(fixture.delegate->settingsWindow() != nullptr, c.opensSettings) << c.name;
    }
    // The first launch opens them even at login.
    DelegateFixture first;
    // The store is left empty here, so the first-launch rule applies and wins over the start at
    // login.
    first.startedAtLogin = true;
    first.launch();
    EXPECT_NE(first.delegate->settingsWindow(), nullptr);
}

// A tray host may read the menu before it opens and click an item by its id
// afterwards: every entry keeps its action (and so its id) from one opening
// to the next, whatever changed in its state.
TEST(AppDelegate, TheTrayMenuKeepsItsItemsAcrossOpenings) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media, App::timer}, App::media));
    AppDelegate& delegate = fixture.launch();
    QMenu* menu = delegate.statusMenu();
    // Lists the top-level actions followed by those of the submenus. The list holds pointers, so
    // two equal lists mean the very same action objects in the same order, not just the same
    // titles.
    const auto items = [menu] {
        QList<QAction*> all = menu->actions();
        for (QAction* action : menu->actions())
            if (action->menu()) all += action->menu()->actions();
        return all;
    };
    const auto texts = [](const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* action : actions) out << (action->isSeparator() ? QString("—") : action->text());
        return out;
    };

    emit menu->aboutToShow();
    // Ten actions: the eight of the menu itself and the two cards.
    const QList<QAction*> first = items();
    // Changes the checks but not the set of entries, so the next opening has nothing to add or
    // remove.
    fixture.model().selectApp(App::timer, false);
    fixture.model().preferences().setShowPlayer(false);
    emit menu->aboutToShow();
    EXPECT_EQ(items(), first);
    // The texts stay as well: a hidden corner is shown by the missing check on Show corner, not by
    // another title.
    EXPECT_EQ(texts(items()), texts(first));
    QAction* showCorner = menu->actions()[2];
    EXPECT_EQ(showCorner->text(), "Show corner");
    EXPECT_FALSE(showCorner->isChecked());
    QMenu* switchMenu = menu->actions()[3]->menu();
    ASSERT_NE(switchMenu, nullptr);
    EXPECT_FALSE(switchMenu->actions()[0]->isChecked());
    EXPECT_TRUE(switchMenu->actions()[1]->isChecked());

    // A card enabled in between: it comes in its place, the others stay.
    QAction* media = switchMenu->actions()[0];
    // Keeps the two old card actions, to compare by address after Pomodoro has been put in between
    // them.
    QAction* timer = switchMenu->actions()[1];
    fixture.model().preferences().setApps(CornerApps({App::media, App::pomodoro, App::timer}, App::timer));
    emit menu->aboutToShow();
    ASSERT_EQ(switchMenu->actions().size(), 3);
    EXPECT_EQ(switchMenu->actions()[0], media);
    EXPECT_EQ(switchMenu->actions()[1]->text(), "Pomodoro");
    EXPECT_EQ(switchMenu->actions()[2], timer);
    EXPECT_EQ(menu->actions()[2], showCorner);
    // No card left: the only entry is the way to the Apps page.
    fixture.model().preferences().setApps(CornerApps({}, std::nullopt));
    emit menu->aboutToShow();
    EXPECT_EQ(texts(switchMenu->actions()), QStringList{"Enable apps in Settings\u2026"});
    EXPECT_EQ(texts(menu->actions()), (QStringList{"Perchlight", "—", "Show corner", "Switch App", "—",
                                                   "Settings\u2026", "Check for Updates\u2026", "Quit Perchlight"}));
    // Uses the pointer taken several openings ago: the kept action must still do its work. The
    // corner was hidden above, so the click shows it again.
    showCorner->trigger();
    deliverQueued();
    EXPECT_TRUE(fixture.model().preferences().showPlayer());
}

// Content rectangles of the settings window, with the title bar assumed
// until the window manager frames the window (none does here).
TEST(AppDelegate, TheSettingsWindowFitsSmallAndScaledScreens) {
    struct Case {
        const char* name;
        QRect area;
        QRect expected;
    };
    // The width is centred: (1440 - 800) / 2 = 320 and (1024 - 800) / 2 = 112. A frame of 30 above
    // and 1 on the other sides must fit as well: 600 - 30 - 1 leaves a height of 569, and on the
    // smallest screen 720 - 2 gives 718 and 450 - 31 gives 419.
    const Case cases[] = {
        {"1440 x 900", {0, 0, 1440, 900}, {320, 105, 800, 690}},
        {"1024 x 600: as high as fits, the title bar on screen", {0, 0, 1024, 600}, {112, 30, 800, 569}},
        {"1440 x 900 at scale 2: 720 x 450 logical", {0, 0, 720, 450}, {1, 30, 718, 419}},
    };
    for (const Case& c : cases) {
        DelegateFixture fixture;
        fixture.store.setValue("hasLaunched", true);
        fixture.screenArea = c.area;
        AppDelegate& delegate = fixture.launch();
        delegate.showSettings();
        QWidget* window = delegate.settingsWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->geometry(), c.expected) << c.name;
        // Equal minimum and maximum sizes are what make a widget fixed in size.
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << c.name << ": not resizable";
    }
}

TEST(AppDelegate, ARememberedSettingsFrameComesBackOnScreen) {
    // Carries the saved frame from one fixture to the next, since each fixture has a store of its
    // own and the first ends with its scope.
    InMemoryKeyValueStore store;
    {
        DelegateFixture first;
        first.store.setValue("hasLaunched", true);
        first.screenArea = {0, 0, 1440, 900};
        AppDelegate& delegate = first.launch();
        delegate.showSettings();
        // The 800 x 690 window now reaches to x = 1400 and y = 1090, well outside the 1024 x 600
        // screen it is restored on.
        delegate.settingsWindow()->move(600, 400);  // partly past the bottom right of a smaller screen
        delegate.settingsWindow()->close();
        // The frame must be in the store once the window has closed; the dereference relies on it.
        store.setValue(AppDelegate::settingsFrameKey, *first.store.stringValue(AppDelegate::settingsFrameKey));
    }
    DelegateFixture second;
    second.store.setValue("hasLaunched", true);
    // Hands over the saved string as it is, so the second launch reads exactly what the first one
    // wrote.
    second.store.setValue(AppDelegate::settingsFrameKey, *store.stringValue(AppDelegate::settingsFrameKey));
    second.screenArea = {0, 0, 1024, 600};
    AppDelegate& delegate = second.launch();
    delegate.showSettings();
    const QRect shown = delegate.settingsWindow()->geometry();
    // The saved size does not fit, so the height is cut to 600 - 30 - 1 = 569, while the width of
    // 800 fits and stays.
    EXPECT_EQ(shown.size(), QSize(800, 569));
    // The frame is counted in: 1 at the sides and the bottom, 30 at the top. QRect's right() and
    // bottom() are the last pixel inside, hence 1023 and 599. With a height of 569, top must be at
    // least 30 and at most 30, so the window fills the screen's height exactly.
    EXPECT_GE(shown.left() - 1, 0);
    EXPECT_GE(shown.top() - 30, 0);
    EXPECT_LE(shown.right() + 1, 1023);
    EXPECT_LE(shown.bottom() + 1, 599);
}

TEST(AppDelegate, SettingsWindowVisibilityFollowsTheWindow) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    AppDelegate& delegate = fixture.launch();
    delegate.showSettings();
    QWidget* window = delegate.settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fixture.model().isSettingsVisible());

    window->close();  // closing only hides it; the app keeps running
    EXPECT_FALSE(fixture.model().isSettingsVisible());
    EXPECT_EQ(fixture.quits, 0);
    // Closing is also when the frame has to be stored, for the next start.
    EXPECT_TRUE(fixture.store.stringValue(AppDelegate::settingsFrameKey).has_value());

    delegate.reopen();
    EXPECT_EQ(delegate.settingsWindow(), window);  // created once and reused
    EXPECT_TRUE(fixture.model().isSettingsVisible());
}

// The action follows the preference at once: nothing queued is delivered between a change and the
// check after it.
TEST(AppDelegate, TheSwitchShortcutFollowsTheStoredOne) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    AppDelegate& delegate = fixture.launch();
    Preferences& preferences = fixture.model().preferences();

    EXPECT_EQ(delegate.switchAppAction()->shortcut(), keySequenceFor(AppSwitchShortcut::standard()));

    const AppSwitchShortcut commandShiftK(
        "k", AppSwitchShortcut::Modifiers::command() | AppSwitchShortcut::Modifiers::shift());
    preferences.setAppSwitchShortcut(commandShiftK);
    EXPECT_EQ(delegate.switchAppAction()->shortcut(), keySequenceFor(commandShiftK));
    // Rules out that both sides of the comparison above are equal only because both are empty.
    EXPECT_FALSE(delegate.switchAppAction()->shortcut().isEmpty());

    preferences.setAppSwitchShortcut(std::nullopt);
    EXPECT_TRUE(delegate.switchAppAction()->shortcut().isEmpty());

    // A key without modifiers fails validation: no key at all.
    preferences.setAppSwitchShortcut(AppSwitchShortcut::stored("k", AppSwitchShortcut::Modifiers::none()));
    EXPECT_TRUE(delegate.switchAppAction()->shortcut().isEmpty());
}

// The log is shared, so the order across services and corner can be checked. For sleep and wake
// only the first and last calls are fixed; what other services log in between is left open.
TEST(AppDelegate, WakeSleepScreensAndQuitReachTheModelAndTheCorner) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media}, App::media));
    AppDelegate& delegate = fixture.launch();

    // Smart focus is suspended before anything else, and the corner hears of the sleep last.
    emit fixture.sleep.willSleep();
    EXPECT_EQ(fixture.log.calls.front(), "smartFocus.suspend");
    EXPECT_EQ(fixture.log.calls.back(), "corner.systemWillSleep");
    fixture.log.clear();

    // On waking, the media attempts are reset first and the corner is placed at the end.
    emit fixture.sleep.didWake();
    EXPECT_EQ(fixture.log.calls.front(), "media.resetAttempts");
    EXPECT_EQ(fixture.log.calls.back(), "corner.updatePlacement");
    fixture.log.clear();

    // A change of screens places the corner once and touches no logged service.
    delegate.screenParametersChanged();
    EXPECT_EQ(fixture.log.calls, std::vector<std::string>{"corner.updatePlacement"});
    fixture.log.clear();

    delegate.applicationWillTerminate();
    const auto& calls = fixture.log.calls;
    // At least three calls, so that the first, the last but one and the last are separate entries
    // and the indexing below stays in range.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "smartFocus.suspend");
    // The corner comes down before media stops, and that stop is the very last call.
    EXPECT_EQ(calls[calls.size() - 2], "corner.tearDown");
    EXPECT_EQ(calls.back(), "media.stop");
    // Quitting twice runs the sequence once.
    fixture.log.clear();
    delegate.applicationWillTerminate();
    EXPECT_TRUE(fixture.log.calls.empty());
}

TEST(AppDelegate, APanelThatComesAfterTheCornerLiftsItAndOneThatGoesLowersIt) {
    // Declared before the fixture, so it is destroyed after the delegate that holds a pointer to
    // it.
    FakeDesktopPanels panels;
    DelegateFixture fixture;
    fixture.panels = &panels;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media}, App::media));
    fixture.launch();
    // Works out the corner's rectangle anew at each call from the model's current screens, so it
    // shows what the last panel change did to them.
    const auto corner = [&] {
        return cornerPanelGeometry(fixture.model().screens(), true, 0, CornerShapeStyle::straight, PlayerCorner::right,
                                   0);
    };

    // As at login: the panel sets its strut after the app has placed the corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Lies along the bottom edge. On a screen 900 high at y = 0, bottom() is 899, so the panel
    // starts at 856 and its 44 rows end at 899; the corner's last row must then be 855.
    const QRect panel(screen.x(), screen.bottom() - 43, screen.width(), 44);
    panels.set({panel});
    deliverQueued();
    // Exactly one placement for one panel change.
    EXPECT_EQ(fixture.log.calls, std::vector<std::string>{"corner.updatePlacement"});
    ASSERT_FALSE(fixture.model().screens().empty());
    EXPECT_EQ(fixture.model().screens().front().bottomPanels, std::vector<QRect>{panel});
    ASSERT_TRUE(corner());
    EXPECT_EQ(corner()->bottom(), panel.top() - 1);

    fixture.log.clear();
    // With the panel gone, the corner goes back down to the last row of the screen.
    panels.set({});
    deliverQueued();
    EXPECT_EQ(fixture.log.calls, std::vector<std::string>{"corner.updatePlacement"});
    EXPECT_EQ(corner()->bottom(), screen.bottom());

    // The panel starts hiding itself: it keeps no strut, and the corner
    // keeps clear of where it shows.
    fixture.log.clear();
    panels.set({}, {{panel, std::nullopt}});
    deliverQueued();
    EXPECT_EQ(fixture.log.calls, std::vector<std::string>{"corner.updatePlacement"});
    EXPECT_EQ(corner()->bottom(), panel.top() - 1);
}

TEST(AppDelegate, TheTrayMenuTakesTheCornerMenusScheme) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media, App::timer}, App::media));
    AppDelegate& delegate = fixture.launch();
    QMenu* menu = delegate.statusMenu();
    // Returns to dark at the end, so the palette has to be set again at each opening and not only
    // the first time.
    for (const bool dark : {true, false, true}) {
        fixture.model().preferences().setAppearance(dark ? AppearanceMode::dark : AppearanceMode::light);
        emit menu->aboutToShow();
        const QPalette expected = cornerMenuPalette(QPalette(), dark);
        EXPECT_EQ(menu->palette().color(QPalette::Window), expected.color(QPalette::Window)) << dark;
        EXPECT_EQ(menu->palette().color(QPalette::WindowText), expected.color(QPalette::WindowText)) << dark;
        const QList<QMenu*> submenus = menu->findChildren<QMenu*>();
        // Without a submenu the loop below would check nothing and still pass.
        ASSERT_FALSE(submenus.isEmpty());
        for (QMenu* submenu : submenus) {
            EXPECT_EQ(submenu->palette().color(QPalette::Window), expected.color(QPalette::Window)) << dark;
        }
    }
}

TEST(AppDelegate, QuitFromTheMenu) {
    DelegateFixture fixture;
    fixture.store.setValue("hasLaunched", true);
    AppDelegate& delegate = fixture.launch();
    emit delegate.statusMenu()->aboutToShow();
    // Quit is the last entry. Its click ends in the environment's quit callback, which counts it.
    QAction* quit = delegate.statusMenu()->actions().back();
    EXPECT_EQ(quit->text(), "Quit Perchlight");
    quit->trigger();
    deliverQueued();
    EXPECT_EQ(fixture.quits, 1);
}

}  // namespace
}  // namespace perchlight::testing

namespace perchlight::testing {
namespace {

TEST(AppDelegate, TheNewReminderWindowIsReusedWhileVisibleAndBuiltAnewOnceClosed) {
    DelegateFixture fixture;
    // Shared between the test and the controller, so the test can answer the fetches that the
    // controller starts.
    auto store = std::make_shared<FakeRemindersStore>();
    fixture.factory.makeRealReminders = [store](std::function<void(std::optional<std::string>)>) {
        return std::make_unique<RemindersControllerFeature>(std::make_unique<RemindersController>(store, "home"));
    };
    AppDelegate& delegate = fixture.launch();
    RemindersController& reminders = *fixture.model().reminders()->controller();
    reminders.setEnabled(true);
    // Both lists have to be known before one can be selected. The loop after it answers fetches
    // until none is waiting, including those that come up while it runs.
    ReminderSnapshot snapshot;
    snapshot.lists = {ReminderList::make("home", "Home", ReminderColor::fallback(), true),
                      ReminderList::make("work", "Work", ReminderColor::fallback(), true)};
    while (!store->fetches.empty()) store->answerFetch(snapshot);

    fixture.model().newReminderInSelectedList();
    auto* first = qobject_cast<NewReminderWindow*>(delegate.newReminderWindow());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // A typed title marks the window: it would be lost if the next request rebuilt the window or
    // reset its model.
    first->model().setTitle("Keep me");

    // Changes the selected list while the window is open. The second request must bring the same
    // window forward, still on the home list.
    reminders.selectList("work", true);
    fixture.model().newReminderInSelectedList();
    EXPECT_EQ(delegate.newReminderWindow(), first);  // forward as it was
    EXPECT_EQ(first->model().list().id, "home");
    EXPECT_EQ(first->model().title(), "Keep me");

    // Once closed, the next request gets a fresh window, which takes the list selected by now and
    // starts with an empty title.
    first->close();
    fixture.model().newReminderInSelectedList();
    auto* second = qobject_cast<NewReminderWindow*>(delegate.newReminderWindow());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->model().list().id, "work");
    EXPECT_EQ(second->model().title(), "");
}

}  // namespace
}  // namespace perchlight::testing

namespace perchlight::testing {
namespace {

// The app and the desktop's tray on a bus of their own, which starts no service.
struct TrayDesktop {
    // Declared first and so destroyed last: the bus outlives both connections made to it.
    PrivateSessionBus bus;
    std::optional<QDBusConnection> app;
    std::optional<QDBusConnection> tray;

    // Returns false when there is no bus or a connection fails, and the tests then skip
    // themselves.
    bool start() {
        if (bus.address().empty()) return false;
        app = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "tray-test-app");
        tray = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "tray-test-desktop");
        return app->isConnected() && tray->isConnected();
    }
    // Drops the handles, then the names. Qt keeps connections by name, and connecting again under
    // a name in use returns the old connection, so without this the next case in a loop would get
    // one to a bus that is gone.
    ~TrayDesktop() {
        app.reset();
        tray.reset();
        QDBusConnection::disconnectFromBus("tray-test-app");
        QDBusConnection::disconnectFromBus("tray-test-desktop");
    }
    // The labels of the item's menu, as a host reads them.
    QStringList menuLabels(const QString& item) {
        QDBusPendingCall pending =
            tray->asyncCall(QDBusMessage::createMethodCall(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout")
                            << 0 << -1 << QStringList());
        if (!spinUntil([&] { return pending.isFinished(); })) return {};
        const auto layout = qdbus_cast<DBusMenuLayoutItem>(pending.reply().arguments().value(1));
        QStringList labels;
        for (const DBusMenuLayoutItem& child : layout.children)
            labels.push_back(child.properties.value("label").toString());
        return labels;
    }
};

// The tray item comes whenever the tray does, without a restart: a watcher
// (with its host) that appears after the app, a host that registers with a
// watcher after the app, and a watcher that restarts. Each time the item is
// registered with the menu a host shows.
TEST(AppDelegateTray, TheItemComesWhenTheTrayComesLate) {
    // The menu's types must be registered with Qt D-Bus before a layout can be sent or read.
    registerDBusMenuTypes();
    struct Case {
        const char* name;
        bool watcherAtStart;
    };
    for (const Case& c :
         {Case{"a watcher that appears after the app", false}, Case{"a host that registers after the app", true}}) {
        TrayDesktop desktop;
        if (!desktop.start()) GTEST_SKIP() << "dbus-daemon is not available";
        // The second argument says whether the watcher comes with a host. The watcher that is
        // there from the start has none, so its host can register later.
        StandInStatusNotifierWatcher watcher(*desktop.tray, !c.watcherAtStart);
        if (c.watcherAtStart) {
            ASSERT_TRUE(watcher.appear()) << c.name;
        }
        DelegateFixture fixture;
        fixture.trayBus = desktop.app;
        fixture.store.setValue("hasLaunched", true);
        fixture.launch();
        StatusNotifierMenuItem* item = fixture.delegate->statusNotifierItem();
        ASSERT_NE(item, nullptr) << c.name;
        // hostRegistered() has three states: no value until the tray has answered, then false or
        // true. Waiting for a value makes sure the delegate has already found no host before the
        // tray comes.
        ASSERT_TRUE(spinUntil([&] { return item->hostRegistered().has_value(); })) << c.name;

        // The condition is never met, so this simply turns the loop for the given time.
        spinUntil([] { return false; }, 3000);  // the tray comes 3 s after the app
        EXPECT_EQ(item->hostRegistered(), false) << c.name;
        if (c.watcherAtStart) {
            watcher.registerHost();
        } else {
            ASSERT_TRUE(watcher.appear()) << c.name;
        }

        EXPECT_TRUE(spinUntil([&] { return item->hostRegistered() == true && !watcher.items().isEmpty(); }, 3000))
            << c.name;
        // One entry only, under the item's own name: a late tray must not lead to a second
        // registration.
        EXPECT_EQ(watcher.items(), QStringList{item->serviceName()}) << c.name;
        EXPECT_TRUE(desktop.menuLabels(item->serviceName()).contains("Show corner")) << c.name;

        // The watcher restarts: gone, then back with its host.
        watcher.disappear();
        // The loss has to be noticed first; otherwise the wait after the return could pass on the
        // old state.
        ASSERT_TRUE(spinUntil([&] { return item->hostRegistered() == false; })) << c.name;
        ASSERT_TRUE(watcher.appear()) << c.name;
        EXPECT_TRUE(spinUntil([&] { return item->hostRegistered() == true && !watcher.items().isEmpty(); })) << c.name;
    }
}

// A start that would show nothing waits for the tray's answer: a host shows
// the item, so nothing opens; a watcher without one (and no XEmbed tray)
// leaves no way in, so Settings opens.
TEST(AppDelegateTray, AHiddenCornerStartWaitsForTheTraysAnswer) {
    struct Case {
        const char* name;
        bool host;
        bool opensSettings;
    };
    for (const Case& c : {Case{"a host", true, false}, Case{"a watcher without a host", false, true}}) {
        TrayDesktop desktop;
        if (!desktop.start()) GTEST_SKIP() << "dbus-daemon is not available";
        StandInStatusNotifierWatcher watcher(*desktop.tray, c.host);
        ASSERT_TRUE(watcher.appear());
        DelegateFixture fixture;
        fixture.trayBus = desktop.app;
        fixture.trayAvailable = false;
        fixture.store.setValue("hasLaunched", true);
        fixture.store.setValue("showPlayer", false);
        fixture.launch();
        // Before the answer no window is open in either case, so checking earlier would tell
        // nothing. What the answer queues is delivered next.
        ASSERT_TRUE(spinUntil([&] { return fixture.delegate->statusNotifierItem()->hostRegistered().has_value(); }));
        deliverQueued();
        EXPECT_EQ(fixture.delegate->settingsWindow() != nullptr, c.opensSettings) << c.name;
    }
}

// A tray whose watcher holds its answers (KDE's, busy while the session
// starts) freezes nothing: while it holds them the main loop turns, a second
// start is answered and opens Settings, and the tray is not taken for
// missing; once it answers, the item is registered once and shows.
TEST(AppDelegateTray, ASlowTrayBlocksNothing) {
    TrayDesktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "dbus-daemon is not available";
    StandInStatusNotifierWatcher watcher(*desktop.tray, true);
    // Set before the watcher appears, so that not even its first answer gets out.
    watcher.holdAnswers();
    ASSERT_TRUE(watcher.appear());
    DelegateFixture fixture;
    fixture.trayBus = desktop.app;
    fixture.store.setValue("hasLaunched", true);
    fixture.launch();
    SingleInstance running;
    // The fixture's app takes the running place on the bus, so the later claim finds it and asks
    // it to reopen.
    ASSERT_EQ(running.claim(*desktop.app), SingleInstance::Claim::runs);
    QObject::connect(&running, &SingleInstance::reopenRequested, fixture.delegate.get(), &AppDelegate::reopen);
    StatusNotifierMenuItem* item = fixture.delegate->statusNotifierItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(spinUntil([&] { return watcher.heldCount() >= 2; }));  // the item, the host question

    // Set by a queued call, which runs only if the main loop really turns while the tray keeps
    // silent.
    bool posted = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&posted] { posted = true; }, Qt::QueuedConnection);
    // The second start blocks as it asks; it runs beside the app's loop.
    std::atomic<bool> asked = false;
    // Starts as the wrong result, so that reopened can only come from the second claim.
    SingleInstance::Claim second = SingleInstance::Claim::runs;
    // Has a connection of its own, since its claim waits for an answer from the main thread. The
    // inner block ends the claim and the handle before the name is dropped, and the flag is set
    // last.
    std::thread secondStart([&] {
        {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QString::fromStdString(desktop.bus.address()), "tray-test-second");
            SingleInstance later;
            second = later.claim(bus);
        }
        QDBusConnection::disconnectFromBus("tray-test-second");
        asked = true;
    });
    const bool answered = spinUntil([&] { return asked.load(); }, 4000);
    // Joined before the assert, which leaves the function on failure: destroying a thread that is
    // still joinable ends the whole program. The join also makes it sound to read second, which is
    // not atomic.
    secondStart.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(posted);
    EXPECT_EQ(second, SingleInstance::Claim::reopened);
    EXPECT_TRUE(fixture.delegate->settingsWindow() && fixture.delegate->settingsWindow()->isVisible());
    // Still no value rather than false: a held answer must stay distinct from a tray without a
    // host.
    EXPECT_EQ(item->hostRegistered(), std::nullopt) << "not taken for a tray without a host";
    EXPECT_TRUE(watcher.items().isEmpty());

    watcher.answerHeld();
    ASSERT_TRUE(spinUntil([&] { return item->hostRegistered() == true; }));
    // Leaves time for a second registration to arrive, which the exact list below would show.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(watcher.items(), QStringList{item->serviceName()}) << "registered once";
    EXPECT_EQ(fixture.delegate->fallbackTrayIcon(), nullptr);
}

// The menu tells hosts of its own changes, with no host reading it: a switch
// of card and the corner hidden, made elsewhere (the corner's menu, a
// scroll, Settings), reach a host that only listens, once per turn of the loop.
TEST(AppDelegateTray, TheMenuAnnouncesModelChangesUnread) {
    TrayDesktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "dbus-daemon is not available";
    StandInStatusNotifierWatcher watcher(*desktop.tray, true);
    ASSERT_TRUE(watcher.appear());
    DelegateFixture fixture;
    fixture.trayBus = desktop.app;
    fixture.store.setValue("hasLaunched", true);
    fixture.store.setRecord("cornerApps", CornerApps({App::media, App::timer}, App::media));
    fixture.launch();
    StatusNotifierMenuItem* item = fixture.delegate->statusNotifierItem();
    ASSERT_TRUE(spinUntil([&] { return item->hostRegistered() == true; }));
    // Lets the announcements of the start pass before the recorders are connected, so the counts
    // below begin at zero.
    spinUntil([] { return false; }, 100);

    std::vector<int> layouts;
    std::vector<DBusMenuItemPropertiesList> updates;
    QObject::connect(item->menu(), &DBusMenuExporter::layoutUpdated,
                     [&](uint, int parent) { layouts.push_back(parent); });
    QObject::connect(item->menu(), &DBusMenuExporter::itemsPropertiesUpdated,
                     [&](const DBusMenuItemPropertiesList& updated, const auto&) { updates.push_back(updated); });
    // Collects the check states in one update, in the order sent: 0 is unchecked and 1 checked.
    // Entries whose check did not change bring no value.
    const auto toggled = [&](const DBusMenuItemPropertiesList& updated) {
        QList<int> states;
        for (const DBusMenuItemProperties& properties : updated)
            if (properties.properties.contains("toggle-state"))
                states.push_back(properties.properties.value("toggle-state").toInt());
        return states;
    };

    // From Media to Timer: Media's check goes to 0 and Timer's to 1, both in one update. The one
    // layout signal names the root, id 0.
    fixture.model().selectNextApp();
    ASSERT_TRUE(spinUntil([&] { return !updates.empty(); }, 2000));
    EXPECT_EQ(toggled(updates.back()), (QList<int>{0, 1})) << "the check moves from one card to the next";
    EXPECT_EQ(layouts, std::vector<int>{0});

    // Three changes in the same turn of the loop: off, on, off. They must reach the host as one
    // update with the final state, the second update in total.
    fixture.model().preferences().setShowPlayer(false);
    fixture.model().preferences().setShowPlayer(true);
    fixture.model().preferences().setShowPlayer(false);
    ASSERT_TRUE(spinUntil([&] { return updates.size() == 2; }, 2000));
    EXPECT_EQ(toggled(updates.back()), QList<int>{0}) << "Show corner unchecked, once";
    // Waits a little longer, so that a late third update would be counted.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(updates.size(), 2u);
}
}  // namespace
}  // namespace perchlight::testing
