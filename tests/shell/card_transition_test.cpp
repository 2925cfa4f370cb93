/*
 * Pins the durations and offsets of the card transitions with and without reduced motion, and the
 * start, end, speed and overshoot of the spring.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "shell/card_transition.h"

using namespace perchlight;

TEST(CardTransition, TimingAndOffsetFollowReduceMotionAndTheBrowseDirection) {
    struct Case {
        bool reduceMotion;
        int direction;
        int milliseconds;
        int offset;
    };
    // Only the sign of the direction counts: -3 gives -56, the same distance as one step. Reduced
    // motion drops the offset even for direction 1.
    const Case cases[] = {
        {false, 1, springMilliseconds, 56},
        {false, -3, springMilliseconds, -56},
        {false, 0, springMilliseconds, 0},
        {true, 1, 150, 0},
        {true, 0, 150, 0},
    };
    for (const Case& c : cases) {
        const CardTransition t = playerCardTransition(c.reduceMotion, c.direction);
        EXPECT_EQ(t.milliseconds, c.milliseconds) << c.reduceMotion << " " << c.direction;
        EXPECT_EQ(t.offset, c.offset) << c.reduceMotion << " " << c.direction;
    }
    EXPECT_EQ(cornerCardTransition(false).milliseconds, 250);
    EXPECT_EQ(cornerCardTransition(true).milliseconds, 100);
    EXPECT_EQ(cornerCardTransition(false).offset, 0);
}

TEST(CardTransition, TheSpringSettlesWithinItsTimeAndBarelyOvershoots) {
    EXPECT_EQ(springProgress(0), 0);
    EXPECT_NEAR(springProgress(springMilliseconds / 1000.0), 1, 0.002);
    double highest = 0;
    // springProgress takes seconds, so each 5 ms sample is divided by 1000.
    for (int ms = 0; ms <= springMilliseconds; ms += 5) highest = std::max(highest, springProgress(ms / 1000.0));
    EXPECT_LT(highest, 1.005);  // 0.88 of critical damping
    EXPECT_GT(springProgress(0.18), 0.8);  // half the response: most of the way
    const QEasingCurve curve = springCurve();
    // The curve has to hit both ends exactly, although the spring itself may still be 0.002 away
    // from 1.
    EXPECT_EQ(curve.valueForProgress(0), 0);
    EXPECT_EQ(curve.valueForProgress(1), 1);
}
