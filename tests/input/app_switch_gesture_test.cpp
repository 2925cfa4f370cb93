/*
 * Plays made-up touch frames, with explicit times, to the recogniser of a three- or four-finger
 * double tap, and checks when the second lift completes it. A driver builds whole taps for the
 * common path, while hand-written frames cover late landings, drift and fingers that land again.
 * Mouse presses and releases go to the same gesture object, which decides whether a click belongs
 * to a tap. No real clock is involved, so times must not run backwards within one recogniser.
 */
#include "input/app_switch_gesture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace perchlight;
using Phase = AppSwitchTouch::Phase;

namespace {

// Measured from the lift of the first tap to the landing of the second.
constexpr double interval = 0.5;  // the desktop's double-click time
const Point pointer{100, 100};

// Drives a recogniser with whole taps: fingers at the given positions land in
// one frame at `start` and lift together `duration` later.
struct TapDriver {
    AppSwitchGesture gesture;
    // Grows with every finger, so each tap made here uses ids that its earlier taps did not.
    std::int64_t nextId = 1;

    explicit TapDriver(AppSwitchGesture::Fingers fingers) : gesture(fingers) {}

    // Passes the usual interval each time; a test that needs another one calls the gesture
    // directly.
    bool frame(std::vector<AppSwitchTouch> touches, double time, Point at = pointer) {
        return gesture.consume(touches, time, at, interval);
    }

    // Fingers stand 0.1 apart from x, so three of them centre on x + 0.1: 0.4 by default, and 0.53
    // when x is 0.43. Returns what the lifting frame reports.
    bool tap(int fingers, double start, double duration = 0.2, Point at = pointer, double x = 0.3) {
        std::vector<AppSwitchTouch> down;
        std::vector<AppSwitchTouch> up;
        for (int index = 0; index < fingers; ++index) {
            const std::int64_t id = nextId++;
            down.push_back({id, {x + 0.1 * index, 0.5}, Phase::began});
            up.push_back({id, {x + 0.1 * index, 0.5}, Phase::ended});
        }
        // Landing must never complete a double tap; only the lift can.
        EXPECT_FALSE(frame(down, start, at));
        return frame(up, start + duration, at);
    }
};

}  // namespace

TEST(AppSwitchGesture, ThreeFingerDoubleTapWithinTheInterval) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    EXPECT_FALSE(driver.tap(3, 0.0));
    EXPECT_TRUE(driver.tap(3, 0.5));  // lands 0.3 s after the first lift
    // Completing the pair uses up the first tap. The third tap lands 0.3 s after the lift at 0.7,
    // within the interval, and still completes nothing.
    EXPECT_FALSE(driver.gesture.firstTap().has_value());
    // A third tap starts a new pair.
    EXPECT_FALSE(driver.tap(3, 1.0));
}

TEST(AppSwitchGesture, LateSecondTapBecomesTheFirstOfANewPair) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    EXPECT_FALSE(driver.tap(3, 0.0));
    // The late tap is kept as a new first one: it lifts at 1.0, and the tap at 1.3 lands 0.3 s
    // later.
    EXPECT_FALSE(driver.tap(3, 0.8));  // 0.6 s after the first lift
    EXPECT_TRUE(driver.tap(3, 1.3));
}

TEST(AppSwitchGesture, InvalidTapsNeverCompleteADoubleTap) {
    struct Case {
        const char* name;
        std::function<bool(TapDriver&)> secondTap;  // runs after a valid first tap at 0
    };
    // Each case breaks one condition and keeps the rest within bounds. The hand-written contacts
    // last at most 0.2 s, for example, so their length is not what rejects them.
    const std::vector<Case> cases = {
        {"lasts 0.36 s", [](TapDriver& d) { return d.tap(3, 0.5, 0.36); }},
        {"four fingers", [](TapDriver& d) { return d.tap(4, 0.5); }},
        {"two fingers", [](TapDriver& d) { return d.tap(2, 0.5); }},
        {"pointer 13 points from the first tap",
         [](TapDriver& d) {
             return d.tap(3, 0.5, 0.2, {113, 100});
         }},
        {"finger centre 0.13 from the first tap", [](TapDriver& d) { return d.tap(3, 0.5, 0.2, pointer, 0.43); }},
        {"third finger lands 0.13 s after the first",
         [](TapDriver& d) {
             d.frame({{10, {0.3, 0.5}, Phase::began}, {11, {0.4, 0.5}, Phase::began}}, 0.5);
             // Fingers still on the pad are listed again as moved, even when their positions have
             // not changed. Only the third one is new, 0.13 s after the others.
             d.frame({{10, {0.3, 0.5}, Phase::moved}, {11, {0.4, 0.5}, Phase::moved}, {12, {0.5, 0.5}, Phase::began}},
                     0.63);
             return d.frame(
                 {{10, {0.3, 0.5}, Phase::ended}, {11, {0.4, 0.5}, Phase::ended}, {12, {0.5, 0.5}, Phase::ended}}, 0.7);
         }},
        {"finger drifts 0.04",
         [](TapDriver& d) {
             d.frame({{10, {0.3, 0.5}, Phase::began}, {11, {0.4, 0.5}, Phase::began}, {12, {0.5, 0.5}, Phase::began}},
                     0.5);
             // One finger shifts from 0.3 to 0.34 while the others stay put, so drift is judged
             // for a single finger.
             d.frame({{10, {0.34, 0.5}, Phase::moved}, {11, {0.4, 0.5}, Phase::moved}, {12, {0.5, 0.5}, Phase::moved}},
                     0.6);
             return d.frame(
                 {{10, {0.34, 0.5}, Phase::ended}, {11, {0.4, 0.5}, Phase::ended}, {12, {0.5, 0.5}, Phase::ended}},
                 0.7);
         }},
        {"pointer moves 11 points during the tap",
         [](TapDriver& d) {
             d.frame({{10, {0.3, 0.5}, Phase::began}, {11, {0.4, 0.5}, Phase::began}, {12, {0.5, 0.5}, Phase::began}},
                     0.5);
             // The pointer is at 100 when the fingers land and at 111 when they lift.
             return d.frame(
                 {{10, {0.3, 0.5}, Phase::ended}, {11, {0.4, 0.5}, Phase::ended}, {12, {0.5, 0.5}, Phase::ended}}, 0.7,
                 {111, 100});
         }},
        {"a finger lifts and lands again",
         [](TapDriver& d) {
             d.frame({{10, {0.3, 0.5}, Phase::began}, {11, {0.4, 0.5}, Phase::began}, {12, {0.5, 0.5}, Phase::began}},
                     0.5);
             d.frame({{10, {0.3, 0.5}, Phase::ended}, {11, {0.4, 0.5}, Phase::moved}, {12, {0.5, 0.5}, Phase::moved}},
                     0.55);
             // The finger returns to the same place under a new id, so the contact has seen four
             // ids although at most three fingers were down at once.
             d.frame({{13, {0.3, 0.5}, Phase::began}, {11, {0.4, 0.5}, Phase::moved}, {12, {0.5, 0.5}, Phase::moved}},
                     0.58);
             return d.frame(
                 {{13, {0.3, 0.5}, Phase::ended}, {11, {0.4, 0.5}, Phase::ended}, {12, {0.5, 0.5}, Phase::ended}},
                 0.65);
         }},
    };
    for (const auto& item : cases) {
        TapDriver driver(AppSwitchGesture::Fingers::three);
        ASSERT_FALSE(driver.tap(3, 0.0)) << item.name;
        // The tap at 1.0 also checks that the rejected contact was not kept as a first tap. These
        // contacts lift between 0.65 and 0.86, which would put that tap within the interval. For
        // the two taps made elsewhere, it is again 13 points or 0.13 away.
        EXPECT_FALSE(item.secondTap(driver)) << item.name;
        // An invalid contact also forgets the first tap.
        EXPECT_FALSE(driver.tap(3, 1.0)) << item.name;
    }
}

TEST(AppSwitchGesture, FourFingerRecogniserTakesFourFingers) {
    TapDriver driver(AppSwitchGesture::Fingers::four);
    EXPECT_FALSE(driver.tap(4, 0.0));
    EXPECT_TRUE(driver.tap(4, 0.4));
    // These two taps would pair up for a three-finger recogniser: the second lands 0.1 s after the
    // first lifts.
    EXPECT_FALSE(driver.tap(3, 1.0));
    EXPECT_FALSE(driver.tap(3, 1.3));
}

TEST(AppSwitchGesture, FingersAlreadyDownStartNothingUntilTheyLift) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    // Moved without an earlier began means the fingers were down before watching started, so no
    // contact opens. Once they have lifted, the next tap counts as a normal first one.
    const std::vector<AppSwitchTouch> resting = {
        {1, {0.3, 0.5}, Phase::moved}, {2, {0.4, 0.5}, Phase::moved}, {3, {0.5, 0.5}, Phase::moved}};
    EXPECT_FALSE(driver.frame(resting, 0));
    EXPECT_FALSE(driver.gesture.contact().has_value());
    EXPECT_FALSE(driver.frame(
        {{1, {0.3, 0.5}, Phase::ended}, {2, {0.4, 0.5}, Phase::ended}, {3, {0.5, 0.5}, Phase::ended}}, 0.1));
    EXPECT_FALSE(driver.tap(3, 0.2));
    EXPECT_TRUE(driver.tap(3, 0.6));
}

TEST(AppSwitchGesture, MalformedFramesResetEverything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<AppSwitchTouch> touches;
        double time;
        Point at;
        double interval;
    };
    // Each row spoils one input. The driver's tap ends with a frame at 0.2, so 0.1 lies in the
    // past, while the rows at time 1 are in order.
    const std::vector<Case> cases = {
        {"time going back", {}, 0.1, pointer, interval},
        {"time not finite", {}, nan, pointer, interval},
        {"pointer not finite", {}, 1, {nan, 0}, interval},
        {"interval zero", {}, 1, pointer, 0},
        {"duplicate ids", {{1, {0.5, 0.5}, Phase::began}, {1, {0.6, 0.5}, Phase::began}}, 1, pointer, interval},
        {"cancelled touch", {{1, {0.5, 0.5}, Phase::cancelled}}, 1, pointer, interval},
        {"position outside", {{1, {1.5, 0.5}, Phase::began}}, 1, pointer, interval},
    };
    for (const auto& item : cases) {
        TapDriver driver(AppSwitchGesture::Fingers::three);
        driver.tap(3, 0.0);
        // Without a stored first tap, the checks that it is gone would prove nothing.
        ASSERT_TRUE(driver.gesture.firstTap().has_value());
        EXPECT_FALSE(driver.gesture.consume(item.touches, item.time, item.at, item.interval)) << item.name;
        EXPECT_FALSE(driver.gesture.firstTap().has_value()) << item.name;
        EXPECT_FALSE(driver.gesture.lastTimestamp().has_value()) << item.name;
        EXPECT_FALSE(driver.gesture.lastTapRelease().has_value()) << item.name;
    }
}

TEST(AppSwitchGesture, ClickWhileFingersAreDownBelongsToTheTap) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    driver.frame({{1, {0.3, 0.5}, Phase::began}, {2, {0.4, 0.5}, Phase::began}, {3, {0.5, 0.5}, Phase::began}}, 0);
    // The reader keeps running through the click, so the tap goes on.
    EXPECT_TRUE(driver.gesture.mouseDown(0.05, true));
    EXPECT_TRUE(driver.gesture.mouseUp());
    EXPECT_FALSE(driver.gesture.mouseUp());
    EXPECT_FALSE(driver.frame(
        {{1, {0.3, 0.5}, Phase::ended}, {2, {0.4, 0.5}, Phase::ended}, {3, {0.5, 0.5}, Phase::ended}}, 0.15));
    EXPECT_TRUE(driver.gesture.firstTap().has_value());
    EXPECT_TRUE(driver.tap(3, 0.4));
}

TEST(AppSwitchGesture, ClickWithoutTheReaderBreaksTheTapButIsStillSwallowed) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    driver.frame({{1, {0.3, 0.5}, Phase::began}, {2, {0.4, 0.5}, Phase::began}, {3, {0.5, 0.5}, Phase::began}}, 0);
    // With the reader stopped, the press is still swallowed because three fingers are down, but
    // the contact is dropped and the lift at 0.15 stores no first tap.
    EXPECT_TRUE(driver.gesture.mouseDown(0.05, false));
    EXPECT_FALSE(driver.frame(
        {{1, {0.3, 0.5}, Phase::ended}, {2, {0.4, 0.5}, Phase::ended}, {3, {0.5, 0.5}, Phase::ended}}, 0.15));
    EXPECT_FALSE(driver.gesture.firstTap().has_value());
}

TEST(AppSwitchGesture, OneFingerClickDuringAContactPasses) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    driver.frame({{1, {0.3, 0.5}, Phase::began}}, 0);
    // One finger is not the three this recogniser wants, so the press passes, and the release must
    // follow it.
    EXPECT_FALSE(driver.gesture.mouseDown(0.05, true));
    EXPECT_FALSE(driver.gesture.mouseUp());
}

TEST(AppSwitchGesture, ClickJustAfterATapBelongsToIt) {
    // Touchpads send the tap's click when the fingers lift.
    TapDriver driver(AppSwitchGesture::Fingers::three);
    driver.tap(3, 0.0);  // released at 0.2
    // Comes 0.1 s after the lift, so it belongs to the tap and leaves the first tap in place for
    // the pair completed below.
    EXPECT_TRUE(driver.gesture.mouseDown(0.3, true));
    EXPECT_TRUE(driver.gesture.mouseUp());
    EXPECT_TRUE(driver.tap(3, 0.45));

    TapDriver late(AppSwitchGesture::Fingers::three);
    late.tap(3, 0.0);
    // At 0.2 s after the lift the click is a separate one: it passes and forgets the first tap.
    // The tap at 0.5 would otherwise be in time to complete a pair.
    EXPECT_FALSE(late.gesture.mouseDown(0.4, true));
    EXPECT_FALSE(late.gesture.firstTap().has_value());
    EXPECT_FALSE(late.gesture.mouseUp());
    EXPECT_FALSE(late.tap(3, 0.5));
}

TEST(AppSwitchGesture, CancelAndInterruptForgetDifferentThings) {
    TapDriver driver(AppSwitchGesture::Fingers::three);
    driver.tap(3, 0.0);
    // Leaves a swallowed press waiting for its release. Interrupting keeps that and the time of
    // the last lift, so the release does not reach anyone without its press; cancelling drops
    // both.
    driver.gesture.mouseDown(0.25, true);
    driver.gesture.interrupt();
    EXPECT_FALSE(driver.gesture.firstTap().has_value());
    EXPECT_TRUE(driver.gesture.lastTapRelease().has_value());
    EXPECT_TRUE(driver.gesture.consumesRelease());
    driver.gesture.cancel();
    EXPECT_FALSE(driver.gesture.lastTapRelease().has_value());
    EXPECT_FALSE(driver.gesture.consumesRelease());
    EXPECT_EQ(driver.gesture.fingers(), AppSwitchGesture::Fingers::three);
}

TEST(AppSwitchGesture, FingersFromRawValueAcceptsOnlyThreeAndFour) {
    EXPECT_EQ(AppSwitchGesture::fingersFromRawValue(3), AppSwitchGesture::Fingers::three);
    EXPECT_EQ(AppSwitchGesture::fingersFromRawValue(4), AppSwitchGesture::Fingers::four);
    EXPECT_FALSE(AppSwitchGesture::fingersFromRawValue(2).has_value());
    EXPECT_FALSE(AppSwitchGesture::fingersFromRawValue(5).has_value());
}
