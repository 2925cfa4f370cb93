// The timers' overlays in the corner's root view: when they show, where they
// are framed, how the Pomodoro line fades with the card stack, and the area
// a window without a compositor is cut to.
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corner_views_support.h"
#include "platform/freedesktop_notifier.h"
#include "platform/sound_theme_player.h"
#include "shell/linux_app_services.h"
#include "platform/corner_drawing.h"
#include "shell/corner_app_badge.h"
#include "shell/corner_resize_view.h"
#include "shell/minimized_corner_view.h"
#include "shell/player_view.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_session_progress.h"
#include "timers/timer_session_progress.h"
#include "timers/timer_warning_light.h"

namespace perchlight {
namespace {

using testing::ensureViewsApplication;

// The real timer services, without notifications or sound.
class TimerServicesFactory final : public AppServiceFactory {
public:
    std::unique_ptr<PomodoroFeature> makePomodoro(Preferences& preferences) override {
        return std::make_unique<PomodoroServiceFeature>(preferences.store(), nullptr, nullptr);
    }
    std::unique_ptr<CountdownFeature> makeTimer(Preferences& preferences) override {
        return std::make_unique<CountdownServiceFeature>(preferences.store());
    }
};

// A countdown of 2 minutes with a 1-minute warning, 90 seconds in: three
// quarters done and well into its warning (the light fully risen).
void storeCountdownInItsWarning(KeyValueStore& store) {
    CountdownTimerState state;
    state.configure(CountdownTimerSettings(2, 1));
    state.start(Date::now().adding(-90));
    store.setRecord("countdownTimerState.v1", nlohmann::json(state));
}

// A focus session of 25 minutes, 10 minutes in.
void storeFocusUnderWay(KeyValueStore& store) {
    PomodoroState state;
    state.configure(PomodoroSettings());
    state.start(Date::now().adding(-600));
    store.setRecord("pomodoroState.v1", nlohmann::json(state));
}

struct OverlayFixture {
    InMemoryKeyValueStore store;
    TimerServicesFactory factory;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PlayerView> view;

    explicit OverlayFixture(bool timersRunning) {
        ensureViewsApplication();
        if (timersRunning) {
            storeCountdownInItsWarning(store);
            storeFocusUnderWay(store);
        }
        AppModelEnvironment environment;
        environment.scheduler = std::make_unique<QtDelayScheduler>();
        environment.screens = [] { return std::vector<ScreenInfo>{}; };
        model = std::make_unique<AppModel>(store, factory, std::move(environment));
        model->preferences().updateApps([](CornerApps& apps) {
            apps.setEnabled(CornerApp::timer, true);
            apps.setEnabled(CornerApp::pomodoro, true);
        });
        settle();
        view = std::make_unique<PlayerView>(*model, CornerCardRegistry(), MinimizedStatusProviders(), nullptr);
        view->setReduceMotion(true);
        view->show();
    }
    // The model applies the enabled apps to the services on its next turn.
    static void settle() { QCoreApplication::processEvents(); }
    PomodoroService& pomodoro() { return *model->pomodoro()->service(); }
    CountdownTimerService& timer() { return *model->timer()->service(); }
};

TEST(PlayerViewOverlaysTest, ShowWhileTheirTimerIsEngagedAndACardShows) {
    OverlayFixture f(false);
    PlayerView& view = *f.view;
    ASSERT_NE(view.pomodoroProgress(), nullptr);
    ASSERT_NE(view.timerProgress(), nullptr);
    ASSERT_NE(view.warningLight(), nullptr);
    EXPECT_TRUE(view.pomodoroProgress()->isHidden());
    EXPECT_TRUE(view.timerProgress()->isHidden());
    EXPECT_TRUE(view.warningLight()->isHidden());

    f.timer().startOrPause();
    EXPECT_FALSE(view.timerProgress()->isHidden());
    EXPECT_FALSE(view.warningLight()->isHidden());
    EXPECT_FALSE(view.timerProgress()->alongsidePomodoro());
    EXPECT_TRUE(view.pomodoroProgress()->isHidden());

    // The Pomodoro's segments show over whichever card is visible (the
    // countdown's here), and the countdown's line moves out beside them.
    f.pomodoro().startOrPause();
    EXPECT_FALSE(view.pomodoroProgress()->isHidden());
    EXPECT_TRUE(view.timerProgress()->alongsidePomodoro());

    // Paused still counts as engaged.
    f.timer().startOrPause();
    EXPECT_FALSE(view.timerProgress()->isHidden());

    // A disabled app takes its overlays away even while its timer runs.
    f.model->preferences().updateApps([](CornerApps& apps) { apps.setEnabled(CornerApp::timer, false); });
    f.settle();
    EXPECT_TRUE(view.timerProgress()->isHidden());
    EXPECT_TRUE(view.warningLight()->isHidden());
    EXPECT_FALSE(view.pomodoroProgress()->isHidden());
}

TEST(PlayerViewOverlaysTest, StackFromTheLightBehindTheCardToTheGripInFront) {
    OverlayFixture f(true);
    PlayerView& view = *f.view;
    const QObjectList& children = view.children();
    const auto place = [&](const QObject* child) { return children.indexOf(child); };
    const auto* stage = view.findChild<QGraphicsView*>();
    ASSERT_NE(stage, nullptr);
    // The light lies under the card stack, the countdown's line over it.
    EXPECT_LT(place(view.warningLight()), place(stage));
    EXPECT_LT(place(stage), place(view.timerProgress()));
    EXPECT_LT(place(view.timerProgress()), place(view.grip()));

    // The segments are part of the card stack: over the card and the mark
    // (whose shadows would cover their inner half), under the app badge
    // laid across the edge.
    const QGraphicsItem* segments = view.pomodoroProgress()->graphicsProxyWidget();
    ASSERT_NE(segments, nullptr);
    ASSERT_NE(view.card(), nullptr);
    EXPECT_LT(view.card()->graphicsProxyWidget()->zValue(), segments->zValue());
    EXPECT_LT(view.mark()->graphicsProxyWidget()->zValue(), segments->zValue());
    EXPECT_LT(segments->zValue(), view.badge()->graphicsProxyWidget()->zValue());
    EXPECT_EQ(segments->acceptedMouseButtons(), Qt::NoButton);
}

TEST(PlayerViewOverlaysTest, AreFramedToTheVisibleSquareAtTheScreenCorner) {
    OverlayFixture f(true);
    PlayerView& view = *f.view;
    ASSERT_FALSE(view.timerProgress()->isHidden());
    EXPECT_EQ(view.timerProgress()->geometry(), view.rect());
    EXPECT_EQ(view.overlayFrame(), QRectF(16, 16, 224, 224));
    EXPECT_DOUBLE_EQ(view.warningLight()->currentFrame().scale, 1);

    f.model->setCornerMinimized(true);
    EXPECT_EQ(view.overlayFrame(), QRectF(16 + 176, 16 + 176, 48, 48));
    EXPECT_DOUBLE_EQ(view.warningLight()->currentFrame().scale, 0.7);
    EXPECT_FALSE(view.warningLight()->isHidden());

    // At the left corner the window's margin lies on the right: the square starts at x 0.
    f.model->preferences().setCorner(PlayerCorner::left);
    EXPECT_EQ(view.overlayFrame(), QRectF(0, 16 + 176, 48, 48));
}

TEST(PlayerViewOverlaysReduceMotionTest, TheDesktopsChoiceStillsTheLight) {
    OverlayFixture f(true);
    PlayerView& view = *f.view;
    ASSERT_TRUE(view.warningLight()->isShown());
    EXPECT_FALSE(view.warningLight()->isAnimating());
    view.setReduceMotion(false);
    EXPECT_TRUE(view.warningLight()->isAnimating());
    view.setReduceMotion(true);
    EXPECT_FALSE(view.warningLight()->isAnimating());
}

TEST(PlayerViewOverlaysTest, PomodoroSegmentsFadeWithTheCardStack) {
    OverlayFixture f(false);
    PlayerView& view = *f.view;
    f.pomodoro().startOrPause();
    f.model->preferences().setIdleOpacity(0.5);
    EXPECT_DOUBLE_EQ(view.pomodoroProgress()->opacity(), 0.5);
    f.model->setPlayerHovered(true);
    EXPECT_DOUBLE_EQ(view.pomodoroProgress()->opacity(), 1);
    // Minimised, they are drawn over the mark instead of the card.
    f.model->setCornerMinimized(true);
    EXPECT_DOUBLE_EQ(view.pomodoroProgress()->opacity(), 1);
    EXPECT_FALSE(view.pomodoroProgress()->isHidden());
}

TEST(PlayerViewOverlaysTest, SolidAreaLiesOutsideTheFigureAndFollowsTheOverlays) {
    OverlayFixture f(true);
    PlayerView& view = *f.view;
    const QPainterPath area = view.overlayArea();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_FALSE(view.timerProgress()->solidArea().isEmpty());
    EXPECT_FALSE(view.warningLight()->solidArea().isEmpty());
    EXPECT_FALSE(view.pomodoroProgress()->solidArea().isEmpty());
    // The filled line and the risen light, all outside the corner's figure
    // (which the mask holds anyway) but inside the panel.
    const QPainterPath figure = CornerShape{PlayerCorner::right, CornerShapeStyle::straight}.path(view.overlayFrame());
    const QRectF overlap = area.intersected(figure).boundingRect();
    EXPECT_LT(overlap.width() * overlap.height(), 1.0);
    EXPECT_TRUE(QRectF(view.rect()).contains(area.boundingRect()));

    // Reset: only the Pomodoro's segments are left.
    f.timer().reset();
    EXPECT_TRUE(view.timerProgress()->isHidden());
    const QRectF left = view.overlayArea().boundingRect();
    // The segments are drawn in the card stack's scene: in the panel, their
    // frame is the overlay frame.
    const QPointF origin = view.overlayFrame().topLeft() - view.pomodoroProgress()->frame().topLeft();
    const QRectF segments =
        view.pomodoroProgress()->solidArea().translated(origin).boundingRect();  // grows with the real clock
    EXPECT_NEAR(left.left(), segments.left(), 0.5);
    EXPECT_NEAR(left.top(), segments.top(), 0.5);
    EXPECT_NEAR(left.right(), segments.right(), 0.5);
    EXPECT_NEAR(left.bottom(), segments.bottom(), 0.5);
}

TEST(PlayerViewOverlaysTest, TheCountdownsLineGrowingChangesTheOverlayArea) {
    // Without a compositor the window is cut to the figure and the overlays'
    // solid area: the line must stay inside that cut as it grows, though
    // the date's refreshes do not pass through the app model.
    OverlayFixture f(false);
    f.timer().startOrPause();
    ASSERT_FALSE(f.view->timerProgress()->isHidden());
    QSignalSpy changes(f.view.get(), &PlayerView::overlayAreaChanged);
    QTest::qWait(5);  // the countdown's wall clock moves on
    f.timer().tick();
    EXPECT_GE(changes.count(), 1);
}

}  // namespace
}  // namespace perchlight
