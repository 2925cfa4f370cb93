/*
 * Feeds wheel and touchpad scroll events to the corner's recogniser and compares the action, if
 * one results, for each event. The recogniser keeps state between events: those close in time form
 * a sequence, which holds one axis and adds up small movements until they make a step. Results
 * thus depend on order and timing, and the times are passed in by hand.
 */
#include "input/corner_wheel_recognizer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace perchlight;
using WheelAction = CornerWheelAction;

namespace {

// The time stands third here so that short entries can leave out the flags, whereas consume()
// takes it last.
struct WheelEvent {
    double dx = 0;
    double dy = 0;
    double time = 0;
    bool precise = false;
    bool inverted = false;
    bool shift = false;
    bool continuous = false;
};

// A new recogniser for each call keeps the sequences apart. Events without an action leave an
// empty entry, so results and events line up by index.
std::vector<std::optional<WheelAction>> run(const std::vector<WheelEvent>& events) {
    CornerWheelRecognizer recognizer;
    std::vector<std::optional<WheelAction>> actions;
    for (const auto& e : events)
        actions.push_back(recognizer.consume(e.dx, e.dy, e.precise, e.inverted, e.shift, e.continuous, e.time));
    return actions;
}

}  // namespace

TEST(CornerWheelRecognizer, SequencesOfEvents) {
    const auto none = std::optional<WheelAction>{};
    struct Case {
        const char* name;
        std::vector<WheelEvent> events;
        std::vector<std::optional<WheelAction>> expected;
    };
    // Some numbers behind the entries: precise deltas of 5 reach the 20 points with the fourth
    // event. Continuous scrolling multiplies by 10, so a delta of 2 gives 20. The vertical 5 at
    // 0.21 s is still in the sequence that locked the horizontal axis, so it is dropped despite
    // its size. With shift, -1 and 1 are equally large, so no axis wins.
    const std::vector<Case> cases = {
        {"notch down steps, a quick second notch waits, a third 0.25 s later steps",
         {{0, -1, 0}, {0, -1, 0.1}, {0, -1, 0.25}},
         {WheelAction::vertical(-1), none, WheelAction::vertical(-1)}},
        {"natural scrolling reports the same direction the other way round",
         {{0, 1, 0, false, true}},
         {WheelAction::vertical(-1)}},
        {"shift turns a vertical wheel horizontal", {{0, 1, 0, false, false, true}}, {WheelAction::horizontal(1)}},
        {"shift keeps a real horizontal delta", {{-1, 1, 0, false, false, true}}, {none}},
        {"continuous vertical: the sum first, then each event's own delta",
         {{0, 1, 0, false, false, false, true},
          {0, 2, 0.1, false, false, false, true},
          {0, -1, 0.3, false, false, false, true}},
         {WheelAction::scroll(10), WheelAction::scroll(20), WheelAction::scroll(-10)}},
        {"continuous scrolling ignores inverted devices",
         {{0, 1, 0, false, true, false, true}},
         {WheelAction::scroll(10)}},
        {"continuous mode still steps horizontally",
         {{1, 0, 0, false, false, false, true}},
         {WheelAction::horizontal(1)}},
        {"precise deltas step at 20 points",
         {{5, 0, 0, true}, {5, 0, 0.01, true}, {5, 0, 0.02, true}, {5, 0, 0.03, true}},
         {none, none, none, WheelAction::horizontal(1)}},
        {"events 0.3 s apart start new sequences and may change axis",
         {{0, 1, 0}, {1, 0, 0.3}, {0, -1, 0.6}},
         {WheelAction::vertical(1), WheelAction::horizontal(1), WheelAction::vertical(-1)}},
        {"the axis holds for the whole sequence", {{1, 0, 0}, {0, 5, 0.21}}, {WheelAction::horizontal(1), none}},
        {"a diagonal movement locks no axis", {{0.5, 0.5, 0, true}, {5, 5, 0.01, true}}, {none, none}},
        {"time going back starts a new sequence",
         {{0, 1, 1}, {0, 1, 0.5}},
         {WheelAction::vertical(1), WheelAction::vertical(1)}},
    };
    for (const auto& item : cases) EXPECT_EQ(run(item.events), item.expected) << item.name;
}

TEST(CornerWheelRecognizer, NonFiniteInputResets) {
    CornerWheelRecognizer recognizer;
    // Half a notch leaves something behind to reset, which the assertion confirms.
    recognizer.consume(0, 0.5, false, false, false, false, 0);
    ASSERT_TRUE(recognizer.lastEvent.has_value());
    EXPECT_FALSE(recognizer.consume(std::numeric_limits<double>::quiet_NaN(), 1, false, false, false, false, 0.1));
    EXPECT_EQ(recognizer, CornerWheelRecognizer{});
    // Without the reset, 0.1 s after the last event would still be the same sequence.
    EXPECT_TRUE(recognizer.beginsSequence(0.1));
}

TEST(CornerWheelRecognizer, BeginsSequenceAfterAGapOrGoingBack) {
    CornerWheelRecognizer recognizer;
    EXPECT_TRUE(recognizer.beginsSequence(5));
    // Too small for a step, but it still counts as the last event from which the gap is measured.
    recognizer.consume(0, 0.1, true, false, false, false, 5);
    // A gap of exactly 0.25 s still belongs to the sequence; 0.26 s no longer does.
    EXPECT_FALSE(recognizer.beginsSequence(5.25));
    EXPECT_TRUE(recognizer.beginsSequence(5.26));
    EXPECT_TRUE(recognizer.beginsSequence(4.9));
}
