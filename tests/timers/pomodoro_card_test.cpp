#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

#include "cards/card_button.h"
#include "clipped_text.h"
#include "platform/key_value_store.h"
#include "timers/pomodoro_card.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_session_progress.h"
#include "timers_test_support.h"
#include "timed_paint_support.h"

using namespace perchlight;

namespace {

class PomodoroCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        service = std::make_unique<PomodoroService>(store, false, PomodoroService::Outputs{}, clock.function(),
                                                    DayCalendar::utc());
        service->setAvailable(true);
        card = std::make_unique<PomodoroCard>(*service);
        card->show();
    }

    InMemoryKeyValueStore store;
    ManualWallClock clock;
    std::unique_ptr<PomodoroService> service;
    std::unique_ptr<PomodoroCard> card;
};

}  // namespace

TEST_F(PomodoroCardTest, ButtonsDriveTheServiceAndTheStartButtonFollows) {
    EXPECT_EQ(card->startPauseButton()->toolTip(), QStringLiteral("Start timer"));
    EXPECT_EQ(card->redrawInterval(), 60000);

    card->startPauseButton()->click();
    EXPECT_TRUE(service->state().isRunning());
    EXPECT_EQ(card->startPauseButton()->toolTip(), QStringLiteral("Pause timer"));
    EXPECT_EQ(card->startPauseButton()->accessibleName(), QStringLiteral("Pause timer"));
    EXPECT_EQ(card->redrawInterval(), 1000);

    EXPECT_TRUE(card->isRedrawScheduled());
    card->hide();
    EXPECT_FALSE(card->isRedrawScheduled());  // nothing redraws out of sight
    card->show();
    EXPECT_TRUE(card->isRedrawScheduled());

    clock.advance(10 * 60);
    EXPECT_EQ(card->timeText(), QStringLiteral("15:00"));
    EXPECT_DOUBLE_EQ(card->phaseProgress(), 0.4);

    card->restartButton()->click();
    EXPECT_EQ(card->timeText(), QStringLiteral("25:00"));

    card->skipButton()->click();
    EXPECT_EQ(card->titleText(), QStringLiteral("SHORT BREAK"));
    EXPECT_EQ(card->hintText(), QStringLiteral("A little room to recharge."));
    EXPECT_EQ(card->badgeText(), QStringLiteral("1/4"));  // a skipped session is not counted
    EXPECT_EQ(card->todayText(), QStringLiteral("0 today"));
}

TEST_F(PomodoroCardTest, ButtonsCarryTheirHelp) {
    EXPECT_EQ(card->restartButton()->toolTip(), QStringLiteral("Restart this phase"));
    EXPECT_EQ(card->restartButton()->accessibleName(), QStringLiteral("Restart timer"));
    EXPECT_EQ(card->skipButton()->toolTip(), QStringLiteral("Skip this phase"));
    EXPECT_EQ(card->skipButton()->accessibleName(), QStringLiteral("Skip phase"));
    EXPECT_EQ(card->menuButton()->accessibleName(), QStringLiteral("Pomodoro options"));
}

TEST_F(PomodoroCardTest, TheMenuButtonAndContextMenuShowTheShellsItems) {
    int fills = 0;
    card->setMenuFiller([&fills](QMenu&) { ++fills; });
    QMenu menu;
    card->fillMenu(menu);
    EXPECT_EQ(fills, 1);
}

TEST_F(PomodoroCardTest, ControlsMirrorForTheRightCorner) {
    card->setCorner(PlayerCorner::left);
    const QRectF left(card->restartButton()->geometry());
    card->setCorner(PlayerCorner::right);
    const QRectF right(card->restartButton()->geometry());
    // The row is one frame mirrored as a whole; its order stays.
    EXPECT_DOUBLE_EQ(right.x() - left.x(), 134 - 90);
    EXPECT_LT(card->restartButton()->x(), card->menuButton()->x());

    card->setShapeStyle(CornerShapeStyle::rounded);
    EXPECT_EQ(card->size(), QSize(200, 200));
    EXPECT_DOUBLE_EQ(QRectF(card->startPauseButton()->geometry()).center().y(), 180);
}

TEST(PomodoroSessionProgressTest, RedrawsEverySecondOnlyWhileRunningAndTakesNoClicks) {
    ensureApplication();
    ManualWallClock clock;
    PomodoroSessionProgress segments(clock.function());
    EXPECT_TRUE(segments.testAttribute(Qt::WA_TransparentForMouseEvents));
    PomodoroState state;
    EXPECT_EQ(segments.redrawInterval(), 60000);
    state.start(clock.current);
    segments.setState(state);
    EXPECT_EQ(segments.redrawInterval(), 1000);
    clock.advance(10 * 60);
    EXPECT_EQ(segments.accessibilityValue(), QStringLiteral("0 of 4 focus sessions complete. Focus, 40 percent."));
}

namespace {

// Waits for a timed redraw of the card to paint the line's end, an area
// apart from the time label: it goes out last, so the redraw is then done.
// Under load the card's timer may run late; the wait allows for that.
bool waitForLinePaint(const PaintedAreas& paints, std::size_t from, const QRect& label) {
    return QTest::qWaitFor(
        [&] {
            return std::any_of(paints.regions.begin() + static_cast<std::ptrdiff_t>(from), paints.regions.end(),
                               [&](const QRegion& region) { return !region.intersects(label); });
        },
        2000);
}

// What the window shows now: its backing store, where partial repaints
// leave everything they did not cover.
QImage shownPixels(QWidget& widget) {
    auto* image = dynamic_cast<QImage*>(widget.backingStore()->paintDevice());
    if (!image) return {};
    return image->copy(widget.rect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The widget drawn whole, now.
QImage wholePaint(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A window of its own colour to lay a card or an overlay on: a top-level
// translucent widget's window here has no defined pixels outside its paint.
std::unique_ptr<QWidget> makeHost() {
    auto host = std::make_unique<QWidget>();
    host->setAutoFillBackground(true);
    host->setPalette(QPalette(QColor(40, 40, 48)));
    host->resize(256, 256);
    return host;
}

}  // namespace

// A running phase redrawn on its timer: the redraws after each second must
// leave exactly the pixels of a whole paint, while no single paint covers
// more than the label or a few pixels of the line's end.
class PomodoroCardRedrawTest : public PomodoroCardTest,
                               public ::testing::WithParamInterface<std::pair<PlayerCorner, CornerShapeStyle>> {
protected:
    void SetUp() override {
        PomodoroCardTest::SetUp();
        card->setParent(host.get());
        card->setCorner(GetParam().first);
        card->setShapeStyle(GetParam().second);
        service->startOrPause();
        // The shown second changes a hundredth of a second from now, so
        // each redraw comes 25 ms after the clock moves.
        clock.advance(3 * 60 - 0.01);
        card->show();
        host->show();
        QTest::qWait(50);
        card->installEventFilter(&paints);
    }

    void TearDown() override {
        card.reset();
        host.reset();
    }

    // Moves the clock on by whole seconds and lets the card's timer run.
    void redrawAfter(double seconds) {
        const std::size_t from = paints.regions.size();
        clock.advance(seconds);
        EXPECT_TRUE(waitForLinePaint(paints, from, card->timeLabelArea()));
        drainEvents();
    }

    std::unique_ptr<QWidget> host = makeHost();
    PaintedAreas paints;
};

TEST_P(PomodoroCardRedrawTest, TimedRedrawsPaintSmallAreasThatAddUpToAWholePaint) {
    ASSERT_FALSE(shownPixels(*host).isNull());
    for (int turn = 0; turn < 4; ++turn) redrawAfter(9);  // the line moves a pixel or more each time

    const QRect label = card->timeLabelArea();
    bool labelDrawn = false;
    int lineAreas = 0;
    for (const QRegion& region : paints.regions) {
        const QRect box = region.boundingRect();
        // The time label is the tallest area: 40 rows of the 256 of the card.
        EXPECT_LE(box.height(), label.height()) << "a paint of " << box.width() << " × " << box.height();
        EXPECT_LE(box.width(), label.width());
        labelDrawn = labelDrawn || box == label;
        lineAreas += box.intersects(label) ? 0 : 1;
    }
    EXPECT_TRUE(labelDrawn);
    EXPECT_GE(lineAreas, 4);
    EXPECT_EQ(card->timeText(), QStringLiteral("21:25"));
    EXPECT_LE(largestDifference(shownPixels(*host), wholePaint(*host)), 2);
}

INSTANTIATE_TEST_SUITE_P(Corners, PomodoroCardRedrawTest,
                         ::testing::Values(std::pair{PlayerCorner::right, CornerShapeStyle::straight},
                                           std::pair{PlayerCorner::left, CornerShapeStyle::rounded}));

TEST_F(PomodoroCardTest, ATimedRedrawRepaintsTheLabelOnlyWhenItsSecondChanges) {
    service->startOrPause();
    clock.advance(0.98);  // 24:59.02 left reads 25:00 for 20 ms more
    card->hide();
    card->show();
    QTest::qWait(50);
    PaintedAreas paints;
    card->installEventFilter(&paints);
    struct Step {
        double seconds;
        const char* shown;
        bool labelDrawn;
    };
    // The redraw comes just after the shown second changes; the clock is
    // moved by less, then by more.
    for (const Step& step : {Step{0.01, "25:00", false}, Step{0.02, "24:59", true}}) {
        paints.regions.clear();
        clock.advance(step.seconds);
        ASSERT_TRUE(waitForLinePaint(paints, 0, card->timeLabelArea())) << "the line's end moves";
        drainEvents();
        EXPECT_EQ(card->timeText(), QString::fromUtf8(step.shown));
        const bool labelDrawn = std::any_of(paints.regions.begin(), paints.regions.end(),
                                            [&](const QRegion& r) { return r.intersects(card->timeLabelArea()); });
        EXPECT_EQ(labelDrawn, step.labelDrawn) << step.shown;
    }
}

TEST(PomodoroSessionProgressTest, RedrawsHalfASecondAwayFromTheCardsLabel) {
    // The card redraws its label as the time left passes a whole second;
    // the segments come between, so the two never share a paint.
    ensureApplication();
    ManualWallClock clock;
    PomodoroSessionProgress segments(clock.function());
    segments.resize(256, 256);
    PomodoroState state;
    state.start(clock.current);
    segments.setState(state);
    segments.show();
    struct Case {
        double elapsed;  // into the phase
        int expected;  // ms until the redraw
    };
    for (const Case& c : {Case{0, 515}, Case{0.8, 715}, Case{1.3, 215}, Case{1.5, 15}}) {
        clock.current = state.deadline->adding(-25 * 60 + c.elapsed);
        segments.redraw();
        EXPECT_NEAR(segments.millisecondsToRedraw(), c.expected, 60) << c.elapsed;
    }
    segments.hide();
    EXPECT_EQ(segments.millisecondsToRedraw(), -1);
}

TEST(PomodoroSessionProgressTest, TimedRedrawsRepaintTheMovedEndsAloneAndAddUpToAWholePaint) {
    ensureApplication();
    // A focus session filling its own segment after a completed one, and a
    // break drawn over the session it follows.
    struct Case {
        PomodoroPhase phase;
        double duration;
        double step;  // seconds per redraw: the end moves a pixel or more
    };
    for (const Case& c : {Case{PomodoroPhase::focus, 25 * 60, 20}, Case{PomodoroPhase::shortBreak, 5 * 60, 5}}) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        ManualWallClock clock;
        const std::unique_ptr<QWidget> host = makeHost();
        PomodoroSessionProgress segments(clock.function(), host.get());
        segments.resize(256, 256);
        segments.setFrame(QRectF(16, 16, 224, 224));
        PomodoroState state;
        state.completedSessions.insert(0);
        state.sessionIndex = c.phase == PomodoroPhase::focus ? 1 : 0;
        state.phase = c.phase;
        state.phaseDuration = state.savedRemaining = c.duration;
        state.start(clock.current);
        segments.setState(state);
        host->show();
        drainEvents();
        ASSERT_FALSE(shownPixels(*host).isNull());

        PaintedAreas paints;
        segments.installEventFilter(&paints);
        for (int turn = 0; turn < 4; ++turn) {
            clock.advance(c.step);
            segments.redraw();
            drainEvents();
        }
        EXPECT_EQ(paints.regions.size(), 4U);
        for (const QRegion& region : paints.regions) {
            const QRect box = region.boundingRect();
            EXPECT_LE(box.width(), 16) << "a paint of " << box.width() << " × " << box.height();
            EXPECT_LE(box.height(), 16) << "a paint of " << box.width() << " × " << box.height();
        }
        EXPECT_LE(largestDifference(shownPixels(*host), wholePaint(*host)), 2);
    }
}

TEST_F(PomodoroCardTest, EachPhaseDrawsItsTextWholeInEveryCorner) {
    const auto expectWhole = [this](const char* what) {
        for (const auto shape : allCornerShapeStyles) {
            for (const PlayerCorner corner : {PlayerCorner::left, PlayerCorner::right}) {
                card->setShapeStyle(shape);
                card->setCorner(corner);
                EXPECT_TRUE(test_support::textIsWhole(*card)) << what;
            }
        }
    };
    expectWhole("ready");
    card->startPauseButton()->click();
    clock.advance(90);
    expectWhole("running");
    card->startPauseButton()->click();
    expectWhole("paused");
    service->skipPhase();
    expectWhole("a break");
}
