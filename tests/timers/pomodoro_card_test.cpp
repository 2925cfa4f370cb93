#include <memory>

#include <gtest/gtest.h>

#include <QMenu>

#include "cards/card_button.h"
#include "platform/key_value_store.h"
#include "timers/pomodoro_card.h"
#include "timers/pomodoro_service.h"
#include "timers/pomodoro_session_progress.h"
#include "timers_test_support.h"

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
