/*
 * Exercises the press-and-hold control that completes a reminder after two seconds. Mouse and key
 * events start or end a hold, while the tests set a fake clock and call the tick themselves, so
 * time moves only as they choose. Changes to the hold are reported after the event has been
 * handled, so a test must let the event loop run before reading them, whereas the control's own
 * state can be read at once. The tests also cover what ends a hold early: release, leaving the
 * control, other input in the window, changed values and lost focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "reminders/reminder_hold_control.h"
#include "reminders_test_support.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

// A window with the control over a row's circle and a neighbour that
// records what reaches it.
class HoldRig : public ::testing::Test {
protected:
    // Counts presses and wheel turns that arrive, which shows that the control only watches the
    // window's events and lets them through.
    class Neighbour : public QWidget {
    public:
        using QWidget::QWidget;
        int presses = 0;
        int wheels = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        void wheelEvent(QWheelEvent*) override { ++wheels; }
    };

    void SetUp() override {
        ensureWidgetsApplication();
        windowHolder = std::make_unique<QWidget>();
        QWidget& window = *windowHolder;
        window.resize(200, 100);
        // The window owns the control and the neighbour as their parent, so the plain pointers
        // need no delete. The clock reads the fixture's now at the time of each call.
        control = new ReminderHoldControl([this] { return now; }, &window);
        control->setGeometry(0, 0, 22, 28);
        neighbour = new Neighbour(&window);
        neighbour->setGeometry(50, 0, 100, 100);
        control->onChange = [this](const ReminderCompletionHold& hold) { reported.push_back(hold); };
        control->onComplete = [this] { ++completions; };
        control->apply(item, viewport, PlayerCorner::left, true);
        window.show();
    }

    void press() { QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, 10)); }
    void release() { QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(10, 10)); }
    // The clock has to be set before the tick, because the tick reads it to work out how long the
    // hold has lasted.
    void tickAt(double time) {
        now = time;
        control->holdTick();
    }
    // Runs the queued onChange reports; without it, reported still lacks the latest change.
    void deliver() { QCoreApplication::processEvents(); }
    bool idle() const { return control->hold() == ReminderCompletionHold{}; }

    std::unique_ptr<QWidget> windowHolder;
    ReminderHoldControl* control = nullptr;
    Neighbour* neighbour = nullptr;
    double now = 100;
    ReminderItem item = reminders_test::item("r1", "l", "Water plants");
    ReminderViewport viewport{88, 3, 0};
    std::vector<ReminderCompletionHold> reported;
    int completions = 0;
};

}  // namespace

TEST_F(HoldRig, EarlyReleaseEmptiesTheRingWithoutCompleting) {
    EXPECT_EQ(control->accessibleValue(), "Hold for 2 seconds");
    press();
    EXPECT_TRUE(control->isTicking());
    EXPECT_TRUE(control->watchesEvents());
    EXPECT_TRUE(reported.empty());  // delivered after the event, never inside it
    deliver();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].startedAt, 100);

    tickAt(100.5);
    // The remaining time is rounded up: after 0.5 s, 1.5 s are left and read as 2; after 1.5 s,
    // 0.5 s is left and reads as 1.
    EXPECT_EQ(control->accessibleValue(), "2 seconds remaining");
    tickAt(101.5);
    EXPECT_EQ(control->accessibleValue(), "1 seconds remaining");
    release();
    deliver();
    EXPECT_EQ(completions, 0);
    // Cancelling is reported too, as an empty hold, so a listener drawing the ring knows to clear
    // it.
    EXPECT_TRUE(reported.back() == ReminderCompletionHold{});
    EXPECT_EQ(control->accessibleValue(), "Hold for 2 seconds");
    EXPECT_FALSE(control->isTicking());
    EXPECT_FALSE(control->watchesEvents());
}

TEST_F(HoldRig, CompletesOnceAtTwoSecondsAndResetsOnRelease) {
    press();
    tickAt(101.9);
    EXPECT_EQ(completions, 0);
    tickAt(102.3);
    EXPECT_EQ(completions, 1);
    // The tick came at 2.3 s, but elapsed is capped at 2.
    EXPECT_EQ(control->hold().elapsed, 2);
    EXPECT_TRUE(control->hold().isComplete);
    EXPECT_FALSE(control->isTicking());
    EXPECT_EQ(control->accessibleValue(), "Hold for 2 seconds");
    tickAt(104);  // held on: nothing more
    EXPECT_EQ(completions, 1);
    // A completed hold stays complete while the button is down, which stops it from completing
    // again; the release returns it to idle.
    release();
    deliver();
    EXPECT_TRUE(reported.back() == ReminderCompletionHold{});
    EXPECT_TRUE(idle());
}

TEST_F(HoldRig, RightClickAndWheelInTheWindowCancelWithoutBeingSwallowed) {
    press();
    // The click goes to the neighbour and not to the control, so the cancel depends on the control
    // watching the window's events during a hold.
    QTest::mousePress(neighbour, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(control->isTicking());
    EXPECT_EQ(neighbour->presses, 1);

    press();
    EXPECT_TRUE(control->hold().isHolding());
    QWheelEvent wheel(QPointF(5, 5), neighbour->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(neighbour, &wheel);
    EXPECT_TRUE(idle());
    EXPECT_EQ(neighbour->wheels, 1);

    // A right-click in another window leaves the hold running.
    press();
    // A separate top-level window, so its clicks must not count as input in the control's own
    // window.
    QWidget other;
    other.resize(50, 50);
    other.show();
    QTest::mousePress(&other, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(control->hold().isHolding());
}

TEST_F(HoldRig, DraggingOutChangedValuesOrDisablingCancel) {
    press();
    QTest::mouseMove(control, QPoint(15, 15));
    EXPECT_TRUE(control->hold().isHolding());
    // An x of 40 lies beyond the control's width of 22, with the left button still held as in a
    // drag.
    QMouseEvent out(QEvent::MouseMove, QPointF(40, 10), control->mapToGlobal(QPointF(40, 10)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &out);
    EXPECT_TRUE(idle());

    press();
    // The row may have moved under the pointer, so a changed viewport ends the hold, while
    // applying equal values, as below, must not.
    control->apply(item, ReminderViewport{88, 3, 14}, PlayerCorner::left, true);  // scrolled
    EXPECT_TRUE(idle());

    press();
    control->apply(item, ReminderViewport{88, 3, 14}, PlayerCorner::left, true);  // unchanged
    EXPECT_TRUE(control->hold().isHolding());
    control->apply(item, ReminderViewport{88, 3, 14}, PlayerCorner::left, false);
    EXPECT_TRUE(idle());
    EXPECT_EQ(control->toolTip(), "Completion unavailable");
    press();
    EXPECT_TRUE(idle());  // disabled: a press starts nothing
}

TEST_F(HoldRig, SpaceHoldsAndEscapeOrReleaseCancels) {
    QTest::keyPress(control, Qt::Key_Space);
    EXPECT_EQ(control->input(), ReminderHoldControl::Input::keyboard);
    QTest::keyPress(control, Qt::Key_Space, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(control, &repeat);
    EXPECT_EQ(control->hold().startedAt, 100);  // a repeat does not start again
    QTest::keyPress(control, Qt::Key_Escape);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(control->input());

    QTest::keyPress(control, Qt::Key_Space);
    EXPECT_TRUE(control->hold().isHolding());
    QTest::keyRelease(control, Qt::Key_Space);
    // On a key release the control cannot yet tell a real release from half of a repeat pair, so
    // it waits for a short grace before ending the hold.
    EXPECT_TRUE(control->hold().isHolding()) << "a repeat's press may still follow";
    tickAt(100.1);  // past the grace, no press came: the key's own release
    EXPECT_TRUE(idle());

    // Without the keyboard focus, a keyboard hold ends at the next tick.
    QTest::keyPress(control, Qt::Key_Space);
    tickAt(100.2);
    EXPECT_TRUE(idle());
}

// Space held down with the key repeating: marked repeats, and the X server's
// release-and-press pairs of one timestamp where it cannot mark them.
TEST_F(HoldRig, SpaceHeldWithKeyRepeatCompletes) {
    // A keyboard hold ends at the next tick without focus, so the test needs an active window and
    // skips where the platform gives none.
    QApplication::setActiveWindow(windowHolder.get());
    control->setFocus();
    if (!control->hasFocus() || !windowHolder->isActiveWindow()) GTEST_SKIP() << "no active window here";
    // Events are built by hand because the control pairs a release with the following press by
    // timestamp, which has to be set exactly.
    auto send = [this](QEvent::Type type, unsigned long timestamp, bool marked) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), marked);
        key.setTimestamp(timestamp);
        QApplication::sendEvent(control, &key);
    };
    for (const bool marked : {true, false}) {
        reported.clear();
        completions = 0;
        // The clock goes back to 100 for the second pass, which works because the first pass ended
        // with its hold released.
        now = 100;
        send(QEvent::KeyPress, 1000, false);
        // 30 repeats a second for 2.1 s, each a release and a press of one instant.
        for (int repeat = 1; repeat <= 63; ++repeat) {
            // Repeats are 33 ms apart, so the 61st tick, at 2.013 s, completes the hold. Two more
            // pairs follow it and must neither restart the hold nor complete it again.
            const unsigned long timestamp = 1000 + static_cast<unsigned long>(repeat) * 33;
            send(QEvent::KeyRelease, timestamp, marked);
            send(QEvent::KeyPress, timestamp, marked);
            deliver();
            tickAt(100 + repeat * 0.033);
        }
        EXPECT_EQ(completions, 1) << (marked ? "marked repeats" : "unmarked repeat pairs");
        EXPECT_TRUE(control->hold().isComplete) << "completed, not restarted";
        // No press follows this release, so the tick one second later treats it as real and clears
        // the completed hold, ready for the next pass.
        send(QEvent::KeyRelease, 4000, false);
        tickAt(now + 1);
        EXPECT_EQ(completions, 1);
    }

    // A real release, then a new press later: the first hold ends, a new one starts.
    now = 200;
    send(QEvent::KeyPress, 5000, false);
    tickAt(201.9);
    send(QEvent::KeyRelease, 6900, false);
    tickAt(201.92);  // within the grace: neither cancelled nor completed
    EXPECT_TRUE(control->hold().isHolding());
    // By now 2.1 s have passed since the start at 200, enough to complete. The pending release has
    // to be settled before the elapsed time is checked, or a key let go at 1.9 s would still
    // complete the reminder.
    tickAt(202.1);  // no press followed: the release was real, before the 2 seconds were up
    EXPECT_TRUE(idle());
    EXPECT_EQ(completions, 1);
    send(QEvent::KeyPress, 7000, false);
    send(QEvent::KeyRelease, 7100, false);
    send(QEvent::KeyPress, 7200, false);  // pressed again at another instant: a new hold
    EXPECT_EQ(control->hold().startedAt, 202.1);
    EXPECT_EQ(control->input(), ReminderHoldControl::Input::keyboard);
}

TEST_F(HoldRig, ReadsItsPurposeForAssistiveTechnology) {
    // The name carries the reminder's title, so that a screen reader can tell the controls of
    // different rows apart.
    EXPECT_EQ(control->accessibleName(), "Hold to complete Water plants");
    EXPECT_EQ(control->toolTip(), "Hold for 2 seconds to complete; release to cancel");
    EXPECT_EQ(control->accessibleDescription().toStdString(), ReminderHoldControl::helpText);
}
