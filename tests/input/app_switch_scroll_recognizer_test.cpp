/*
 * Runs sequences of scroll events through the recogniser that switches apps or favourites while a
 * modifier key is held. Each event gets one result: a switch, swallowed without a switch, or
 * passed through. What the first event of a sequence finds decides how the later ones are treated,
 * so the tests use short timed lists and a new recogniser for each. Wheel notches are grouped by
 * time, trackpad swipes by phase.
 */
#include "input/app_switch_scroll_recognizer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace perchlight;
using Result = AppSwitchScrollRecognizer::Result;
using Modifiers = AppSwitchShortcut::Modifiers;
using Modifier = AppSwitchScrollSettings::Modifier;

namespace {

// The defaults describe a wheel notch with Control held, so `{0, 1, 0}` is one notch up at time 0.
// Rows are filled by position, so the order of the fields matters. Settings travel with each
// event, which lets a case change them halfway.
struct Scroll {
    double dx = 0;
    double dy = 0;
    double time = 0;
    Modifiers held = Modifiers::control();
    ScrollPhase phase = ScrollPhase::none;
    bool precise = false;
    bool momentum = false;
    bool inverted = false;
    AppSwitchScrollSettings settings = AppSwitchScrollSettings::standard();
};

// A finger on the trackpad: precise, without momentum and with natural scrolling, so a negative dx
// gives a forward step.
Scroll swipe(double dx, double dy, double time, ScrollPhase phase, Modifiers held = Modifiers::control()) {
    return {dx, dy, time, held, phase, true, false, true};
}

// The glide after the fingers lift: it has no phase and is told apart by the momentum flag.
Scroll momentum(double dx, double time, Modifiers held = Modifiers::control()) {
    return {dx, 0, time, held, ScrollPhase::none, true, true, true};
}

// The recogniser is passed by reference and keeps its state, so a second call continues where the
// first ended.
std::vector<Result> run(AppSwitchScrollRecognizer& recognizer, const std::vector<Scroll>& events) {
    std::vector<Result> results;
    for (const auto& e : events) {
        results.push_back(
            recognizer.consume(e.dx, e.dy, e.precise, e.inverted, e.phase, e.momentum, e.held, e.settings, e.time));
    }
    return results;
}

const Result pass = Result::passThrough();
const Result swallow = Result::consumed();

}  // namespace

// The notch at 0.05 falls within 0.2 s of the first step and is swallowed; the one at 0.25 is past
// that and steps again.
TEST(AppSwitchScrollRecognizer, WheelNotchesWithTheKeyStepAtMostEveryFifthOfASecond) {
    AppSwitchScrollRecognizer recognizer;
    EXPECT_EQ(run(recognizer, {{0, 1, 0}, {0, 1, 0.05}, {0, 1, 0.25}}),
              (std::vector{Result::switchApps(1), swallow, Result::switchApps(1)}));
}

TEST(AppSwitchScrollRecognizer, WheelSequences) {
    const Modifiers option = Modifiers::option();
    struct Case {
        const char* name;
        std::vector<Scroll> events;
        std::vector<Result> expected;
    };
    // A gap of more than 0.25 s starts a new sequence, and 0.35 - 0.1 is not more, so the notch
    // after the key's release is still swallowed. The settings change comes at 0.21, when a step
    // would otherwise be due, so its swallowed result shows the interruption. Precise deltas add
    // up: 12 + 8 reaches 20 on the second event.
    const std::vector<Case> cases = {
        {"wheel down goes back", {{0, -1, 0}}, {Result::switchApps(-1)}},
        {"the favourites key switches favourites", {{0, 1, 0, option}}, {Result::switchFavorites(1)}},
        {"Shift beside the key still matches, and turns the wheel sideways",
         {{0, -1, 0, Modifiers::control() | Modifiers::shift()}},
         {Result::switchApps(-1)}},
        {"two keys together match nothing", {{0, 1, 0, Modifiers::control() | option}}, {pass}},
        {"no key passes through", {{0, 1, 0, Modifiers::none()}}, {pass}},
        {"notches more than 0.25 s apart each look up the key again",
         {{0, 1, 0}, {0, 1, 0.3, option}, {0, 1, 0.6, Modifiers::none()}},
         {Result::switchApps(1), Result::switchFavorites(1), pass}},
        {"a key pressed during a wheel sequence that began without it changes nothing",
         {{0, 1, 0, Modifiers::none()}, {0, 1, 0.1}},
         {pass, pass}},
        {"releasing the key mid-sequence swallows the rest",
         {{0, 1, 0}, {0, 1, 0.1, Modifiers::none()}, {0, 1, 0.35, Modifiers::none()}},
         {Result::switchApps(1), swallow, swallow}},
        {"changing the settings mid-sequence interrupts it",
         {{0, 1, 0},
          {0, 1, 0.21, Modifiers::control(), ScrollPhase::none, false, false, false,
           AppSwitchScrollSettings(Modifier::control, Modifier::shift)}},
         {Result::switchApps(1), swallow}},
        {"precise deltas without phases need 20 points",
         {{0, 12, 0, Modifiers::control(), ScrollPhase::none, true},
          {0, 8, 0.01, Modifiers::control(), ScrollPhase::none, true}},
         {swallow, Result::switchApps(1)}},
        {"natural scrolling flips the wheel",
         {{0, 1, 0, Modifiers::control(), ScrollPhase::none, false, false, true}},
         {Result::switchApps(-1)}},
    };
    for (const auto& item : cases) {
        AppSwitchScrollRecognizer recognizer;
        EXPECT_EQ(run(recognizer, item.events), item.expected) << item.name;
    }
}

TEST(AppSwitchScrollRecognizer, TrackpadSwipes) {
    const auto began = ScrollPhase::began;
    const auto changed = ScrollPhase::changed;
    const auto ended = ScrollPhase::ended;
    const Modifiers none = Modifiers::none();
    struct Case {
        const char* name;
        std::vector<Scroll> events;
        std::vector<Result> expected;
    };
    // Travel adds up to the 42-point threshold: -20 - 25 = -45 switches on the third event, and
    // the rest of the swipe, glide included, is swallowed. With the key released at -50 the
    // distance is reached but no switch follows. Once a swipe has gone vertical, a later 60 points
    // sideways does not turn it back.
    const std::vector<Case> cases = {
        {"a leftward swipe with natural scrolling switches once at 42 points",
         {swipe(0, 0, 0, began), swipe(-20, 0, 0.01, changed), swipe(-25, 0, 0.02, changed),
          swipe(-30, 0, 0.03, changed), swipe(0, 0, 0.04, ended), momentum(-10, 0.05), momentum(-5, 0.06)},
         {swallow, swallow, Result::switchApps(1), swallow, swallow, swallow, swallow}},
        {"a rightward swipe goes back",
         {swipe(0, 0, 0, began), swipe(50, 0, 0.01, changed)},
         {swallow, Result::switchApps(-1)}},
        {"releasing the key swallows the rest without switching",
         {swipe(0, 0, 0, began), swipe(-20, 0, 0.01, changed), swipe(-30, 0, 0.02, changed, none),
          swipe(0, 0, 0.03, ended, none), momentum(-10, 0.04, none)},
         {swallow, swallow, swallow, swallow, swallow}},
        {"a swipe begun without the key passes through entirely",
         {swipe(0, 0, 0, began, none), swipe(-20, 0, 0.01, changed), swipe(-30, 0, 0.02, changed), momentum(-10, 0.03)},
         {pass, pass, pass, pass}},
        {"a vertical swipe is swallowed and never switches",
         {swipe(0, 0, 0, began), swipe(0, -40, 0.01, changed), swipe(-60, 0, 0.02, changed)},
         {swallow, swallow, swallow}},
        {"Shift turns a vertical swipe sideways",
         {swipe(0, 0, 0, began, Modifiers::control() | Modifiers::shift()),
          swipe(0, -45, 0.01, changed, Modifiers::control() | Modifiers::shift())},
         {swallow, Result::switchApps(1)}},
        {"a changed event without began switches nothing", {swipe(-60, 0, 0, changed)}, {pass}},
    };
    for (const auto& item : cases) {
        AppSwitchScrollRecognizer recognizer;
        EXPECT_EQ(run(recognizer, item.events), item.expected) << item.name;
    }
}

TEST(AppSwitchScrollRecognizer, NonFiniteInputResets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One recogniser serves all the steps here, so each broken event must leave it fit for the
    // next.
    AppSwitchScrollRecognizer recognizer;
    // With the key held the broken event is swallowed, without it passed on.
    EXPECT_EQ(run(recognizer, {{nan, 0, 0}}), std::vector{swallow});
    EXPECT_EQ(run(recognizer, {{0, 0, nan, Modifiers::none()}}), std::vector{pass});
    // A gesture in progress swallows it even once the key is released.
    run(recognizer, {swipe(0, 0, 1, ScrollPhase::began)});
    EXPECT_EQ(run(recognizer, {{0, nan, 1.1, Modifiers::none(), ScrollPhase::changed, true}}), std::vector{swallow});
    // Neither the kind of input nor what it was switching survives the reset, so the interrupted
    // swipe cannot carry on.
    EXPECT_FALSE(recognizer.input().has_value());
    EXPECT_FALSE(recognizer.target().has_value());
}
