/*
 * Checks how raw contact frames become began, moved and ended touches. TrackpadContactFrames
 * remembers the fingers it follows and the time of the last good frame, so the frames in a test
 * build on one another and their order matters. It reports nothing until it is primed, which takes
 * a frame without resting fingers. A malformed frame gives no result and leaves that memory alone,
 * while reset clears it.
 */
#include "input/trackpad_contact_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace perchlight;
using Phase = AppSwitchTouch::Phase;

namespace {

// State 3 marks a finger that has just landed and 4 one that is already touching. The difference
// matters: a first frame with state 3 is reported at once, while one with state 4 makes the reader
// wait.
TrackpadContact made(std::int32_t id, double x, double y) { return {id, 3, {x, y}}; }
TrackpadContact touching(std::int32_t id, double x, double y) { return {id, 4, {x, y}}; }

std::vector<AppSwitchTouch> touchesOf(TrackpadContactFrames& frames, const std::vector<TrackpadContact>& contacts,
                                      double time) {
    auto result = frames.consume(contacts, time);
    EXPECT_TRUE(result.has_value());
    // The check above does not stop the test, so a rejected frame becomes an empty list here
    // instead of an access to a missing value.
    return result.value_or(std::vector<AppSwitchTouch>{});
}

}  // namespace

TEST(TrackpadContactFrames, FollowsFingersFromLandingToLifting) {
    TrackpadContactFrames frames;
    EXPECT_EQ(touchesOf(frames, {made(1, 0.2, 0.3), made(2, 0.5, 0.5)}, 1.0),
              (std::vector<AppSwitchTouch>{{1, {0.2, 0.3}, Phase::began}, {2, {0.5, 0.5}, Phase::began}}));
    // A finger that does not move is still reported as moved.
    EXPECT_EQ(touchesOf(frames, {touching(1, 0.25, 0.3), touching(2, 0.5, 0.5)}, 1.01),
              (std::vector<AppSwitchTouch>{{1, {0.25, 0.3}, Phase::moved}, {2, {0.5, 0.5}, Phase::moved}}));
    // Finger 1 is still listed but no longer touching: ended at its raw position.
    // Finger 2 is gone from the frame: ended where it last touched.
    const auto lifted = touchesOf(frames, {TrackpadContact{1, 5, {0.3, 0.3}}}, 1.02);
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_EQ(lifted[0], (AppSwitchTouch{1, {0.3, 0.3}, Phase::ended}));
    EXPECT_EQ(lifted[1], (AppSwitchTouch{2, {0.5, 0.5}, Phase::ended}));
    // Reported once only.
    EXPECT_TRUE(touchesOf(frames, {}, 1.03).empty());
}

TEST(TrackpadContactFrames, EmptyFrameEndsEveryFollowedTouch) {
    TrackpadContactFrames frames;
    touchesOf(frames, {made(7, 0.1, 0.1), made(8, 0.9, 0.9)}, 0);
    const auto touches = touchesOf(frames, {}, 0.1);
    ASSERT_EQ(touches.size(), 2u);
    // Two fingers vanish in a single empty frame, and each one must still get its own ended touch.
    for (const auto& touch : touches) EXPECT_EQ(touch.phase, Phase::ended);
}

TEST(TrackpadContactFrames, WaitsForRestingFingersToLiftBeforeReporting) {
    TrackpadContactFrames frames;
    EXPECT_TRUE(touchesOf(frames, {touching(1, 0.5, 0.5)}, 0).empty());
    // A new finger beside a resting one is still not reported.
    EXPECT_TRUE(touchesOf(frames, {touching(1, 0.5, 0.5), made(2, 0.2, 0.2)}, 0.1).empty());
    EXPECT_FALSE(frames.primed());
    // Only a frame with nothing resting primes; here the surface is empty.
    EXPECT_TRUE(touchesOf(frames, {}, 0.2).empty());
    EXPECT_TRUE(frames.primed());
    EXPECT_EQ(touchesOf(frames, {made(3, 0.4, 0.4)}, 0.3),
              (std::vector<AppSwitchTouch>{{3, {0.4, 0.4}, Phase::began}}));
}

TEST(TrackpadContactFrames, NewlyMadeTouchPrimesAtOnce) {
    TrackpadContactFrames frames;
    EXPECT_EQ(touchesOf(frames, {made(3, 0.4, 0.4)}, 0.3),
              (std::vector<AppSwitchTouch>{{3, {0.4, 0.4}, Phase::began}}));
}

TEST(TrackpadContactFrames, RejectsMalformedFramesWithoutChangingState) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TrackpadContact> seventeen;
    for (int id = 0; id < 17; ++id) seventeen.push_back(made(id, 0.5, 0.5));
    // One contact fewer than the rejected frame. It is used at the end of the test to show that
    // sixteen is still allowed.
    std::vector<TrackpadContact> sixteen(seventeen.begin(), seventeen.end() - 1);

    struct Case {
        const char* name;
        std::vector<TrackpadContact> contacts;
        double time;
    };
    // Every frame before these has time 1.0, so rows at time 2 can only fail for the reason they
    // name. Some rows place a good contact before the bad one: a single bad contact must reject
    // the whole frame, not just be left out.
    const std::vector<Case> rejected = {
        {"seventeen contacts", seventeen, 2},
        {"state 8", {made(1, 0.5, 0.5), TrackpadContact{2, 8, {0.5, 0.5}}}, 2},
        {"negative state", {TrackpadContact{2, -1, {0.5, 0.5}}}, 2},
        {"x beyond 1", {made(1, 0.5, 0.5), made(2, 1.0001, 0.5)}, 2},
        {"y below 0", {made(2, 0.5, -0.01)}, 2},
        {"position not a number", {made(2, nan, 0.5)}, 2},
        {"duplicate identifiers", {made(2, 0.5, 0.5), made(2, 0.6, 0.6)}, 2},
        {"time not finite", {made(2, 0.5, 0.5)}, std::numeric_limits<double>::infinity()},
        {"time going back", {made(2, 0.5, 0.5)}, 0.5},
    };
    for (const auto& item : rejected) {
        TrackpadContactFrames frames;
        touchesOf(frames, {made(1, 0.5, 0.5)}, 1.0);
        EXPECT_FALSE(frames.consume(item.contacts, item.time).has_value()) << item.name;
        // A rejected frame at time 2 must not move the clock, or the next frame at 1.0 would look
        // like time going back. That next frame also shows that a repeated timestamp is accepted;
        // only an earlier one is refused.
        EXPECT_EQ(frames.lastTimestamp(), 1.0) << item.name;
        // The finger is still followed: the next good frame reports it as moved.
        EXPECT_EQ(touchesOf(frames, {touching(1, 0.5, 0.5)}, 1.0),
                  (std::vector<AppSwitchTouch>{{1, {0.5, 0.5}, Phase::moved}}))
            << item.name;
    }

    TrackpadContactFrames frames;
    EXPECT_EQ(touchesOf(frames, sixteen, 0).size(), 16u);
}

TEST(TrackpadContactFrames, ResetForgetsFingersAndPriming) {
    TrackpadContactFrames frames;
    // Time 5 is later than the frame sent after the reset at time 1. That frame is accepted only
    // because reset also forgets the last timestamp.
    touchesOf(frames, {made(1, 0.5, 0.5)}, 5);
    frames.reset();
    EXPECT_FALSE(frames.primed());
    EXPECT_FALSE(frames.lastTimestamp().has_value());
    // After a reset the finger counts as already resting.
    EXPECT_TRUE(touchesOf(frames, {touching(1, 0.5, 0.5)}, 1).empty());
}
