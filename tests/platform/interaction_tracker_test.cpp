/*
 * Checks how the tracker counts open windows and in which order it signals, using plain objects
 * that are sent Show and Hide events by hand. The events are delivered directly, inside show() and
 * hide(), so each check can follow at once and no test has to spin the event loop.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHideEvent>
#include <QShowEvent>

#include "platform/interaction_tracker.h"
#include "event_loop.h"

using namespace perchlight;

namespace {

// Stands in for a menu or popover window: what the tracker reads of one is
// its Show and Hide events and its "visible" property.
void show(QObject& window) {
    // The property changes before the event is sent, so a tracker that reads it while handling the
    // event finds the new state.
    window.setProperty("visible", true);
    QShowEvent event;
    QCoreApplication::sendEvent(&window, &event);
}

void hide(QObject& window) {
    window.setProperty("visible", false);
    QHideEvent event;
    QCoreApplication::sendEvent(&window, &event);
}

// The connections capture `this` and last as long as the tracker, so a recorder must not be copied
// or moved. The tests declare it after the tracker and before the windows: a window destroyed at
// the end of a test while still shown then finds the log alive.
struct Recorder {
    std::vector<std::string> log;
    explicit Recorder(CornerInteractionTracker& tracker) {
        QObject::connect(&tracker, &CornerInteractionTracker::interactionBegan,
                         [this](QObject*) { log.push_back("began"); });
        QObject::connect(&tracker, &CornerInteractionTracker::interactionEnded,
                         [this](QObject*) { log.push_back("ended"); });
        QObject::connect(&tracker, &CornerInteractionTracker::popoverWillShow,
                         [this](QObject*) { log.push_back("popover"); });
    }
};

}  // namespace

TEST(CornerInteractionTrackerTest, CountsAWindowFromShowToHideAndForgetsItWhenDestroyed) {
    ensureCoreApplication();
    CornerInteractionTracker tracker;
    Recorder recorder(tracker);
    auto window = std::make_unique<QObject>();
    QObject other;
    tracker.track(window.get());
    tracker.track(&other);
    EXPECT_FALSE(tracker.isActive());

    show(*window);
    show(*window);  // a second Show without a Hide counts once
    show(other);
    EXPECT_EQ(tracker.activeCount(), 2);
    hide(other);
    EXPECT_EQ(tracker.activeCount(), 1);
    show(other);

    // Destroyed while shown and never hidden: the interaction still ends.
    window.reset();
    // One and not zero: the destroyed window takes only its own interaction with it.
    EXPECT_EQ(tracker.activeCount(), 1);
    hide(other);
    EXPECT_FALSE(tracker.isActive());
    // In order: `window` shown, `other` shown, hidden and shown again, `window` destroyed, `other`
    // hidden. The repeated Show adds no entry.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"began", "began", "ended", "began", "ended", "ended"}));
    EXPECT_TRUE(tracker.isTracking(&other));
}

TEST(CornerInteractionTrackerTest, AWindowAlreadyShownCountsAtOnceAndTrackingTwiceCountsOnce) {
    ensureCoreApplication();
    CornerInteractionTracker tracker;
    QObject window;
    // No Show event is sent, so the tracker can learn of this window only from its property, when
    // track() is called.
    window.setProperty("visible", true);
    tracker.track(&window);
    tracker.track(&window);
    EXPECT_EQ(tracker.activeCount(), 1);
    // A single Hide must bring the count to zero, so the second track() may not have left a count
    // of its own behind.
    hide(window);
    EXPECT_FALSE(tracker.isActive());
}

TEST(CornerInteractionTrackerTest, APopoverAnnouncesEveryShowBeforeItsInteractionBegins) {
    ensureCoreApplication();
    CornerInteractionTracker tracker;
    Recorder recorder(tracker);
    QObject popover;
    QObject menu;
    tracker.trackPopover(&popover);
    tracker.track(&menu);
    show(popover);
    show(menu);
    hide(popover);
    show(popover);
    // Each show of the popover logs "popover" and then "began"; the menu, tracked plainly, logs
    // "began" alone.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"popover", "began", "began", "ended", "popover", "began"}));
}

TEST(CornerInteractionTrackerTest, ClearForgetsEverythingAndSurvivesWindowsGoingAway) {
    ensureCoreApplication();
    auto tracker = std::make_unique<CornerInteractionTracker>();
    auto window = std::make_unique<QObject>();
    tracker->track(window.get());
    show(*window);
    tracker->clear();
    EXPECT_FALSE(tracker->isActive());
    EXPECT_FALSE(tracker->isTracking(window.get()));
    // The window is still alive and gets both events, but after clear() they must not count.
    hide(*window);
    show(*window);
    EXPECT_FALSE(tracker->isActive());

    // The tracker goes first, then a window it followed.
    tracker->track(window.get());
    // The window is still marked visible, so the tracker goes away in the middle of an
    // interaction. Destroying the window afterwards must not call back into it.
    tracker.reset();
    window.reset();
}
