/*
 * Feeds scripted scroll events to the recognizer and compares its answer to each one. A gesture
 * opens with began, collects movement until one axis locks, and then either browses once sideways
 * or scrolls by vertical deltas. The table covers these paths with a list of events and an equally
 * long list of answers, while the last test reads the recognizer's own fields after a gesture has
 * ended.
 */
#include "input/reminder_scroll_recognizer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scroll_events.h"

using namespace perchlight;
using ScrollAction = ReminderScrollAction;

TEST(ReminderScrollRecognizer, GestureTable) {
    const auto none = std::optional<ScrollAction>{};
    const auto began = ScrollPhase::began;
    const auto ended = ScrollPhase::ended;
    const double nan = std::nan("");
    ScrollEvent momentum{0, -7, ScrollPhase::none, true, true};
    ScrollEvent invertedMove{40, 0, ScrollPhase::changed, true, false, true};
    struct Case {
        const char* name;
        std::vector<ScrollEvent> events;
        std::vector<std::optional<ScrollAction>> expected;
    };
    // In the first row the sideways totals run 5, 9, 29, 43, so the browse comes with the fourth
    // event, and the later 30 and -90 get no answer. In the vertical row the totals are 5 and then
    // 9: the lock answers with the whole 9, and the next event with its own delta of 2.
    const std::vector<Case> cases = {
        {"sideways: lock at 9, one browse at 42, nothing after",
         {{5, 0, began}, {4, 0}, {20, 0}, {14, 0}, {30, 0}, {-90, 0}},
         {none, none, none, ScrollAction::browse(1), none, none}},
        {"backwards browses -1", {{-10, 0, began}, {-40, 0}}, {none, ScrollAction::browse(-1)}},
        {"natural scrolling flips the step", {{2, 0, began}, invertedMove}, {none, ScrollAction::browse(-1)}},
        {"a diagonal start locks nothing", {{6, 6, began}}, {none}},
        {"vertical lock answers the whole movement, then each delta",
         {{3, 5, began}, {0, 4}, {1, 2}},
         {none, ScrollAction::scroll(9), ScrollAction::scroll(2)}},
        {"momentum after a vertical gesture keeps scrolling",
         {{0, 10, began}, {0, 0, ended}, momentum, momentum},
         {ScrollAction::scroll(10), none, ScrollAction::scroll(-7), ScrollAction::scroll(-7)}},
        {"momentum after a horizontal gesture does nothing",
         {{50, 0, began}, {0, 0, ended}, momentum},
         {ScrollAction::browse(1), none, none}},
        {"changed without began does nothing", {{50, 0}, {0, 50}}, {none, none}},
        {"cancelled resets until the next began",
         {{0, 10, began}, {0, 0, ScrollPhase::cancelled}, {0, 10}, {0, 10, began}},
         {ScrollAction::scroll(10), none, none, ScrollAction::scroll(10)}},
        {"a new gesture may browse again",
         {{50, 0, began}, {0, 0, ended}, {50, 0, began}},
         {ScrollAction::browse(1), none, ScrollAction::browse(1)}},
        {"a delta that is not a number resets",
         {{0, 10, began}, {nan, 0}, {0, 10}},
         {ScrollAction::scroll(10), none, none}},
        {"phase none answers nothing", {{0, 10, began}, {0, 10, ScrollPhase::none}}, {ScrollAction::scroll(10), none}},
    };
    for (const Case& c : cases) {
        // A fresh recognizer for each row, since a locked axis or an open gesture would carry over
        // into the next one.
        ReminderScrollRecognizer recognizer;
        EXPECT_EQ(runScrollEvents(recognizer, c.events), c.expected) << c.name;
    }
}

TEST(ReminderScrollRecognizer, EndedKeepsAxisAndTotalsForMomentum) {
    ReminderScrollRecognizer recognizer;
    runScrollEvents(recognizer, {{0, 12, ScrollPhase::began}, {0, 0, ScrollPhase::ended}});
    // Momentum arrives after ended, so the axis must outlive the gesture while active already
    // reads false.
    EXPECT_FALSE(recognizer.active);
    EXPECT_EQ(recognizer.axis, ScrollAxis::vertical);
    EXPECT_EQ(recognizer.y, 12);
}
