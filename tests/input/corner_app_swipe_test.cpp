/*
 * Drives the recogniser that takes a three-finger system swipe away from the desktop when the
 * fingers landed over the corner, and turns it into one step between apps. Two streams meet in it:
 * consume() receives touch frames and builds up a contact, then handle() receives system events
 * and decides whether to swallow each one and whether it yields a step. Touches therefore have to
 * come first, and the times of both streams share one clock. The tests pass these times in by
 * hand, so nothing here waits. The last test covers the monitor that owns a recogniser and reports
 * a status.
 */
#include "input/corner_app_swipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "input/experimental_app_swipe_monitor.h"

using namespace perchlight;
using Phase = AppSwitchTouch::Phase;
using Decision = CornerAppSwipe::Decision;

namespace {

// handle() takes event type, subtype, axis, phase and time in that order. The first four are plain
// integers, so a swapped pair would still compile.
constexpr std::int64_t swipeEvent = CornerAppSwipe::swipeEventType;
constexpr std::int64_t gesture = CornerAppSwipe::gestureEventType;
constexpr std::int64_t spaces = CornerAppSwipe::spacesSwipeSubtype;

// Ids count up from firstId in the order of xs, and dx and dy shift the given positions. Calling
// it again with the same xs and a later phase thus describes the same fingers after a movement.
std::vector<AppSwitchTouch> fingers(const std::vector<double>& xs, Phase phase, double dx = 0, double dy = 0,
                                    std::int64_t firstId = 1) {
    std::vector<AppSwitchTouch> touches;
    for (std::size_t index = 0; index < xs.size(); ++index)
        touches.push_back({firstId + static_cast<std::int64_t>(index), {xs[index] + dx, 0.5 + dy}, phase});
    return touches;
}

// Three fingers land over the corner at 10.0 and move left by `dx` at 10.1.
CornerAppSwipe landedAndMoved(double dx, double dy = 0, bool inside = true) {
    CornerAppSwipe recognizer;
    // Enabling comes before the first touch, so that the recogniser sees the fingers land.
    recognizer.setEnabled(true);
    recognizer.consume(fingers({0.4, 0.5, 0.6}, Phase::began), 10.0, inside);
    recognizer.consume(fingers({0.4, 0.5, 0.6}, Phase::moved, dx, dy), 10.1, inside);
    return recognizer;
}

}  // namespace

TEST(CornerAppSwipe, TakesOverALeftwardSwipeBegunOverTheCornerAndStepsOnce) {
    auto recognizer = landedAndMoved(-0.06, 0.03);
    EXPECT_TRUE(recognizer.keepsContactStream());
    // The start of the swipe is swallowed without a step. The step waits for a later event of the
    // same swipe.
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 1, 10.2), (Decision{true, std::nullopt}));
    EXPECT_TRUE(recognizer.isIntercepting());
    // While intercepting, accompanying gesture events of the swipe's subtype or of subtype 0 are
    // swallowed as well. Subtype 5 belongs to something else and passes through.
    EXPECT_EQ(recognizer.handle(gesture, spaces, 0, 0, 10.21), (Decision{true, std::nullopt}));
    EXPECT_EQ(recognizer.handle(gesture, 0, 0, 0, 10.21), (Decision{true, std::nullopt}));
    EXPECT_EQ(recognizer.handle(gesture, 5, 0, 0, 10.21), (Decision{false, std::nullopt}));
    // The first phase 2 event delivers the step: left by 0.06 gives 1. The repeat at 10.25 is
    // swallowed without another, and phase 4 ends the interception and drops the contact.
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 2, 10.22), (Decision{true, 1}));
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 2, 10.25), (Decision{true, std::nullopt}));
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 4, 10.3), (Decision{true, std::nullopt}));
    EXPECT_FALSE(recognizer.isIntercepting());
    EXPECT_FALSE(recognizer.contact().has_value());
    // The next system swipe without fresh touches is the desktop's own.
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 1, 10.4), (Decision{false, std::nullopt}));
}

TEST(CornerAppSwipe, RightwardSwipeStepsBack) {
    auto recognizer = landedAndMoved(0.07);
    recognizer.handle(swipeEvent, spaces, 1, 1, 10.2);
    // No phase 2 came in between, so the closing event delivers the step itself. Rightward
    // movement gives -1.
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 4, 10.25), (Decision{true, -1}));
}

TEST(CornerAppSwipe, SwipesThatAreNotTakenOver) {
    struct Case {
        const char* name;
        std::function<CornerAppSwipe()> make;
        double beginAt;
    };
    // Each entry spoils one condition and starts the swipe soon enough that age is not the cause,
    // except where age is the point: 10.31 is 0.21 s after the last touches at 10.1. The late
    // third finger lands at 10.2 and the swipe begins at 10.25, so the 0.2 s between first and
    // third finger is what counts there.
    const std::vector<Case> cases = {
        {"pointer outside the corner", [] { return landedAndMoved(-0.06, 0, false); }, 10.2},
        {"system swipe more than 0.2 s after the last touches", [] { return landedAndMoved(-0.06); }, 10.31},
        {"a fourth finger",
         [] {
             auto r = landedAndMoved(0);
             r.consume({{1, {0.4, 0.5}, Phase::moved},
                        {2, {0.5, 0.5}, Phase::moved},
                        {3, {0.6, 0.5}, Phase::moved},
                        {4, {0.7, 0.5}, Phase::began}},
                       10.12, true);
             // Back to three fingers, yet the contact stays spoilt: having had a fourth finger is
             // not forgotten when it leaves.
             r.consume(fingers({0.4, 0.5, 0.6}, Phase::moved), 10.13, true);
             return r;
         },
         10.2},
        {"a finger landing 0.2 s after the first",
         [] {
             CornerAppSwipe r;
             r.setEnabled(true);
             r.consume(fingers({0.4, 0.5}, Phase::began), 10.0, true);
             r.consume({{1, {0.4, 0.5}, Phase::moved}, {2, {0.5, 0.5}, Phase::moved}, {3, {0.6, 0.5}, Phase::began}},
                       10.2, true);
             return r;
         },
         10.25},
        {"a finger landing after another lifted",
         [] {
             auto r = landedAndMoved(0);
             r.consume({{1, {0.4, 0.5}, Phase::ended}, {2, {0.5, 0.5}, Phase::moved}, {3, {0.6, 0.5}, Phase::moved}},
                       10.11, true);
             // The count is three again, but finger 4 has replaced finger 1, so this is no longer
             // the group that landed together.
             r.consume({{4, {0.4, 0.5}, Phase::began}, {2, {0.5, 0.5}, Phase::moved}, {3, {0.6, 0.5}, Phase::moved}},
                       10.12, true);
             return r;
         },
         10.2},
        {"recogniser disabled",
         [] {
             auto r = landedAndMoved(-0.06);
             r.setEnabled(false);
             return r;
         },
         10.2},
        {"a cancelled touch drops the contact",
         [] {
             auto r = landedAndMoved(-0.06);
             r.consume({{1, {0.4, 0.5}, Phase::cancelled}}, 10.15, true);
             return r;
         },
         10.2},
    };
    for (const auto& item : cases) {
        auto recognizer = item.make();
        EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 1, item.beginAt), (Decision{false, std::nullopt}))
            << item.name;
        EXPECT_FALSE(recognizer.isIntercepting()) << item.name;
        // Once the start has gone to the desktop, the rest must follow it, or the desktop would be
        // left with a swipe that never continues.
        EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 2, item.beginAt + 0.01), (Decision{false, std::nullopt}))
            << item.name;
    }
}

TEST(CornerAppSwipe, SwallowedSwipesThatGiveNoStep) {
    // Both limits lie close to the swipe that stepped above. There 0.06 across and 0.03 up or down
    // was enough; 0.045 makes it too steep, and 0.05 across is too short.
    const std::vector<std::pair<const char*, std::pair<double, double>>> movements = {
        {"mostly vertical", {-0.06, 0.045}},
        {"too short", {-0.05, 0}},
    };
    for (const auto& [name, movement] : movements) {
        auto recognizer = landedAndMoved(movement.first, movement.second);
        // The takeover is decided at the start, the movement is judged afterwards. That is why a
        // swipe can be swallowed and still give nothing.
        EXPECT_TRUE(recognizer.handle(swipeEvent, spaces, 1, 1, 10.2).suppress) << name;
        EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 2, 10.22), (Decision{true, std::nullopt})) << name;
    }
    // One finger barely moving keeps the whole swipe from stepping.
    CornerAppSwipe uneven;
    uneven.setEnabled(true);
    uneven.consume(fingers({0.4, 0.5, 0.6}, Phase::began), 10.0, true);
    // The fingers move by -0.1, -0.1 and -0.01. Their mean of -0.07 would be far enough, so the
    // slow third finger has to be checked by itself.
    uneven.consume({{1, {0.3, 0.5}, Phase::moved}, {2, {0.4, 0.5}, Phase::moved}, {3, {0.59, 0.5}, Phase::moved}}, 10.1,
                   true);
    uneven.handle(swipeEvent, spaces, 1, 1, 10.2);
    EXPECT_EQ(uneven.handle(swipeEvent, spaces, 1, 2, 10.22), (Decision{true, std::nullopt}));
}

TEST(CornerAppSwipe, TurningOffDuringASwallowedSwipeKeepsSwallowingWithoutAStep) {
    auto recognizer = landedAndMoved(-0.06);
    recognizer.handle(swipeEvent, spaces, 1, 1, 10.2);
    recognizer.setEnabled(false);
    // Turning off marks the step as used up, which blocks it while the interception carries on to
    // its end. Letting the rest through would show the desktop a swipe without its start.
    EXPECT_TRUE(recognizer.hasFired());
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 2, 10.22), (Decision{true, std::nullopt}));
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 4, 10.3), (Decision{true, std::nullopt}));
    EXPECT_FALSE(recognizer.isIntercepting());
}

TEST(CornerAppSwipe, CancelledSwipeEndsWithoutAStep) {
    auto recognizer = landedAndMoved(-0.06);
    recognizer.handle(swipeEvent, spaces, 1, 1, 10.2);
    // Phase 8 closes the interception as phase 4 does, but the leftward 0.06 is thrown away.
    EXPECT_EQ(recognizer.handle(swipeEvent, spaces, 1, 8, 10.22), (Decision{true, std::nullopt}));
    EXPECT_FALSE(recognizer.isIntercepting());
}

TEST(CornerAppSwipe, ForgetsAnInterceptionAfterThreeQuietSeconds) {
    auto recognizer = landedAndMoved(-0.06);
    recognizer.handle(swipeEvent, spaces, 1, 1, 10.2);
    // The silence counts from the last event at 10.2: 2.9 s here is still within the limit, 3.1 s
    // at 13.3 is past it.
    recognizer.expire(13.1);
    EXPECT_TRUE(recognizer.isIntercepting());
    recognizer.expire(13.3);
    EXPECT_FALSE(recognizer.isIntercepting());
    EXPECT_FALSE(recognizer.contact().has_value());
    EXPECT_FALSE(recognizer.keepsContactStream());
    // The same happens on the next event after the silence.
    auto other = landedAndMoved(-0.06);
    other.handle(swipeEvent, spaces, 1, 1, 10.2);
    // After 3.8 s the old interception is dropped before the event is judged, so a phase 2 event
    // finds nothing to continue and passes.
    EXPECT_EQ(other.handle(swipeEvent, spaces, 1, 2, 14), (Decision{false, std::nullopt}));
}

TEST(CornerAppSwipe, OtherSwipeEventsAreNeverSwallowed) {
    auto recognizer = landedAndMoved(-0.06);
    // The contact is fresh and would allow a takeover, so the event alone is the reason for each
    // refusal. None of them may start an interception, which the gesture event below relies on.
    EXPECT_FALSE(recognizer.handle(swipeEvent, spaces, 2, 1, 10.2).suppress);  // vertical axis
    EXPECT_FALSE(recognizer.handle(swipeEvent, 7, 1, 1, 10.2).suppress);
    EXPECT_FALSE(recognizer.handle(gesture, spaces, 0, 0, 10.2).suppress);  // not intercepting
    // Comparisons with NaN are false, so an unusable time must not slip through as a recent one.
    EXPECT_FALSE(recognizer.handle(swipeEvent, spaces, 1, 1, std::nan("")).suppress);
}

TEST(ExperimentalAppSwipeMonitor, ReportsUnavailableWhenTurnedOn) {
    ExperimentalAppSwipeMonitor monitor;
    std::vector<ExperimentalAppSwipeMonitor::Status> changes;
    QObject::connect(&monitor, &ExperimentalAppSwipeMonitor::statusChanged,
                     [&](ExperimentalAppSwipeMonitor::Status status) { changes.push_back(status); });
    EXPECT_EQ(monitor.status(), ExperimentalAppSwipeMonitor::Status::off);
    monitor.configure(true, true);
    // The status follows the first argument, while the recogniser is enabled only when both are
    // true. This call therefore switches the recogniser off without touching the status.
    monitor.configure(true, false);  // unchanged status: no second signal
    EXPECT_EQ(monitor.status(), ExperimentalAppSwipeMonitor::Status::unavailable);
    EXPECT_FALSE(monitor.hasTap());
    EXPECT_FALSE(monitor.recognizer().isEnabled());
    monitor.configure(true, true);
    EXPECT_TRUE(monitor.recognizer().isEnabled());
    monitor.configure(false, true);
    EXPECT_FALSE(monitor.recognizer().isEnabled());
    // Four calls, two signals: one on turning on, one on turning off.
    EXPECT_EQ(changes, (std::vector{ExperimentalAppSwipeMonitor::Status::unavailable,
                                    ExperimentalAppSwipeMonitor::Status::off}));
}
