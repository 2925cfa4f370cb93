/*
 * Exercises the policy that decides which event is previewed, when, and for how long. Events enter
 * through offer, and advance then applies expiry, settings, interaction and quiet time for a given
 * moment and starts or ends the preview. The policy is told the time and reads no clock, so the
 * tests call advance with increasing numbers and check exact boundaries. nextWake reports when the
 * next advance is worth making, and the tests compare it with the moment at which something really
 * changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "smartfocus/smart_focus_policy.h"

namespace perchlight {
namespace {

// The id doubles as the title. An event is ready at its time plus the delay, but its lifetime runs
// from the time itself: at 0 with delay 1 and lifetime 10 it is ready at 1 and expires at 10.
SmartFocusEvent makeEvent(const std::string& id, SmartFocusKind kind, double at, CornerApp app,
                          std::optional<std::string> item = std::nullopt, double delay = 0, double lifetime = 1000) {
    return SmartFocusEvent(id, SmartFocusTarget{app, std::move(item)}, kind, id, at, delay, lifetime);
}

std::vector<std::string> ids(const std::vector<SmartFocusEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.id());
    return result;
}

class SmartFocusPolicyTest : public testing::Test {
protected:
    SmartFocusPolicyTest() { settings.enabled = true; }

    // The argument order differs from the policy's own advance: interacting and current come
    // before minimized and visible here, so that the common cases stay short. Take care when
    // moving a call from one form to the other.
    void advance(double now, bool interacting = false, std::optional<SmartFocusTarget> current = std::nullopt,
                 bool minimized = false, bool visible = true) {
        policy.advance(now, settings, enabledApps, visible, minimized, interacting, current);
    }
    // Empty when nothing is previewed, so it compares unequal to any expected id without touching
    // a missing presentation.
    std::optional<std::string> shownID() const {
        if (!policy.presentation()) return std::nullopt;
        return policy.presentation()->event.id();
    }

    SmartFocusPolicy policy;
    SmartFocusSettings settings;
    // The settings' modes and this set are separate conditions; an event needs both its mode and
    // its card.
    std::set<CornerApp> enabledApps{CornerApp::media,    CornerApp::agents,   CornerApp::timer,
                                    CornerApp::pomodoro, CornerApp::calendar, CornerApp::reminders};
};

TEST_F(SmartFocusPolicyTest, PendingEventsLeaveWithTheirCardExpiryOrMode) {
    // The three events each have a different reason to go: this one expires at 50, the second
    // loses its card and the third has its mode switched off.
    policy.offer(makeEvent("a", SmartFocusKind::reminderDue, 0, CornerApp::reminders, "r1", 0, 50));
    policy.offer(makeEvent("b", SmartFocusKind::agentDone, 0, CornerApp::agents, "x", 0, 1000));
    policy.offer(makeEvent("c", SmartFocusKind::pomodoroFinished, 0, CornerApp::pomodoro, std::nullopt, 0, 1000));
    settings.setMode(CornerApp::pomodoro, SmartFocusMode::off);
    enabledApps.erase(CornerApp::agents);
    advance(50);  // "a" expires exactly now
    EXPECT_TRUE(policy.events().empty());
    // Leaving the list must not count as having been shown.
    EXPECT_TRUE(policy.presentedIDs().empty());

    policy.offer(makeEvent("d", SmartFocusKind::timerFinished, 60, CornerApp::timer));
    enabledApps.clear();
    advance(61);
    EXPECT_TRUE(policy.events().empty());
    EXPECT_FALSE(policy.presentation());
}

TEST_F(SmartFocusPolicyTest, IdentifiersAreAcceptedOnce) {
    const auto event = makeEvent("r", SmartFocusKind::reminderDue, 0, CornerApp::reminders, "r1", 0, 10);
    policy.offer(event);
    policy.offer(event);
    EXPECT_EQ(ids(policy.events()), std::vector<std::string>{"r"});

    advance(20);  // expired
    EXPECT_TRUE(policy.events().empty());
    // A new time under an old id is still refused, because the id is remembered after the event
    // itself has expired.
    policy.offer(makeEvent("r", SmartFocusKind::reminderDue, 20, CornerApp::reminders, "r1", 0, 10));
    EXPECT_TRUE(policy.events().empty());

    // Dismissed and acknowledged ids stay refused as well.
    policy.offer(makeEvent("s", SmartFocusKind::reminderDue, 20, CornerApp::reminders, "r2"));
    policy.dismissAll();
    policy.offer(makeEvent("s", SmartFocusKind::reminderDue, 21, CornerApp::reminders, "r2"));
    EXPECT_TRUE(policy.events().empty());
}

TEST_F(SmartFocusPolicyTest, NonFiniteTimesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The three offers put the bad value in the time, the delay and the lifetime in turn. NaN
    // compares false with everything, so once accepted such an event could not be ordered or
    // expired properly.
    policy.offer(makeEvent("a", SmartFocusKind::agentDone, nan, CornerApp::agents, "x"));
    policy.offer(makeEvent("b", SmartFocusKind::agentDone, 0, CornerApp::agents, "y", inf));
    policy.offer(makeEvent("c", SmartFocusKind::agentDone, 0, CornerApp::agents, "z", 0, inf));
    EXPECT_TRUE(policy.events().empty());
    EXPECT_TRUE(policy.seenIDs().empty());  // a refused event does not burn its id

    policy.offer(makeEvent("d", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    // A bad clock value must neither present the waiting event nor drop it; it is still pending
    // after both calls.
    advance(nan);
    EXPECT_FALSE(policy.presentation());
    advance(inf);
    EXPECT_FALSE(policy.presentation());
    EXPECT_EQ(policy.events().size(), 1u);
}

TEST_F(SmartFocusPolicyTest, ANewerOccurrenceReplacesTheSameTargetAndKind) {
    // Replacement needs the same target and the same kind. "w" shares the item text but belongs to
    // another card, and "m3" names another item, so "m2" displaces just "m1" and joins at the end.
    // The displaced id stays remembered.
    policy.offer(makeEvent("m1", SmartFocusKind::mediaStarted, 0, CornerApp::media, "1:a"));
    policy.offer(makeEvent("w", SmartFocusKind::agentWorking, 0, CornerApp::agents, "1:a"));
    policy.offer(makeEvent("m2", SmartFocusKind::mediaStarted, 1, CornerApp::media, "1:a"));
    policy.offer(makeEvent("m3", SmartFocusKind::mediaStarted, 2, CornerApp::media, "2:b"));
    EXPECT_EQ(ids(policy.events()), (std::vector<std::string>{"w", "m2", "m3"}));
    EXPECT_EQ(policy.seenIDs(), (std::deque<std::string>{"m1", "w", "m2", "m3"}));
}

TEST_F(SmartFocusPolicyTest, BoundsOfPendingEventsAndRememberedIdentifiers) {
    for (int index = 0; index < 65; ++index) {
        const std::string id = "e" + std::to_string(index);
        // The extra argument offers e0 as already presented, which allows the check below that its
        // mark disappears when the 65th event pushes it out.
        policy.offer(makeEvent(id, SmartFocusKind::reminderDue, index, CornerApp::reminders, id), index == 0);
    }
    ASSERT_EQ(policy.events().size(), 64u);
    EXPECT_EQ(policy.events().front().id(), "e1");
    EXPECT_EQ(policy.events().back().id(), "e64");
    EXPECT_FALSE(policy.presentedIDs().contains("e0"));  // presented ids follow the pending list

    // These events share one target and kind, so each replaces the one before, while their ids
    // still accumulate: 65 from the first loop and 447 here make 512.
    for (int index = 65; index < 512; ++index) {
        policy.offer(makeEvent("e" + std::to_string(index), SmartFocusKind::agentDone, 0, CornerApp::agents, "a"));
    }
    ASSERT_EQ(policy.seenIDs().size(), 512u);
    policy.offer(makeEvent("e0", SmartFocusKind::agentDone, 0, CornerApp::agents, "a"));
    EXPECT_NE(policy.events().back().id(), "e0");  // still remembered

    // One id over the limit drops the oldest, e0, which leaves e1 at the front.
    policy.offer(makeEvent("e512", SmartFocusKind::agentDone, 0, CornerApp::agents, "a"));  // the 513th
    EXPECT_EQ(policy.seenIDs().size(), 512u);
    EXPECT_EQ(policy.seenIDs().front(), "e1");
    policy.offer(makeEvent("e0", SmartFocusKind::agentDone, 0, CornerApp::agents, "a"));
    EXPECT_EQ(policy.events().back().id(), "e0");  // forgotten, so accepted again
}

TEST_F(SmartFocusPolicyTest, EventsOfOneKindWithinASecondAreShownTogether) {
    // At 101.6 the newest, c, is chosen. a and b are 1.6 and 1.1 seconds older, outside the
    // one-second group, and d is not ready until 105.
    policy.offer(makeEvent("soon-a", SmartFocusKind::calendarSoon, 100, CornerApp::calendar, "a"));
    policy.offer(makeEvent("soon-b", SmartFocusKind::calendarSoon, 100.5, CornerApp::calendar, "b"));
    policy.offer(makeEvent("soon-c", SmartFocusKind::calendarSoon, 101.6, CornerApp::calendar, "c"));  // 1.1 s later
    policy.offer(makeEvent("soon-d", SmartFocusKind::calendarSoon, 100, CornerApp::calendar, "d", 5));  // not ready
    advance(101.6);
    ASSERT_EQ(shownID(), "soon-c");
    // Grouping is measured from the shown one: b is 1.1 s away, d is not ready.
    EXPECT_EQ(policy.presentedIDs(), (std::set<std::string>{"soon-c"}));

    // A separate policy, so the ids seen above don't matter. Here the two events are 0.5 seconds
    // apart and both are ready, so one preview covers both and both are marked as presented.
    SmartFocusPolicy pair;
    pair.offer(makeEvent("soon-a", SmartFocusKind::calendarSoon, 100, CornerApp::calendar, "a"));
    pair.offer(makeEvent("soon-b", SmartFocusKind::calendarSoon, 100.5, CornerApp::calendar, "b"));
    pair.advance(101, settings, enabledApps, true, false, false, std::nullopt);
    ASSERT_TRUE(pair.presentation());
    EXPECT_EQ(pair.presentation()->event.id(), "soon-b");  // same priority: the newer one
    EXPECT_EQ(pair.presentedIDs(), (std::set<std::string>{"soon-a", "soon-b"}));
    EXPECT_TRUE(pair.indicators().empty());
}

TEST_F(SmartFocusPolicyTest, PreviewOrderIsPriorityThenNewestThenId) {
    // "b" is offered before "a" at the same time, so the expected order can't come from insertion.
    // "later" is not ready until 500 but is listed all the same, ahead of the newer agentDone
    // events because its kind ranks higher.
    policy.offer(makeEvent("b", SmartFocusKind::agentDone, 10, CornerApp::agents, "2"));
    policy.offer(makeEvent("a", SmartFocusKind::agentDone, 10, CornerApp::agents, "1"));
    policy.offer(makeEvent("newer", SmartFocusKind::agentDone, 11, CornerApp::agents, "3"));
    policy.offer(makeEvent("urgent", SmartFocusKind::timerFinished, 0, CornerApp::timer));
    policy.offer(makeEvent("later", SmartFocusKind::reminderDue, 0, CornerApp::reminders, "r", 500));
    EXPECT_EQ(ids(policy.indicators()), (std::vector<std::string>{"urgent", "later", "newer", "a", "b"}));
}

TEST_F(SmartFocusPolicyTest, OrdinaryPreviewsAreSpacedUrgentOnesAreNot) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    ASSERT_EQ(shownID(), "done");
    // The next ordinary preview may start 30 seconds after this one began at 0, not after it
    // ended.
    EXPECT_EQ(policy.nextOrdinaryPeek(), 30);

    advance(6);  // the 5-second preview ended
    EXPECT_FALSE(policy.presentation());
    // Ready at 7 and valid until 106, so at 10 the spacing alone holds it back, and nextWake gives
    // 30.
    policy.offer(makeEvent("media", SmartFocusKind::mediaStarted, 6, CornerApp::media, "1:a", 1, 100));
    advance(10);
    EXPECT_FALSE(policy.presentation());
    EXPECT_EQ(policy.nextWake(10, settings, true), 30);

    policy.offer(makeEvent("finished", SmartFocusKind::timerFinished, 12, CornerApp::timer));
    advance(12);
    EXPECT_EQ(shownID(), "finished");
    // 12 + 30. The media event therefore has to wait beyond the 30 it was promised before.
    EXPECT_EQ(policy.nextOrdinaryPeek(), 42);  // urgent previews move the spacing too

    advance(20);  // timer preview (8 s) ended
    advance(41.9);
    EXPECT_FALSE(policy.presentation());
    // The spacing ends exactly at 42, and the media event is still within its lifetime.
    advance(42);
    EXPECT_EQ(shownID(), "media");
}

TEST_F(SmartFocusPolicyTest, UrgentEventsPreemptByRank) {
    // Stands for what the user had open before any preview; later replacements must still lead
    // back to it.
    const SmartFocusTarget user{CornerApp::reminders, std::nullopt};
    policy.offer(makeEvent("soon", SmartFocusKind::calendarSoon, 0, CornerApp::calendar, "a"));
    advance(0, false, user);
    ASSERT_EQ(shownID(), "soon");
    EXPECT_EQ(policy.presentation()->returnApp, CornerApp::reminders);

    // What the corner shows now is the previewed card; the return card stays.
    const SmartFocusTarget previewed{CornerApp::calendar, "a"};
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 1, CornerApp::agents, "x"));
    // calendarNow outranks the running calendarSoon preview and replaces it at 2, with its own 8
    // seconds giving the deadline 10. The agentDone event offered just before does not compete.
    policy.offer(makeEvent("now-a", SmartFocusKind::calendarNow, 2, CornerApp::calendar, "a"));
    advance(2, false, previewed);
    ASSERT_EQ(shownID(), "now-a");
    EXPECT_EQ(policy.presentation()->returnApp, CornerApp::reminders);
    EXPECT_EQ(policy.presentation()->deadline, 10);
    EXPECT_TRUE(policy.presentedIDs().contains("soon"));

    policy.offer(makeEvent("now-b", SmartFocusKind::calendarNow, 3, CornerApp::calendar, "b"));
    advance(3, false, previewed);
    EXPECT_EQ(shownID(), "now-a");  // one calendarNow does not replace another
    // "now-b" is ready but can't interrupt, so the next useful moment is the end of "now-a", not
    // now.
    EXPECT_EQ(policy.nextWake(3, settings, true), 10);

    // timerFinished ranks above calendarNow, so it does interrupt. It starts at 4 and ends at 12.
    policy.offer(makeEvent("timer", SmartFocusKind::timerFinished, 4, CornerApp::timer));
    advance(4, false, previewed);
    ASSERT_EQ(shownID(), "timer");
    EXPECT_EQ(policy.presentation()->returnApp, CornerApp::reminders);

    // One advance both ends the timer preview and starts the waiting one. "now-a" is not repeated,
    // although it was cut short, because it has already been presented.
    advance(12.5, false, SmartFocusTarget{CornerApp::timer, std::nullopt});  // the timer preview ended
    EXPECT_EQ(shownID(), "now-b");  // urgent, so not held back by the spacing
}

TEST_F(SmartFocusPolicyTest, InteractionPausesThenQuietThenResumes) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    ASSERT_EQ(policy.presentation()->deadline, 5);

    // The preview would have ended at 5, so 3 seconds are saved and the deadline is cleared.
    advance(2, /*interacting=*/true);
    ASSERT_TRUE(policy.presentation());
    EXPECT_TRUE(policy.presentation()->isPaused());
    EXPECT_EQ(policy.presentation()->savedRemaining, 3);
    EXPECT_TRUE(policy.blocked());
    EXPECT_EQ(policy.nextWake(2, settings, true), 1000);  // only the expiry while blocked

    // Further advances during the same interaction must not eat into the saved time.
    advance(8, true);
    EXPECT_EQ(policy.presentation()->savedRemaining, 3);

    // The quiet time runs from the first advance without interaction: 12 + 5 = 17. The preview
    // stays paused until then.
    advance(12);  // interaction ended
    EXPECT_EQ(policy.quietUntil(), 17);
    EXPECT_TRUE(policy.presentation()->isPaused());
    EXPECT_EQ(policy.nextWake(12, settings, true), 17);

    advance(16.9);
    EXPECT_TRUE(policy.presentation()->isPaused());
    // At 17 the 3 saved seconds start to run, giving the deadline 20.
    advance(17);
    EXPECT_EQ(policy.presentation()->deadline, 20);
    EXPECT_EQ(policy.nextWake(17, settings, true), 20);
    advance(19.9);
    EXPECT_TRUE(policy.presentation());
    advance(20);
    EXPECT_FALSE(policy.presentation());
}

TEST_F(SmartFocusPolicyTest, APausedPreviewWithNoTimeLeftEndsWhenItWouldResume) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    // Deadline 5 minus 6 is negative, so the saved time is clamped to 0. The preview is kept while
    // the user is interacting with it.
    advance(6, true);  // the deadline had passed when the interaction began
    ASSERT_TRUE(policy.presentation());
    EXPECT_EQ(policy.presentation()->savedRemaining, 0);
    advance(7);
    // Quiet ends at 7 + 5 = 12. Resuming with 0 seconds left would end at that same instant, so
    // the preview simply closes.
    EXPECT_EQ(policy.nextWake(7, settings, true), 12);
    advance(12);
    EXPECT_FALSE(policy.presentation());
}

TEST_F(SmartFocusPolicyTest, ManualSelectionOnlyExtendsTheQuietTime) {
    struct Case {
        double quietBefore;
        double at;
        double quietAfter;
    };
    // A selection asks for 15 seconds of quiet. At 100 that is 115, earlier than the 120 already
    // set, so 120 stays; at 110 it is 125 and wins; from no quiet time, 3 gives 18.
    for (const Case& c : {Case{120, 100, 120}, Case{120, 110, 125}, Case{0, 3, 18}}) {
        SmartFocusPolicy fresh;
        // Selecting 15 seconds before the wanted value sets the starting quiet time through the
        // public interface.
        if (c.quietBefore > 0) fresh.manualSelection(c.quietBefore - SmartFocusPolicy::selectionGrace);
        fresh.manualSelection(c.at);
        EXPECT_EQ(fresh.quietUntil(), c.quietAfter) << c.at;
    }

    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    // A selection ends the preview at once, without waiting for an advance, and sets the quiet
    // time to 1 + 15 = 16.
    policy.manualSelection(1);
    EXPECT_FALSE(policy.presentation());
    policy.offer(makeEvent("finished", SmartFocusKind::timerFinished, 2, CornerApp::timer));
    advance(15.9);
    EXPECT_FALSE(policy.presentation());  // not even urgent events during the quiet time
    EXPECT_EQ(policy.nextWake(15.9, settings, true), 16);
    advance(16);
    EXPECT_EQ(shownID(), "finished");
}

TEST_F(SmartFocusPolicyTest, AHeldCardStopsNewPreviewsButKeepsTheList) {
    // The held card is not the event's own card, and the event is urgent; neither lets it through.
    settings.heldApp = CornerApp::media;
    policy.offer(makeEvent("finished", SmartFocusKind::timerFinished, 0, CornerApp::timer, std::nullopt, 0, 60));
    advance(1);
    EXPECT_FALSE(policy.presentation());
    EXPECT_EQ(ids(policy.indicators()), std::vector<std::string>{"finished"});
    // With previews held back, expiry at 0 + 60 is the one change still to come.
    EXPECT_EQ(policy.nextWake(1, settings, true), 60);  // only its expiry
    advance(60);
    EXPECT_TRUE(policy.indicators().empty());
}

TEST_F(SmartFocusPolicyTest, AMinimisedCornerLetsARunningPreviewFinish) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    policy.offer(makeEvent("finished", SmartFocusKind::timerFinished, 1, CornerApp::timer));
    // Being minimised neither ends the running preview nor lets the urgent event replace it.
    advance(1, false, std::nullopt, /*minimized=*/true);
    EXPECT_EQ(shownID(), "done");
    advance(5, false, std::nullopt, true);
    EXPECT_FALSE(policy.presentation());
    // With the first preview over, the urgent event still may not start until the corner is
    // restored at 7.
    advance(6, false, std::nullopt, true);
    EXPECT_FALSE(policy.presentation());
    advance(7);
    EXPECT_EQ(shownID(), "finished");
}

TEST_F(SmartFocusPolicyTest, WhatTheCornerAlreadyShowsCountsAsShown) {
    policy.offer(makeEvent("blocked", SmartFocusKind::agentBlocked, 0, CornerApp::agents, "x"));
    policy.offer(makeEvent("due", SmartFocusKind::reminderDue, 0, CornerApp::reminders, "r"));
    // The corner shows exactly the target of "blocked", so that event is marked as presented
    // without a preview, and the same advance goes on to preview "due".
    advance(0, false, SmartFocusTarget{CornerApp::agents, "x"});
    EXPECT_EQ(shownID(), "due");
    EXPECT_TRUE(policy.presentedIDs().contains("blocked"));
    // agentBlocked keeps its place in the activity list after being shown.
    EXPECT_EQ(ids(policy.indicators()), (std::vector<std::string>{"blocked", "due"}));

    SmartFocusPolicy other;
    other.offer(makeEvent("blocked", SmartFocusKind::agentBlocked, 0, CornerApp::agents, "x"));
    // The same card without the item doesn't match, so the user may not have seen agent "x" and
    // the preview goes ahead.
    other.advance(0, settings, enabledApps, true, false, false, SmartFocusTarget{CornerApp::agents, std::nullopt});
    EXPECT_TRUE(other.presentation());  // the card alone is not the same target
}

TEST_F(SmartFocusPolicyTest, SwitchingOffEndsThePreview) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    // The change takes effect at the next advance, although the preview's 5 seconds are not over.
    settings.setMode(CornerApp::agents, SmartFocusMode::off);
    advance(1);
    EXPECT_FALSE(policy.presentation());

    SmartFocusPolicy hidden;
    hidden.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    // The settings are shared with the first half of the test, so the mode has to be restored
    // before the second policy can show anything.
    settings.setMode(CornerApp::agents, SmartFocusMode::peek);
    hidden.advance(0, settings, enabledApps, true, false, false, std::nullopt);
    hidden.advance(1, settings, enabledApps, /*visible=*/false, false, false, std::nullopt);
    EXPECT_FALSE(hidden.presentation());
    settings.enabled = false;
    // Switched off means no wake at all, whatever is still pending.
    EXPECT_EQ(hidden.nextWake(1, settings, true), std::nullopt);
}

TEST_F(SmartFocusPolicyTest, AcknowledgedTargetsEndTheirPreviewAtTheNextAdvance) {
    policy.offer(makeEvent("blocked", SmartFocusKind::agentBlocked, 0, CornerApp::agents, "x"));
    // Same kind and time but another target, so acknowledging one must leave the other in the
    // list.
    policy.offer(makeEvent("other", SmartFocusKind::agentBlocked, 0, CornerApp::agents, "y"));
    advance(0);
    ASSERT_TRUE(policy.presentation());
    // Takes a copy, and reads it from the presentation so that the test doesn't depend on which of
    // the two was chosen.
    const auto shown = policy.presentation()->event.target();
    policy.acknowledge(shown);
    EXPECT_TRUE(policy.presentation());  // acknowledge alone does not end it
    EXPECT_EQ(policy.events().size(), 1u);
    advance(1);
    EXPECT_FALSE(policy.presentation());
}

TEST_F(SmartFocusPolicyTest, TimerWarningsPeekOnlyWhenAllowed) {
    // The warning is listed without being previewed, and since the setting forbids a preview, its
    // expiry at 100 is all that nextWake has to report.
    policy.offer(makeEvent("warning", SmartFocusKind::timerWarning, 0, CornerApp::timer, std::nullopt, 0, 100));
    advance(0);
    EXPECT_FALSE(policy.presentation());
    EXPECT_EQ(ids(policy.indicators()), std::vector<std::string>{"warning"});
    EXPECT_EQ(policy.nextWake(0, settings, true), 100);

    // The event was not used up by being passed over, so allowing warnings later still previews it
    // at the next advance.
    settings.peekTimerWarning = true;
    advance(1);
    EXPECT_EQ(shownID(), "warning");
}

TEST_F(SmartFocusPolicyTest, NextWakeCoversReadinessAndNothingWhenIdle) {
    EXPECT_EQ(policy.nextWake(0, settings, true), std::nullopt);

    policy.offer(makeEvent("media", SmartFocusKind::mediaStarted, 0, CornerApp::media, "1:a", 1, 10));
    advance(0);
    // Readiness at 1 comes before expiry at 10. If the caller says it can't present, readiness is
    // of no use and the expiry remains.
    EXPECT_EQ(policy.nextWake(0, settings, true), 1);
    EXPECT_EQ(policy.nextWake(0, settings, false), 10);  // cannot present: only the expiry

    settings.enabled = false;
    EXPECT_EQ(policy.nextWake(0, settings, true), std::nullopt);
}

TEST_F(SmartFocusPolicyTest, ResetForgetsEverything) {
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 0, CornerApp::agents, "x"));
    advance(0);
    // Ends the preview and sets a quiet time of 16, while the preview at 0 had set the spacing to
    // 30. Both are therefore non-zero before the reset.
    policy.manualSelection(1);
    policy.reset();
    EXPECT_FALSE(policy.presentation());
    EXPECT_TRUE(policy.events().empty());
    EXPECT_TRUE(policy.seenIDs().empty());
    EXPECT_EQ(policy.quietUntil(), 0);
    EXPECT_EQ(policy.nextOrdinaryPeek(), 0);
    // The same id is accepted again, because the reset also cleared the remembered ids.
    policy.offer(makeEvent("done", SmartFocusKind::agentDone, 2, CornerApp::agents, "x"));
    EXPECT_EQ(policy.events().size(), 1u);
}

}  // namespace
}  // namespace perchlight
