#include <cmath>
#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/key_value_store.h"
#include "timers/countdown_timer_service.h"
#include "timers/timer_session_progress.h"
#include "timers/timer_warning_light.h"
#include "timed_paint_support.h"
#include "timers_test_support.h"

using namespace perchlight;

namespace {

// A 3-minute countdown with a 2-minute warning, the light in a shown corner.
class TimerOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        timer = std::make_unique<CountdownTimerService>(store, false, clock.function());
        timer->setAvailable(true);
        timer->setMinutes(3);
        timer->setWarningEnabled(true);
        timer->setWarningMinutes(2);
        light = std::make_unique<TimerWarningLight>(*timer, clock.function());
        light->resize(224, 224);
        light->show();
        progress = std::make_unique<TimerSessionProgress>(*timer);
    }

    void TearDown() override {
        light.reset();
        progress.reset();
        timer.reset();  // stops its ticker before the clock goes
    }

    // Moves time on and lets the service look at it, as its ticker would.
    void advance(double seconds) {
        clock.advance(seconds);
        timer->tick();
    }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    std::unique_ptr<CountdownTimerService> timer;
    std::unique_ptr<TimerWarningLight> light;
    std::unique_ptr<TimerSessionProgress> progress;
};

}  // namespace

TEST_F(TimerOverlayTest, LightRisesDuringTheWarningAndGoesAtZero) {
    EXPECT_FALSE(light->isShown());
    timer->startOrPause();
    EXPECT_FALSE(light->isShown());
    EXPECT_FALSE(light->isAnimating());

    advance(60);  // 2:00 left: the warning begins
    EXPECT_TRUE(light->isShown());
    EXPECT_TRUE(light->isAnimating());
    const WarningLightFrame start = light->currentFrame();
    advance(3);  // 1:57: fully out
    const WarningLightFrame risen = light->currentFrame();
    EXPECT_TRUE(risen.visible);
    // The light moved out of the panel (up and to the left in the right corner).
    EXPECT_LT(risen.center.x, start.center.x);
    EXPECT_LT(risen.center.y, start.center.y);
    EXPECT_EQ(light->accessibilityValue(), QStringLiteral("1:57 remaining"));

    advance(117);
    EXPECT_EQ(timer->state().runState, CountdownRunState::completed);
    EXPECT_FALSE(light->isShown());
    EXPECT_FALSE(light->isAnimating());
}

TEST_F(TimerOverlayTest, PausingHidesTheLightAndResumingShowsItWithoutANewRise) {
    timer->startOrPause();
    advance(70);
    ASSERT_TRUE(light->isShown());
    const WarningLightFrame before = light->currentFrame();
    timer->startOrPause();
    EXPECT_FALSE(light->isShown());
    EXPECT_FALSE(light->isAnimating());
    clock.advance(600);  // paused time does not count
    timer->startOrPause();
    EXPECT_TRUE(light->isShown());
    const WarningLightFrame after = light->currentFrame();
    EXPECT_NEAR(after.center.x, before.center.x, 1e-9);
    EXPECT_NEAR(after.center.y, before.center.y, 1e-9);
}

TEST_F(TimerOverlayTest, ReducedMotionAndPreviewDoNotAnimate) {
    timer->startOrPause();
    advance(60);
    light->setReduceMotion(true);
    EXPECT_TRUE(light->isShown());
    EXPECT_FALSE(light->isAnimating());
    const WarningLightFrame still = light->currentFrame();
    EXPECT_NEAR(still.beam.offsetX, 7 * std::sin(0.5), 1e-9);  // about 3.4 points
    light->setReduceMotion(false);
    EXPECT_TRUE(light->isAnimating());
    light->setPreview(true);
    EXPECT_FALSE(light->isAnimating());
    light->setPreview(false);
    EXPECT_TRUE(light->isAnimating());
    // A hidden light does not animate.
    light->hide();
    EXPECT_FALSE(light->isAnimating());
    light->show();
    EXPECT_TRUE(light->isAnimating());
}

TEST_F(TimerOverlayTest, MinimisedLightIsSmallerAndTakesNoClicks) {
    timer->startOrPause();
    advance(70);
    light->setMinimized(true);
    light->setShapeStyle(CornerShapeStyle::rounded);
    EXPECT_DOUBLE_EQ(light->currentFrame().scale, 0.56);
    EXPECT_TRUE(light->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(progress->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TimerOverlayTest, ProgressLineReadsTheServicesDate) {
    timer->startOrPause();
    advance(30);
    EXPECT_EQ(progress->accessibilityValue(), QStringLiteral("2:30 remaining"));
    EXPECT_EQ(progress->accessibleDescription(), QStringLiteral("2:30 remaining"));
    timer->startOrPause();
    EXPECT_EQ(progress->accessibilityValue(), QStringLiteral("2:30 remaining, paused"));
}

TEST_F(TimerOverlayTest, SolidAreaOfTheLightIsWhatHasRisenAndTheRiseIsReported) {
    timer->startOrPause();
    EXPECT_TRUE(light->solidArea().isEmpty());
    advance(60);  // the warning begins: the light still sits inside the card
    const QRectF low = light->solidArea().boundingRect();
    QSignalSpy rising(light.get(), &TimerWarningLight::rising);
    // The frames come on the light's own timer, as often as the machine
    // manages: waited for in frames, never in time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rising.count() >= 1; }, 10'000));

    advance(3);  // fully out: one more report for the last position, then none
    rising.clear();
    // Each frame repaints the light; a repaint asked for before the step may
    // still be due, so four paints are three frames after it.
    PaintedAreas frames;
    light->installEventFilter(&frames);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.regions.size() >= 4; }, 10'000));
    light->removeEventFilter(&frames);
    EXPECT_EQ(rising.count(), 1);
    const QRectF high = light->solidArea().boundingRect();
    EXPECT_GT(high.height() * high.width(), low.height() * low.width());
}

TEST_F(TimerOverlayTest, SolidAreaOfTheLineIsItsFilledPart) {
    timer->startOrPause();
    progress->resize(256, 256);
    progress->setFrame(QRectF(16, 16, 224, 224));
    EXPECT_TRUE(progress->solidArea().isEmpty());
    advance(90);
    const QRectF half = progress->solidArea().boundingRect();
    advance(60);
    const QRectF more = progress->solidArea().boundingRect();
    EXPECT_FALSE(half.isEmpty());
    EXPECT_TRUE(more.contains(half));
    EXPECT_GT(more.width() + more.height(), half.width() + half.height());
}

TEST_F(TimerOverlayTest, ARefreshOfTheDateRepaintsOnlyTheLinesMovedEnd) {
    // The warning begins past the three steps: at their end a rising light
    // would draw its frames on its own timer, as often as the machine lets it.
    timer->setWarningMinutes(1);
    // Panel-sized, as in the corner: a whole repaint would repaint the card beneath.
    for (const CornerShapeStyle style : {CornerShapeStyle::straight, CornerShapeStyle::rounded}) {
        SCOPED_TRACE(static_cast<int>(style));
        progress->resize(256, 256);
        progress->setFrame(QRectF(16, 16, 224, 224));
        progress->setShapeStyle(style);
        progress->show();
        timer->startOrPause();
        settlePaints();
        QImage shown = renderedWhole(*progress);
        for (int tick = 0; tick < 3; ++tick) {
            PaintedAreas lineAreas;
            PaintedAreas lightAreas;
            progress->installEventFilter(&lineAreas);
            light->installEventFilter(&lightAreas);
            advance(20);  // long steps: the moved stretch is several points
            settlePaints();
            progress->removeEventFilter(&lineAreas);
            light->removeEventFilter(&lightAreas);
            EXPECT_TRUE(lightAreas.regions.empty());  // nothing of it shows before the warning
            ASSERT_FALSE(lineAreas.regions.empty());
            for (const QRegion& region : lineAreas.regions) EXPECT_LT(region.boundingRect().height(), 48);
            repaintAreas(shown, *progress, lineAreas.regions);
        }
        // The stretches repainted one by one show what a whole repaint shows,
        // the filled third of the line among it.
        const QImage whole = renderedWhole(*progress);
        const auto filled = CornerGeometry::progressPoint(0.3, Rect{16, 16, 224, 224}, PlayerCorner::right, style, 7);
        ASSERT_TRUE(filled);
        EXPECT_GT(qAlpha(whole.pixel(QPointF(filled->x, filled->y).toPoint())), 150);
        const QRect stale = differingArea(shown, whole);
        EXPECT_TRUE(stale.isEmpty()) << stale.x() << "," << stale.y() << " " << stale.width() << " × "
                                     << stale.height();
        timer->reset();
        settlePaints();
    }
}
