/*
 * Drives the corner's hosting view with synthetic touch frames, window events and a settable
 * clock, and checks which card ends up selected and which clicks reach the card. Touch frames go
 * from the fake reader to the view's tap gestures, while mouse, wheel and key events are sent to
 * the panel's native window, where the view can swallow them. Both paths share the fixture's
 * clock, so whether a click passes depends on how long ago the last tap was. A test reports the
 * pointer inside first, since that is what starts the reader.
 */
#include "shell/corner_hosting_view.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include "corner_input_support.h"
#include "fake_trackpad_contact_reader.h"
#include "input/experimental_app_swipe_monitor.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

// Counts the presses and releases that reach the card.
class RecordingCard final : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Qt sends the second of two quick presses as a double click, so without this override such a
    // press would look swallowed.
    void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

struct HostingFixture : CornerInputFixture {
    // The view takes ownership in the constructor; this pointer stays to feed frames and read the
    // reader's state. The view has to keep the reader alive through tearDown, because a test still
    // reads it afterwards.
    FakeTrackpadContactReader* reader = new FakeTrackpadContactReader;
    CornerHostingView* view = nullptr;
    RecordingCard* card = new RecordingCard;
    // Seconds on the view's uptime clock. Each frame sets it, and tests also set it directly to
    // place a click at a chosen distance from a tap.
    double now = 100;
    QPointF pointer{insideX, insideY};  // in panel points

    explicit HostingFixture(std::set<CornerApp> enabled = {CornerApp::media, CornerApp::pomodoro, CornerApp::reminders,
                                                           CornerApp::timer})
        : CornerInputFixture(std::move(enabled)) {
        model->preferences().setFourFingerDoubleTap(true);
        model->preferences().setFavoriteApps(FavoriteApps({CornerApp::media, CornerApp::reminders}));
        view = new CornerHostingView(*model, panel.get(), std::unique_ptr<TrackpadContactReader>(reader));
        view->setRootView(card);
        // Clock, pointer and double-click interval are replaced so that no test depends on real
        // time, the mouse or desktop settings. The callbacks read the fixture through this, so a
        // new value of now or pointer counts at once, and the fixture must not be moved or copied.
        view->setUptimeClock([this] { return now; });
        view->setCursorPosition([this] { return panel->mapToGlobal(pointer); });
        view->setDoubleClickInterval([] { return 0.5; });
        // The panel needs its native window before events can be sent to windowHandle().
        show();
    }

    // The fingers land, rest a moment and lift.
    void tap(int fingers, double start) {
        std::vector<TrackpadContact> landed;
        std::vector<TrackpadContact> resting;
        for (int finger = 0; finger < fingers; ++finger) {
            // Fingers stand 0.05 apart, so three of them land at x 0.30, 0.35 and 0.40.
            const Point at{0.3 + 0.05 * finger, 0.5};
            landed.push_back({finger + 1, TrackpadContact::madeTouchState, at});
            resting.push_back({finger + 1, TrackpadContact::touchingState, at});
        }
        // A tap started at 100 rests at 100.05 and lifts at 100.1 with an empty frame, which is
        // also where it leaves the clock.
        frame(landed, start);
        frame(resting, start + 0.05);
        frame({}, start + 0.1);
    }
    void frame(const std::vector<TrackpadContact>& contacts, double time) {
        // The clock moves first, so a view that asks for the time while handling the frame gets
        // the frame's own time.
        now = time;
        reader->deliver(contacts, 7, time);
    }

    // A mouse event as the panel's window receives it; true when the card got it.
    bool click(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        RecordingCard& target = *card;
        // Comparing the counts around the event shows whether it was swallowed, whatever earlier
        // clicks added.
        const int before = target.presses + target.releases;
        const QPointF global = panel->mapToGlobal(pointer);
        // Qt lists the buttons still held after the event, so a release carries none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, pointer, pointer, global, button, buttons, modifiers);
        // Goes through the window, as sending it straight to the card would bypass the view.
        QCoreApplication::sendEvent(panel->windowHandle(), &event);
        return target.presses + target.releases > before;
    }
};

}  // namespace

TEST(CornerHostingView, DoubleTapsSwitchCardsAndFavourites) {
    struct Case {
        const char* name;
        int fingers;
        bool fourFingerSetting;
        FavoriteApps favorites;
        CornerApp expected;
    };
    // Pomodoro follows media among the enabled cards and reminders follows it among the
    // favourites, so the two gestures give different results from the same start. In the last case
    // agents is a favourite but not an enabled card, which leaves media alone.
    const std::vector<Case> cases{
        {"three fingers: the next card", 3, true, FavoriteApps({CornerApp::media, CornerApp::reminders}),
         CornerApp::pomodoro},
        {"four fingers: the next favourite", 4, true, FavoriteApps({CornerApp::media, CornerApp::reminders}),
         CornerApp::reminders},
        {"four fingers with the setting off: nothing, and three-finger taps ignore four fingers", 4, false,
         FavoriteApps({CornerApp::media, CornerApp::reminders}), CornerApp::media},
        {"four fingers with one enabled favourite: nothing", 4, true,
         FavoriteApps({CornerApp::media, CornerApp::agents}), CornerApp::media},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the selection and half-finished taps of one case out
        // of the next.
        HostingFixture f;
        f.model->preferences().setFourFingerDoubleTap(c.fourFingerSetting);
        f.model->preferences().setFavoriteApps(c.favorites);
        f.view->setPointerInside(true);
        ASSERT_TRUE(f.reader->isRunning());
        f.tap(c.fingers, 100);
        // Lands 0.3 s after the first tap landed, within the 0.5 s interval.
        f.tap(c.fingers, 100.3);
        EXPECT_EQ(f.selected(), c.expected);
    }
}

TEST(CornerHostingView, SlowTapsOrAPointerOffTheCornerSwitchNothing) {
    HostingFixture f;
    f.view->setPointerInside(true);
    f.tap(3, 100);
    f.tap(3, 100.8);  // longer apart than the double-click interval
    EXPECT_EQ(f.selected(), CornerApp::media);

    f.pointer = QPointF(16 + 10, 16 + 10);  // the transparent half of the panel
    // Nobody reports the pointer as outside here, so the view has to find out from the cursor
    // position while it handles the frame.
    f.tap(3, 102);
    EXPECT_FALSE(f.reader->isRunning()) << "a frame with the pointer off the corner stops the reader";
    EXPECT_EQ(f.selected(), CornerApp::media);
}

TEST(CornerHostingView, ReaderRunsOnlyWhileThePointerRestsOnAnEligibleCorner) {
    HostingFixture f;
    f.view->setPointerInside(true);
    EXPECT_TRUE(f.reader->isRunning());
    f.view->setPointerInside(true);
    // Repeating the report while the reader runs must not start it again.
    EXPECT_EQ(f.reader->startCount, 1);
    f.view->setPointerInside(false);
    EXPECT_FALSE(f.reader->isRunning());

    // A failed start is not retried until the pointer leaves.
    f.reader->startSucceeds = false;
    f.view->setPointerInside(true);
    f.view->setPointerInside(true);
    // The count includes failed attempts: one good start, one failure, and nothing for the
    // repeated report.
    EXPECT_EQ(f.reader->startCount, 2);
    EXPECT_TRUE(f.view->trackpadAttempted());
    f.view->setPointerInside(false);
    f.view->setPointerInside(true);
    EXPECT_EQ(f.reader->startCount, 3);

    // A resize drag, or a single enabled card, makes the corner ineligible.
    f.reader->startSucceeds = true;
    f.view->setPointerInside(false);
    f.model->setCornerDragExpansion(0.5);
    f.view->setPointerInside(true);
    EXPECT_FALSE(f.reader->isRunning());
    f.model->setCornerDragExpansion(std::nullopt);
    f.view->setPointerInside(true);
    EXPECT_TRUE(f.reader->isRunning());
    f.model->preferences().setApps(CornerApps({CornerApp::media}, CornerApp::media));
    // The pointer is reported again after each change, so the test does not require the change
    // itself to stop or start the reader.
    f.view->setPointerInside(true);
    EXPECT_FALSE(f.reader->isRunning());
    EXPECT_FALSE(f.view->isEligible());
}

TEST(CornerHostingView, TapClicksAreSwallowedWithTheirRelease) {
    HostingFixture f;
    f.view->setPointerInside(true);

    // A normal click passes.
    EXPECT_TRUE(f.click(QEvent::MouseButtonPress, Qt::LeftButton));
    EXPECT_TRUE(f.click(QEvent::MouseButtonRelease, Qt::LeftButton));

    // The middle click a three-finger tap makes arrives while the fingers rest.
    std::vector<TrackpadContact> landed;
    for (int finger = 1; finger <= 3; ++finger)
        landed.push_back({finger, TrackpadContact::madeTouchState, {0.2 * finger, 0.5}});
    f.frame(landed, 100);
    // The fingers landed 20 ms ago and no empty frame has come yet, so the click falls within the
    // touch.
    f.now = 100.02;
    EXPECT_FALSE(f.click(QEvent::MouseButtonPress, Qt::MiddleButton));
    // The release goes the same way as its press, or the card would see a release it has no press
    // for.
    EXPECT_FALSE(f.click(QEvent::MouseButtonRelease, Qt::MiddleButton));
    f.frame({}, 100.05);

    // libinput sends it when the fingers lift: the grace after the tap covers it.
    f.tap(3, 101);
    // The tap lifted at 101.1. A click 0.05 s later is still swallowed, while one at 101.5, 0.4 s
    // after the lift, passes, so the grace ends somewhere between.
    f.now = 101.15;
    EXPECT_FALSE(f.click(QEvent::MouseButtonPress, Qt::MiddleButton));
    EXPECT_FALSE(f.click(QEvent::MouseButtonRelease, Qt::MiddleButton));
    f.now = 101.5;
    EXPECT_TRUE(f.click(QEvent::MouseButtonPress, Qt::MiddleButton)) << "long after the tap a click is a click";
    EXPECT_TRUE(f.click(QEvent::MouseButtonRelease, Qt::MiddleButton));
}

// Control with the left button and the right button both count as context clicks, which pass even
// right after a tap. The four events add only two keeps, so the releases are not counted.
TEST(CornerHostingView, ContextClicksPassAndResetTouchTracking) {
    HostingFixture f;
    f.view->setPointerInside(true);
    f.tap(3, 100);
    ASSERT_TRUE(f.view->appGesture().firstTap());
    // Only 0.02 s after the lift, when a middle click would be swallowed.
    f.now = 100.12;
    EXPECT_TRUE(f.click(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_FALSE(f.view->appGesture().firstTap());
    EXPECT_TRUE(f.click(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ControlModifier));
    f.tap(3, 101);
    EXPECT_TRUE(f.click(QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_FALSE(f.view->appGesture().firstTap());
    EXPECT_TRUE(f.click(QEvent::MouseButtonRelease, Qt::RightButton));
    // A click on the corner counts as the user taking over.
    EXPECT_EQ(f.calls.keeps, 2);
}

TEST(CornerHostingView, ScrollsAndFavouriteChangesForgetOnlyAPendingFourFingerTap) {
    HostingFixture f;
    f.view->setPointerInside(true);
    auto scroll = [&f] {
        const QPointF at(insideX, insideY);
        // An angle delta of 120 is one notch of an ordinary wheel, sent without a scroll phase.
        QWheelEvent wheel(at, f.panel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.panel->windowHandle(), &wheel);
    };
    f.tap(3, 100);
    ASSERT_TRUE(f.view->appGesture().firstTap());
    scroll();
    EXPECT_TRUE(f.view->appGesture().firstTap());
    f.tap(4, 100.6);
    ASSERT_TRUE(f.view->favoriteGesture().firstTap());
    scroll();
    EXPECT_FALSE(f.view->favoriteGesture().firstTap());

    f.tap(4, 101);
    ASSERT_TRUE(f.view->favoriteGesture().firstTap());
    // The same two favourites in another order: the order alone is enough to drop the pending tap.
    f.model->preferences().setFavoriteApps(FavoriteApps({CornerApp::reminders, CornerApp::media}));
    f.view->setPointerInside(true);
    EXPECT_FALSE(f.view->favoriteGesture().firstTap());
    // Only 0.3 s after the tap at 101, so a remembered first tap would have selected reminders.
    f.tap(4, 101.3);
    EXPECT_EQ(f.selected(), CornerApp::media) << "the forgotten first tap does not complete a double tap";
}

TEST(CornerHostingView, KeyPressesTellSmartFocus) {
    HostingFixture f;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(f.panel->windowHandle(), &key);
    EXPECT_EQ(f.calls.keeps, 1);
}

TEST(CornerHostingView, TearDownStopsEverything) {
    HostingFixture f;
    f.model->preferences().setExperimentalAppSwipe(true);
    f.view->setPointerInside(true);
    ExperimentalAppSwipeMonitor* monitor = f.model->experimentalAppSwipe();
    ASSERT_NE(monitor, nullptr);
    // The monitor cannot run here, yet the view still installs its callbacks, so their removal is
    // checked apart from the status.
    EXPECT_EQ(monitor->status(), ExperimentalAppSwipeMonitor::Status::unavailable);
    EXPECT_TRUE(monitor->onSwitch);

    f.view->tearDown();
    EXPECT_FALSE(f.reader->isRunning());
    EXPECT_EQ(monitor->status(), ExperimentalAppSwipeMonitor::Status::off);
    EXPECT_FALSE(monitor->onSwitch);
    EXPECT_FALSE(monitor->onSequenceEnded);
    // A late pointer report must not start the reader again after the teardown.
    f.view->setPointerInside(true);
    EXPECT_FALSE(f.reader->isRunning());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(f.panel->windowHandle(), &key);
    EXPECT_EQ(f.calls.keeps, 0) << "the window is no longer watched";
}

TEST(CornerHostingView, SwipeSwitchesGoThroughTheModel) {
    HostingFixture f;
    f.view->setPointerInside(true);
    // Calls the installed callback directly. One step back from media, the first card, wraps round
    // to timer, the last.
    f.model->experimentalAppSwipe()->onSwitch(-1);
    EXPECT_EQ(f.selected(), CornerApp::timer);
}

TEST(CornerHostingView, TouchpadTouchEventsStandInWhileTheReaderCannotRun) {
    HostingFixture f;
    // Set before the pointer enters, so the first start already fails and touch events have to
    // take over.
    f.reader->startSucceeds = false;
    f.view->setPointerInside(true);
    ASSERT_FALSE(f.reader->isRunning());

    const QPointingDevice touchpad(QStringLiteral("test touchpad"), 4242, QInputDevice::DeviceType::TouchPad,
                                   QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const QPointingDevice screen(QStringLiteral("test screen"), 4243, QInputDevice::DeviceType::TouchScreen,
                                 QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    auto touches = [&f](const QPointingDevice& device, QEvent::Type type, QEventPoint::State state, double time) {
        f.now = time;
        QList<QEventPoint> points;
        for (int id = 1; id <= 3; ++id) points.append(QEventPoint(id, state, QPointF(), QPointF()));
        QTouchEvent event(type, &device, Qt::NoModifier, points);
        f.view->handleWindowEvent(&event);
    };
    auto tap = [&](const QPointingDevice& device, double start) {
        touches(device, QEvent::TouchBegin, QEventPoint::State::Pressed, start);
        // The end event with all three points released plays the part of the empty frame.
        touches(device, QEvent::TouchEnd, QEventPoint::State::Released, start + 0.1);
    };
    tap(screen, 100);
    tap(screen, 100.3);
    EXPECT_EQ(f.selected(), CornerApp::media) << "a touch screen's touches are not taps on the corner";
    // The last screen touch ended at 100.4, so this tap is 0.6 s away and could not pair with it
    // even if it had counted.
    tap(touchpad, 101);
    tap(touchpad, 101.3);
    EXPECT_EQ(f.selected(), CornerApp::pomodoro);
}
