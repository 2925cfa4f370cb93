/*
 * Feeds a hold hand-picked times, so two seconds pass without waiting. A begin sets the start,
 * later advances move the elapsed time on, and the advance that reaches two seconds returns true.
 * A default-constructed hold stands for the idle state, so equality with it shows that a reset
 * left nothing behind.
 */
#include "reminders/reminder_completion_hold.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace perchlight;

TEST(ReminderCompletionHold, CountsDownAndCompletesOnce) {
    ReminderCompletionHold hold;
    EXPECT_FALSE(hold.advance(5)) << "before begin";
    EXPECT_EQ(hold, ReminderCompletionHold{});

    hold.begin(100);
    EXPECT_TRUE(hold.isHolding());
    EXPECT_EQ(hold.countdown(), 2);
    EXPECT_FALSE(hold.advance(100.5));
    EXPECT_EQ(hold.countdown(), 2);
    EXPECT_EQ(hold.progress(), 0.25);
    EXPECT_FALSE(hold.advance(101));
    EXPECT_EQ(hold.countdown(), 1);
    // This tick comes 2.3 s after the start, yet elapsed stops at 2, which keeps progress at 1.
    EXPECT_TRUE(hold.advance(102.3));
    EXPECT_EQ(hold.elapsed, 2);
    EXPECT_TRUE(hold.isComplete);
    EXPECT_FALSE(hold.isHolding());
    EXPECT_EQ(hold.countdown(), 1);
    EXPECT_EQ(hold.progress(), 1);
    EXPECT_FALSE(hold.advance(103)) << "completion is reported once";

    const ReminderCompletionHold complete = hold;
    hold.begin(200);
    EXPECT_EQ(hold, complete) << "begin on a complete hold changes nothing";
    hold.cancel();
    EXPECT_EQ(hold, ReminderCompletionHold{});
}

TEST(ReminderCompletionHold, BadTimesDropTheHold) {
    struct Case {
        const char* name;
        double tick;
    };
    // 100.4 is later than the start at 100 but earlier than the last tick at 100.5, so comparing
    // with the start alone would miss it.
    const Case cases[] = {{"time ran backwards", 100.4}, {"not a number", std::nan("")}};
    for (const Case& c : cases) {
        ReminderCompletionHold hold;
        hold.begin(100);
        hold.advance(100.5);
        EXPECT_FALSE(hold.advance(c.tick)) << c.name;
        EXPECT_EQ(hold, ReminderCompletionHold{}) << c.name;
    }
    ReminderCompletionHold hold;
    hold.begin(std::nan(""));
    EXPECT_EQ(hold, ReminderCompletionHold{}) << "a start that is not finite";
}
