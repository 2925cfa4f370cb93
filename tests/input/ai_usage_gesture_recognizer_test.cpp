/*
 * Feeds lists of scroll events to the recogniser and compares the answer to each event with an
 * expected optional action. Sideways travel steps providers and vertical travel steps accounts, at
 * most once between one begin and the next. Travel adds up inside the recogniser, so the order of
 * events matters, and a second test compares its inner state directly.
 */
#include "input/ai_usage_gesture_recognizer.h"

#include <gtest/gtest.h>

#include "scroll_events.h"

using namespace perchlight;
using GestureAction = AIUsageGestureAction;

TEST(AIUsageGestureRecognizer, OneStepPerGesture) {
    const auto none = std::optional<GestureAction>{};
    const auto began = ScrollPhase::began;
    struct Case {
        const char* name;
        std::vector<ScrollEvent> events;
        std::vector<std::optional<GestureAction>> expected;
    };
    // Deltas accumulate: 20 + 25 = 45 passes 42 on the third event, and the further 5 fires
    // nothing. Vertically, -15 - 20 = -35 passes 32. After a step, only a new begin allows
    // another.
    const std::vector<Case> cases = {
        {"sideways 50 points steps providers once at 42",
         {{0, 0, began}, {20, 0}, {25, 0}, {5, 0}},
         {none, none, GestureAction::provider(1), none}},
        {"natural scrolling flips it",
         {{0, 0, began},
          {20, 0, ScrollPhase::changed, true, false, true},
          {25, 0, ScrollPhase::changed, true, false, true}},
         {none, none, GestureAction::provider(-1)}},
        {"vertical steps accounts at 32", {{0, -15, began}, {0, -20}}, {none, GestureAction::account(-1)}},
        {"lock and step in one event", {{0, 40, began}}, {GestureAction::account(1)}},
        {"a changed event without began does nothing", {{50, 0}}, {none}},
        {"a diagonal locks no axis until one side dominates",
         {{20, 20, began}, {20, 0}, {30, 0}},
         {none, none, GestureAction::provider(1)}},
        {"momentum after firing changes nothing",
         {{45, 0, began}, {0, 100, ScrollPhase::changed, true, true}, {0, 0, ScrollPhase::ended}, {0, 40, began}},
         {GestureAction::provider(1), none, none, GestureAction::account(1)}},
        {"a wheel event does nothing", {{0, 0, began}, {0, 50, ScrollPhase::changed, false}}, {none, none}},
        {"phase none moves nothing", {{0, 0, began}, {50, 0, ScrollPhase::none}}, {none, none}},
    };
    for (const auto& item : cases) {
        // A fresh recogniser for each case, so no travel or lock leaks into the next.
        AIUsageGestureRecognizer recognizer;
        EXPECT_EQ(runScrollEvents(recognizer, item.events), item.expected) << item.name;
    }
}

TEST(AIUsageGestureRecognizer, IgnoredEventsLeaveTheStateAlone) {
    AIUsageGestureRecognizer recognizer;
    runScrollEvents(recognizer, {{10, 2, ScrollPhase::began}});
    // A copy, taken while a gesture is under way with some travel, so that any change made by the
    // wheel or momentum event would show.
    const auto before = recognizer.recognizer;
    runScrollEvents(recognizer, {{100, 0, ScrollPhase::changed, false}, {100, 0, ScrollPhase::changed, true, true}});
    EXPECT_EQ(recognizer.recognizer, before);
    recognizer.reset();
    EXPECT_EQ(recognizer.recognizer, PlayerGestureRecognizer{});
}
