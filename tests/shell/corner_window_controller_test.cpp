#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QEnterEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "core/corner_geometry.h"
#include "corner_views_support.h"
#include "fake_reminders_store.h"
#include "reminders/reminders_controller.h"
#include "shell/reminders_feature.h"
#include "input/corner_pointer.h"
#include "platform/global_pointer.h"
#include "shell/corner_resize_view.h"
#include "shell/corner_window_controller.h"
#include "shell/player_view.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

class FakePointer final : public GlobalPointerSource {
public:
    bool isAvailable() const override { return true; }
    bool anyButtonPressed() const override { return pressed; }
    void watchForRelease() override { watching = true; }
    void stopWatching() override { watching = false; }
    bool isWatching() const override { return watching; }
    void release() {
        pressed = false;
        if (!watching) return;
        watching = false;
        emit buttonsReleased();
    }
    bool pressed = false;
    bool watching = false;
};

// Inside the right-hand straight corner of the laptop screen, and well away from it.
const QPoint overCard(1400, 860);
const QPoint overMark(1430, 890);
const QPoint away(300, 300);

// What the corner tells Smart Focus.
class WatchingSmartFocus final : public SmartFocusFeature {
public:
    std::optional<CornerApp> presentedApp() const override { return std::nullopt; }
    void start(AppModel&) override {}
    void userSelected(CornerApp) override {}
    void keepPresentedApp() override { ++keeps; }
    void updateInteraction(bool active, bool hovering) override { interaction = {active, hovering}; }
    void reconcile() override {}
    void refreshScheduledEvents() override {}
    void suspend() override {}
    void resume() override {}
    int keeps = 0;
    std::pair<bool, bool> interaction{false, false};
};

struct SmartFocusFactory final : AppServiceFactory {
    WatchingSmartFocus* made = nullptr;
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override {
        auto smartFocus = std::make_unique<WatchingSmartFocus>();
        made = smartFocus.get();
        return smartFocus;
    }
};

struct ControllerFixture {
    InMemoryKeyValueStore store;
    SmartFocusFactory factory;
    std::unique_ptr<AppModel> ownedModel = makeModel();
    AppModel& model = *ownedModel;
    WatchingSmartFocus* smartFocus = factory.made;
    FakePointer pointer;
    double uptime = 10;
    QPoint position = away;
    int positionAsked = 0;
    // Whether the panel was shown at each request to keep it on every desktop.
    std::vector<bool> allDesktopsAskedWhileShown;
    // How many more times the window manager is asked about the panel and does not manage it.
    int unmanagedAnswers = 0;
    int managementAsked = 0;
    std::unique_ptr<CornerWindowController> controller;

    ControllerFixture() {
        CornerWindowController::Environment environment;
        environment.pointer = &pointer;
        environment.uptime = [this] { return uptime; };
        environment.pointerPosition = [this] {
            ++positionAsked;
            return position;
        };
        environment.keepOnAllDesktops = [this](QWindow* window) {
            ASSERT_NE(window, nullptr);
            allDesktopsAskedWhileShown.push_back(window->isVisible());
        };
        environment.managedByWindowManager = [this](QWindow*) {
            ++managementAsked;
            return unmanagedAnswers-- <= 0;
        };
        environment.mappingCheckDelayMs = 20;
        controller = std::make_unique<CornerWindowController>(model, std::move(environment));
        controller->view()->setReduceMotion(true);
    }

    std::unique_ptr<AppModel> makeModel() {
        ensureViewsApplication();
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{laptopScreen()}; };
        return std::make_unique<AppModel>(store, factory, std::move(environment));
    }

    // The panel hears of the pointer only when it crosses the input region.
    void moveTo(QPoint point) {
        position = point;
        QWidget* panel = controller->panel();
        if (controller->inputRegion().contains(point - panel->geometry().topLeft())) {
            QEnterEvent enter{QPointF(), QPointF(), QPointF(point)};
            QCoreApplication::sendEvent(panel, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(panel, &leave);
        }
    }
    // Lets queued placements run.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// Counts the times a widget is shown.
class ShowCounter final : public QObject {
public:
    ShowCounter(QWidget* widget, int& shows) : shows_(shows) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows_;
        return false;
    }

private:
    int& shows_;
};

bool waitFor(const std::function<bool()>& condition, int milliseconds = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

}  // namespace

// A window manager that starts as the corner maps can lose its map request:
// after its arrival, a shown panel it does not manage is shown again, a few
// times at most; one it manages is left alone.
TEST(CornerWindowControllerTest, APanelTheArrivingWindowManagerDoesNotManageIsShownAgain) {
    struct Case {
        const char* what;
        int unmanagedAnswers;
        int shows;
        int asked;
    };
    for (const Case& c : {Case{"managed", 0, 0, 1}, Case{"managed after one more request", 1, 1, 2},
                          Case{"never managed: a few tries, then no more", 100, 3, 4}}) {
        ControllerFixture f;
        QWidget* panel = f.controller->panel();
        ASSERT_TRUE(panel->isVisible()) << c.what;
        // Checked once after the first show too.
        ASSERT_TRUE(waitFor([&] { return f.managementAsked == 1; })) << c.what;
        f.managementAsked = 0;
        int shows = 0;
        ShowCounter counter(panel, shows);
        f.unmanagedAnswers = c.unmanagedAnswers;
        f.controller->windowManagerArrived();
        ASSERT_TRUE(waitFor([&] { return f.managementAsked >= c.asked; })) << c.what;
        waitFor([] { return false; }, 150);
        EXPECT_EQ(f.managementAsked, c.asked) << c.what;
        EXPECT_EQ(shows, c.shows) << c.what;
        EXPECT_TRUE(panel->isVisible()) << c.what;
    }
    // A window manager that announced itself before can still lose the map
    // request of a show: each show is checked.
    {
        ControllerFixture f;
        ASSERT_TRUE(waitFor([&] { return f.managementAsked == 1; }));
        QWidget* panel = f.controller->panel();
        panel->hide();
        int shows = 0;
        ShowCounter counter(panel, shows);
        f.unmanagedAnswers = 1;
        f.controller->updatePlacement();
        ASSERT_TRUE(waitFor([&] { return f.managementAsked == 3; }));
        waitFor([] { return false; }, 100);
        EXPECT_EQ(f.managementAsked, 3);
        EXPECT_EQ(shows, 2) << "shown, and shown again once";
    }
    // A hidden corner is not shown by a window manager's arrival.
    ControllerFixture f;
    ASSERT_TRUE(waitFor([&] { return f.managementAsked == 1; }));
    f.managementAsked = 0;
    f.controller->panel()->hide();
    f.unmanagedAnswers = 100;
    f.controller->windowManagerArrived();
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.managementAsked, 0);
    EXPECT_FALSE(f.controller->panel()->isVisible());
}

TEST(CornerWindowControllerTest, PanelIsAFramelessStickyToolWindowThatNeverTakesFocus) {
    ControllerFixture f;
    QWidget* panel = f.controller->panel();
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->windowTitle(), "Perchlight Corner");
}

// The panel never becomes the active window; its cards' tooltips show all the same.
TEST(CornerWindowControllerTest, ACardsToolTipShowsWhileTheCornerIsNotActive) {
    ControllerFixture f;
    QWidget* panel = f.controller->panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->testAttribute(Qt::WA_AlwaysShowToolTips));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(panel->isActiveWindow());
    f.moveTo(overCard);  // the corner follows the pointer
    f.settle();

    // A part of the shown card that has a tooltip, and where it is in the view.
    QGraphicsView* view = nullptr;
    QGraphicsProxyWidget* item = nullptr;
    QWidget* tipped = nullptr;
    for (QGraphicsView* candidate : panel->findChildren<QGraphicsView*>()) {
        if (!candidate->isVisible() || !candidate->scene()) continue;
        for (QGraphicsItem* graphicsItem : candidate->scene()->items()) {
            auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(graphicsItem);
            if (!proxy || !proxy->widget() || !proxy->isVisible()) continue;
            for (QWidget* child : proxy->widget()->findChildren<QWidget*>()) {
                if (child->isVisible() && !child->toolTip().isEmpty() && !tipped) {
                    view = candidate;
                    item = proxy;
                    tipped = child;
                }
            }
        }
    }
    ASSERT_NE(tipped, nullptr) << "the shown card has a part with a tooltip";
    const QPoint inCard = tipped->mapTo(item->widget(), tipped->rect().center());
    const QPoint inView = view->mapFromScene(item->mapToScene(QPointF(inCard)));
    QToolTip::hideText();
    for (const QPoint& at : {inView + QPoint(1, 0), inView}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&move);
        QApplication::instance()->notify(view->viewport(), &move);
    }
    ASSERT_TRUE(waitFor([] { return QToolTip::isVisible(); }, 3000)) << "no tooltip over an inactive corner";
    EXPECT_EQ(QToolTip::text(), tipped->toolTip());
    QToolTip::hideText();
}

TEST(CornerWindowControllerTest, PlacesTheCornerOnTheScreensBottomEdgeAndFollowsSettings) {
    ControllerFixture f;
    QWidget* panel = f.controller->panel();
    ASSERT_TRUE(panel->isVisible());
    // The square sits on the bottom edge, flush with the screen's corner.
    EXPECT_EQ(panel->geometry(), QRect(1200, 660, 240, 240));

    f.model.preferences().setCorner(PlayerCorner::left);
    f.model.preferences().setCornerShape(CornerShapeStyle::rounded);
    f.settle();
    EXPECT_EQ(panel->geometry(), QRect(0, 684, 216, 216));
    EXPECT_EQ(f.controller->view()->size(), QSize(216, 216));

    f.model.preferences().setShowPlayer(false);
    f.settle();
    EXPECT_FALSE(panel->isVisible());
    f.model.preferences().setShowPlayer(true);
    f.settle();
    EXPECT_TRUE(panel->isVisible());

    // No enabled card: nothing to show.
    f.model.preferences().setApps(CornerApps({}, std::nullopt));
    f.settle();
    EXPECT_FALSE(panel->isVisible());
}

TEST(CornerWindowControllerTest, TheCornerIsOnEveryDesktopAgainEachTimeItIsShown) {
    // The window manager drops a window's desktop state when it is unmapped,
    // so hiding and showing the corner would leave it on one desktop.
    ControllerFixture f;
    ASSERT_TRUE(f.controller->panel()->isVisible());
    // Set before mapping, asked right after the show, and once more when the
    // window is mapped: KWin honours only a request about a mapped window.
    const std::vector<bool> oneShow{false, true, true};
    f.settle();
    EXPECT_EQ(f.allDesktopsAskedWhileShown, oneShow);

    f.model.preferences().setShowPlayer(false);  // tray "Show corner", General's switch
    f.settle();
    f.model.preferences().setShowPlayer(true);
    f.settle();
    ASSERT_TRUE(f.controller->panel()->isVisible());
    EXPECT_EQ(f.allDesktopsAskedWhileShown, (std::vector<bool>{false, true, true, false, true, true}));

    // A change that leaves the panel shown asks nothing again.
    f.model.preferences().setCorner(PlayerCorner::left);
    f.settle();
    EXPECT_EQ(f.allDesktopsAskedWhileShown.size(), 6u);

    // Hidden because no card is left to show (Hide Media when paused), then back.
    f.model.preferences().setApps(CornerApps({}, std::nullopt));
    f.settle();
    EXPECT_FALSE(f.controller->panel()->isVisible());
    f.model.preferences().setApps(CornerApps::standard());
    f.settle();
    ASSERT_TRUE(f.controller->panel()->isVisible());
    f.settle();
    EXPECT_EQ(f.allDesktopsAskedWhileShown,
              (std::vector<bool>{false, true, true, false, true, true, false, true, true}));
}

TEST(CornerWindowControllerTest, TheChangesOfOnePassPlaceTheCornerOnce) {
    // Placing asks the X server where the pointer is, and a player's report
    // can change the model several times in one pass.
    ControllerFixture f;
    f.settle();
    const int asked = f.positionAsked;
    f.model.preferences().setCorner(PlayerCorner::left);
    f.model.preferences().setCornerShape(CornerShapeStyle::rounded);
    emit f.model.changed();
    f.settle();
    EXPECT_EQ(f.positionAsked, asked + 1);
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(0, 684, 216, 216));
}

TEST(CornerWindowControllerTest, AChangeThatMovesNothingUnderThePointerAsksNothingOfTheServer) {
    // A card ticking every second changes the model every second; where the
    // pointer is costs a round trip to the X server.
    ControllerFixture f;
    f.settle();
    const int asked = f.positionAsked;
    emit f.model.changed();
    f.settle();
    EXPECT_EQ(f.positionAsked, asked);

    f.model.setMediaScrubbing(true);  // holds the corner open: the hover is looked at again
    f.settle();
    EXPECT_EQ(f.positionAsked, asked + 1);
    EXPECT_TRUE(f.model.isPlayerHovered());
}

TEST(CornerWindowControllerTest, OnlyTheFigureAsDrawnTakesClicks) {
    ControllerFixture f;
    const auto figure = [&](double expansion) {
        return cornerInputRegion(PlayerCorner::right, CornerShapeStyle::straight, expansion);
    };
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.moveTo(overCard);
    EXPECT_EQ(f.controller->inputRegion(), figure(1));
    EXPECT_TRUE(f.model.isPlayerHovered());

    // The transparent half of the panel, beside the hypotenuse.
    f.moveTo(QPoint(1230, 690));
    EXPECT_FALSE(f.model.isPlayerHovered());
    f.uptime = 11;
    ASSERT_TRUE(waitFor([&] { return f.model.isCornerMinimized(); }));
    EXPECT_EQ(f.controller->inputRegion(), figure(0));

    // A resize drag's preview takes the clicks at its size.
    f.model.setCornerDragExpansion(0.5);
    f.settle();
    EXPECT_EQ(f.controller->inputRegion(), figure(0.5));
    EXPECT_TRUE(f.model.isPlayerHovered());
    EXPECT_FALSE(f.controller->panel()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST(CornerWindowControllerTest, IdleCornerMinimisesHalfASecondAfterThePointerLeaves) {
    ControllerFixture f;
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.uptime = 10;
    f.moveTo(overCard);
    EXPECT_FALSE(f.controller->scheduledCollapse().has_value());
    f.moveTo(away);
    EXPECT_EQ(f.controller->scheduledCollapse(), 10.5);
    f.uptime = 10.4;
    f.moveTo(away + QPoint(1, 0));
    EXPECT_FALSE(f.model.isCornerMinimized());
    EXPECT_EQ(f.controller->scheduledCollapse(), 10.5);

    // The pointer then stays still: the scheduled re-check minimises.
    f.uptime = 10.5;
    ASSERT_TRUE(waitFor([&] { return f.model.isCornerMinimized(); }));
    EXPECT_FALSE(f.controller->scheduledCollapse().has_value());
    EXPECT_EQ(f.model.cornerExpansion(), 0);

    // Over the card's old place nothing happens; over the mark it expands.
    f.uptime = 12;
    f.moveTo(overCard);
    EXPECT_TRUE(f.model.isCornerMinimized());
    f.moveTo(overMark);
    EXPECT_FALSE(f.model.isCornerMinimized());
}

TEST(CornerWindowControllerTest, AButtonHeldOutsideKeepsTheCornerOpenUntilItsRelease) {
    ControllerFixture f;
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.moveTo(overCard);
    f.uptime = 10;
    f.moveTo(away);
    EXPECT_EQ(f.controller->scheduledCollapse(), 10.5);
    EXPECT_FALSE(f.pointer.watching);

    // Pressed outside after leaving: the deadline's re-check finds it held.
    f.pointer.pressed = true;
    f.uptime = 10.5;
    ASSERT_TRUE(waitFor([&] { return f.pointer.watching; }));
    EXPECT_FALSE(f.model.isCornerMinimized());
    EXPECT_FALSE(f.controller->scheduledCollapse().has_value());

    f.uptime = 14;
    f.pointer.release();
    EXPECT_FALSE(f.model.isCornerMinimized());
    EXPECT_EQ(f.controller->scheduledCollapse(), 14.5);
    f.uptime = 14.5;
    ASSERT_TRUE(waitFor([&] { return f.model.isCornerMinimized(); }));
    EXPECT_FALSE(f.pointer.watching);
}

TEST(CornerWindowControllerTest, OpenMenusKeepTheCornerOpen) {
    ControllerFixture f;
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.pointer.pressed = false;
    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return f.controller->isInteracting(); }));
    f.uptime = 30;
    f.moveTo(away);
    EXPECT_FALSE(f.model.isCornerMinimized());
    menu.hide();
    EXPECT_FALSE(f.controller->isInteracting());
    EXPECT_EQ(f.controller->scheduledCollapse(), 30.5);

    // A menu deleted while open ends its interaction too.
    auto* dropped = new QMenu;
    dropped->addAction("Item");
    dropped->popup(QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return f.controller->isInteracting(); }));
    EXPECT_FALSE(f.controller->scheduledCollapse().has_value());
    f.uptime = 40;
    delete dropped;
    EXPECT_FALSE(f.controller->isInteracting());
    EXPECT_EQ(f.controller->scheduledCollapse(), 40.5);
}

TEST(CornerWindowControllerTest, APopoverKeepsThePreviewedCardAndTellsSmartFocusWhileItIsUp) {
    ControllerFixture f;
    QWidget popover(nullptr, Qt::Popup);
    popover.resize(40, 40);
    f.model.interactions().trackPopover(&popover);
    f.moveTo(overCard);
    ASSERT_NE(f.smartFocus, nullptr);
    EXPECT_EQ(f.smartFocus->keeps, 0);
    EXPECT_EQ(f.smartFocus->interaction, std::make_pair(false, true));

    popover.show();
    ASSERT_TRUE(waitFor([&] { return f.controller->isInteracting(); }));
    EXPECT_EQ(f.smartFocus->keeps, 1);
    EXPECT_EQ(f.smartFocus->interaction, std::make_pair(true, true));
    popover.hide();
    EXPECT_FALSE(f.controller->isInteracting());
    EXPECT_EQ(f.smartFocus->interaction, std::make_pair(false, true));
}

TEST(CornerWindowControllerTest, GripClickMinimisesByHandUntilThePointerHasLeftOnce) {
    ControllerFixture f;
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.moveTo(overCard);
    CornerResizeView* grip = f.controller->view()->grip();
    ASSERT_TRUE(grip->press());
    EXPECT_TRUE(f.model.isCornerMinimized());
    EXPECT_TRUE(f.controller->minimization().waitsForPointerExit);
    // Still under the pointer, it stays minimised.
    f.moveTo(overMark);
    EXPECT_TRUE(f.model.isCornerMinimized());
    f.moveTo(away);
    f.moveTo(overMark);
    EXPECT_FALSE(f.model.isCornerMinimized());
}

TEST(CornerWindowControllerTest, TearDownLeavesNothingBehind) {
    ControllerFixture f;
    f.model.preferences().setMinimizeWhenIdle(true);
    f.settle();
    f.moveTo(away);
    ASSERT_TRUE(f.controller->scheduledCollapse().has_value());
    f.controller->tearDown();
    EXPECT_FALSE(f.controller->panel()->isVisible());
    EXPECT_FALSE(f.controller->scheduledCollapse().has_value());
    EXPECT_FALSE(static_cast<bool>(f.model.onManualCornerMinimization));
    const bool hovered = f.model.isPlayerHovered();
    f.moveTo(overCard);
    f.model.preferences().setInset(10);
    f.settle();
    EXPECT_EQ(f.model.isPlayerHovered(), hovered);
    EXPECT_FALSE(f.controller->panel()->isVisible());
}

namespace {

// A model whose Reminders feature is the real controller over a fake store.
struct RemindersFactory final : AppServiceFactory {
    std::shared_ptr<FakeRemindersStore> store = std::make_shared<FakeRemindersStore>();
    RemindersController* controller = nullptr;
    std::unique_ptr<RemindersFeature> makeReminders(Preferences&,
                                                    std::function<void(std::optional<std::string>)>) override {
        auto made = std::make_unique<RemindersController>(store, std::string("home"));
        controller = made.get();
        return std::make_unique<RemindersControllerFeature>(std::move(made));
    }
};

}  // namespace

TEST(CornerWindowControllerTest, CompletingOnTheShownListBurstsConfettiUntilTheCornerChanges) {
    ensureViewsApplication();
    InMemoryKeyValueStore store;
    RemindersFactory factory;
    AppModelEnvironment modelEnvironment;
    modelEnvironment.scheduler = std::make_unique<QtDelayScheduler>();
    modelEnvironment.screens = [] { return std::vector<ScreenInfo>{laptopScreen()}; };
    AppModel model(store, factory, std::move(modelEnvironment));
    model.setApp(CornerApp::reminders, true);
    model.selectApp(CornerApp::reminders, false);
    ReminderSnapshot snapshot;
    snapshot.lists = {ReminderList::make("home", "Home", ReminderColor::fallback(), true),
                      ReminderList::make("work", "Work", ReminderColor::fallback(), true)};
    snapshot.items = {ReminderItem::make("h1", "home", "Dishes", std::nullopt, false, std::nullopt, std::nullopt),
                      ReminderItem::make("w1", "work", "Report", std::nullopt, false, std::nullopt, std::nullopt)};
    while (!factory.store->fetches.empty()) factory.store->answerFetch(snapshot);

    CornerWindowController::Environment environment;
    environment.pointerPosition = [] { return away; };
    environment.compositing = [] { return true; };
    CornerWindowController controller(model, std::move(environment));
    ControllerFixture::settle();
    ASSERT_TRUE(controller.panel()->isVisible());
    const auto anchor = controller.makeConfettiAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->listID, "home");
    // The square alone: the window's margin lies only above and beside it,
    // and the burst stops at the square's outer edges.
    const QRect panel = controller.panel()->geometry();
    const int margin = static_cast<int>(CornerGeometry::panelMargin);
    const int side = static_cast<int>(CornerGeometry::side(model.effectiveCornerShape()));
    EXPECT_EQ(anchor->frame, QRect(panel.x() + margin, panel.y() + margin, side, side));
    EXPECT_EQ(anchor->frame.bottomRight(), panel.bottomRight());

    // A completion confirmed after the card moved to another list shows
    // nothing; one of the shown list bursts.
    const auto start = [&](const std::string& id) {
        for (const ReminderItem& item : factory.controller->openItems()) {
            if (item.id == id) factory.controller->complete(item);
        }
        ASSERT_EQ(factory.store->completions.size(), 1u);
    };
    start("h1");
    factory.controller->selectList("work", true);
    factory.store->answerCompletion();
    EXPECT_FALSE(controller.confetti()->panel());
    while (!factory.store->fetches.empty()) factory.store->answerFetch(snapshot);
    start("w1");
    factory.store->answerCompletion();
    ASSERT_TRUE(controller.confetti()->panel());

    // Moving the corner to the other side ends the burst.
    model.moveCornerToOtherSide();
    ControllerFixture::settle();
    EXPECT_FALSE(controller.confetti()->panel());
}
