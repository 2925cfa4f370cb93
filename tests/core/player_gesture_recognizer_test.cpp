/*
 * Feeds scripted scroll events to a recognizer through runScrollEvents and checks the optional
 * action returned for each one. The sums, the locked direction and the fired state carry over from
 * event to event, so the order within a list matters. The second test compares whole recognizers
 * by value to tell events that leave the state alone from those that reset it.
 */
#include "core/player_gesture_recognizer.h"

#include <gtest/gtest.h>

#include "scroll_events.h"

#include <limits>

using namespace perchlight;
using Action = PlayerGestureAction;

TEST(PlayerGestureRecognizer, AtMostOneActionPerGesture) {
    const auto none = std::optional<Action>{};
    const auto began = ScrollPhase::began;
    const auto changed = ScrollPhase::changed;
    struct Case {
        const char* name;
        std::vector<ScrollEvent> events;
        std::vector<std::optional<Action>> expected;
    };
    // Sideways travel acts on reaching 42, that number included: 12 + 12 = 24 gives nothing, and
    // 18 more makes 42 and browses. Vertical travel acts sooner: 15 + 15 = 30 is too little, 35
    // seeks.
    const std::vector<Case> cases = {
        {"changed without began does nothing", {{50, 0}, {0, 50}}, {none, none}},
        {"20 then 25 sideways browses; more does nothing",
         {{20, 0, began}, {25, 0}, {50, 0}},
         {none, Action::browse(1), none}},
        {"inverted +45 browses back", {{45, 0, began, true, false, true}}, {Action::browse(-1)}},
        {"(12, 10) locks nothing; (12, 0) locks sideways but stays below 42",
         {{12, 10, began}, {12, 0}, {18, 0}},
         {none, none, Action::browse(1)}},
        {"vertical 15, 15, 5", {{0, 15, began}, {0, 15, changed}, {0, 5, changed}}, {none, none, Action::seek(10)}},
        {"lock and act in one event", {{0, -40, began}}, {Action::seek(-10)}},
        {"a locked sideways gesture never seeks", {{15, 0, began}, {0, 200}}, {none, none}},
        {"momentum never acts and keeps the sums",
         {{30, 0, began}, {100, 0, changed, true, true}, {12, 0}},
         {none, none, Action::browse(1)}},
        {"NaN is ignored",
         {{30, 0, began}, {std::numeric_limits<double>::quiet_NaN(), 0}, {12, 0}},
         {none, none, Action::browse(1)}},
        {"ended clears fired so the next gesture acts",
         {{45, 0, began}, {0, 0, ScrollPhase::ended}, {-45, 0, began}},
         {Action::browse(1), none, Action::browse(-1)}},
        {"a wheel never acts", {{0, 0, began}, {0, 100, changed, false}}, {none, none}},
    };
    for (const auto& item : cases) {
        // A new recognizer for each case, so no sum or lock leaks into the next.
        PlayerGestureRecognizer recognizer;
        EXPECT_EQ(runScrollEvents(recognizer, item.events), item.expected) << item.name;
    }
}

TEST(PlayerGestureRecognizer, IgnoredEventsChangeNothing) {
    PlayerGestureRecognizer recognizer;
    runScrollEvents(recognizer, {{20, 3, ScrollPhase::began}});
    // A copy taken in mid-gesture, with a sum already begun, so that a wrongly added or cleared
    // sum would show.
    const auto before = recognizer;
    runScrollEvents(recognizer, {{100, 0, ScrollPhase::changed, true, true},
                                 {100, 0, ScrollPhase::changed, false},
                                 {std::numeric_limits<double>::infinity(), 0}});
    EXPECT_EQ(recognizer, before);
    runScrollEvents(recognizer, {{0, 0, ScrollPhase::cancelled}});
    EXPECT_EQ(recognizer, PlayerGestureRecognizer{});
}
