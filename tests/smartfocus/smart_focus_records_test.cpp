/*
 * Pins down the plain value types that the rest of the feature passes around: kinds with their
 * fixed properties, events with their times, targets used as set keys, and presentations with
 * their remaining display time. A kind supplies the display time that limits a presentation, so
 * the table of kinds and the last test depend on the same numbers. All times here are plain
 * seconds handed in by the caller, with no clock involved.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "smartfocus/smart_focus_event.h"
#include "smartfocus/smart_focus_kind.h"

namespace perchlight {
namespace {

TEST(SmartFocusKindTest, TableOfKinds) {
    // Expected properties of one kind. The name is used in both directions, to text and back.
    struct Row {
        SmartFocusKind kind;
        const char* name;
        int priority;
        double duration;
        bool urgent;
        bool keepsIndicator;
    };
    // The rows must follow the order of allSmartFocusKinds, since the loop pairs them by index.
    // The two flags are separate: agentBlocked and reminderDue keep the indicator without being
    // urgent.
    const Row rows[] = {
        {SmartFocusKind::mediaStarted, "mediaStarted", 30, 5, false, false},
        {SmartFocusKind::agentWorking, "agentWorking", 10, 3, false, false},
        {SmartFocusKind::agentBlocked, "agentBlocked", 80, 8, false, true},
        {SmartFocusKind::agentDone, "agentDone", 50, 5, false, false},
        {SmartFocusKind::timerWarning, "timerWarning", 40, 5, false, false},
        {SmartFocusKind::timerFinished, "timerFinished", 100, 8, true, true},
        {SmartFocusKind::pomodoroFinished, "pomodoroFinished", 75, 8, false, false},
        {SmartFocusKind::calendarSoon, "calendarSoon", 70, 8, false, false},
        {SmartFocusKind::calendarNow, "calendarNow", 95, 8, true, true},
        {SmartFocusKind::reminderDue, "reminderDue", 60, 5, false, true},
    };
    // Has to stop the test on a mismatch, because the loop below indexes both sequences with one
    // counter. It also makes a newly added kind fail here until it gets a row.
    ASSERT_EQ(std::size(rows), allSmartFocusKinds.size());
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(allSmartFocusKinds[index], row.kind);  // declaration order
        EXPECT_EQ(toString(row.kind), row.name);
        EXPECT_EQ(smartFocusKindFromString(row.name), row.kind);
        EXPECT_EQ(priority(row.kind), row.priority);
        EXPECT_EQ(duration(row.kind), row.duration);
        EXPECT_EQ(isUrgent(row.kind), row.urgent);
        EXPECT_EQ(keepsIndicator(row.kind), row.keepsIndicator);
    }
    // Parsing wants the exact name: other capitals, a trailing space, a mere prefix and the empty
    // string all give nullopt.
    for (const char* other : {"", "MediaStarted", "mediaStarted ", "calendar", "indicator"}) {
        EXPECT_EQ(smartFocusKindFromString(other), std::nullopt) << other;
    }
}

TEST(SmartFocusEventTest, TimesAreAStartAndTwoOffsets) {
    // Both offsets count from creation, not from each other: 100 + 30 = 130 for ready and 100 +
    // 420 = 520 for expiry.
    const SmartFocusEvent event("calendar:x:1.0:1.0:soon", {CornerApp::calendar, "x"}, SmartFocusKind::calendarSoon,
                                "Soon · Standup", 100, 30, 420);
    EXPECT_EQ(event.createdAt(), 100);
    EXPECT_EQ(event.readyAt(), 130);
    EXPECT_EQ(event.expiresAt(), 520);
    EXPECT_EQ(event.title(), "Soon · Standup");

    const SmartFocusEvent same = event;
    EXPECT_EQ(event, same);
    // Differs from the event above in the last offset alone, 421 against 420, so equality has to
    // look at the times as well as the id.
    EXPECT_NE(event, SmartFocusEvent("calendar:x:1.0:1.0:soon", {CornerApp::calendar, "x"},
                                     SmartFocusKind::calendarSoon, "Soon · Standup", 100, 30, 421));
}

TEST(SmartFocusTargetTest, EqualityAndHashCoverTheItem) {
    const SmartFocusTarget card{CornerApp::timer, std::nullopt};
    const SmartFocusTarget alsoCard{CornerApp::timer, std::nullopt};
    const SmartFocusTarget emptyItem{CornerApp::timer, ""};
    const SmartFocusTarget other{CornerApp::pomodoro, std::nullopt};
    EXPECT_EQ(card, alsoCard);
    EXPECT_NE(card, emptyItem);  // an empty item is still an item
    EXPECT_NE(card, other);

    // Six entries collapse to four, as the two cards are equal and so are the two media targets.
    // This needs equal targets to have equal hashes, or duplicates would stay.
    std::unordered_set<SmartFocusTarget> targets{
        card, alsoCard, emptyItem, other, {CornerApp::media, "1:a"}, {CornerApp::media, "1:a"}};
    EXPECT_EQ(targets.size(), 4u);
}

TEST(SmartFocusPresentationTest, RemainingIsLimitedToTheDisplayTime) {
    const SmartFocusEvent finished("timer:K:finished", {CornerApp::timer, std::nullopt}, SmartFocusKind::timerFinished,
                                   "Timer finished", 0, 0, 1000);
    // Without a deadline the presentation is paused and reports its stored 12 seconds, cut to the
    // 8 that timerFinished is displayed; the time passed in plays no part.
    const SmartFocusPresentation paused{finished, CornerApp::media, std::nullopt, 12};
    EXPECT_TRUE(paused.isPaused());
    EXPECT_EQ(paused.remaining(500), 8);

    // With a deadline the result is the deadline minus now, held between 0 and 8: 50 - 47 = 3, 50
    // - 30 = 20 becomes 8, and 50 - 60 = -10 becomes 0.
    const SmartFocusPresentation running{finished, CornerApp::media, 50.0, 8};
    EXPECT_FALSE(running.isPaused());
    EXPECT_EQ(running.remaining(47), 3);
    EXPECT_EQ(running.remaining(30), 8);  // a deadline further away than the display time
    EXPECT_EQ(running.remaining(60), 0);  // past the deadline
}

}  // namespace
}  // namespace perchlight
