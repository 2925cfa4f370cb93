/*
 * Feeds scroll events to PlayerScrollHandler and checks three results: whether the event was
 * swallowed, what the card's service was asked to do, and which card is selected afterwards. Most
 * tests hand made-up ScrollEventFacts to handleScroll(), with times they choose themselves, so
 * pauses and rate limits need no real waiting. The last test sends real Qt wheel events to the
 * panel's window. State carries over from one event to the next within a router, so the order and
 * times of the events in a list are part of each test.
 */
#include "shell/player_scroll_handler.h"

#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QWindow>

#include "corner_input_support.h"
#include "fake_trackpad_contact_reader.h"
#include "shell/corner_hosting_view.h"

using namespace perchlight;
using namespace perchlight::testing;

namespace {

using Mods = AppSwitchShortcut::Modifiers;

// Two results differ in the track identifier alone: same process, player and title. A test that
// swaps "t1" for "t2" therefore checks that the identifier decides whether the track has changed.
PlaybackSnapshot track(std::string id) {
    PlaybackSnapshot snapshot;
    snapshot.processIdentifier = 812;
    snapshot.bundleIdentifier = "org.example.player";
    snapshot.trackIdentifier = std::move(id);
    snapshot.title = "Song";
    snapshot.playing = true;
    return snapshot;
}

// A mouse-wheel notch: +1 up, -1 down, in lines.
ScrollEventFacts notch(double lines, double time, Mods modifiers = Mods::none()) {
    // The remaining facts keep their defaults; unlike swipe(), nothing here marks the event as
    // precise or gives it a phase.
    ScrollEventFacts facts;
    facts.deltaY = lines;
    facts.time = time;
    facts.modifiers = modifiers;
    return facts;
}

// One event of a two-finger touchpad gesture, in points.
ScrollEventFacts swipe(double dx, double dy, ScrollPhase phase, double time, bool momentum = false) {
    ScrollEventFacts facts;
    facts.deltaX = dx;
    facts.deltaY = dy;
    facts.precise = true;
    facts.phase = phase;
    facts.momentum = momentum;
    facts.time = time;
    return facts;
}

// Held Control, with natural scrolling (the direction inverted from the device).
ScrollEventFacts controlled(ScrollEventFacts facts) {
    facts.modifiers = Mods::control();
    facts.inverted = true;
    return facts;
}

// A corner with four cards in the order media, Pomodoro, reminders, timer, track "t1" playing, and
// a router on its panel. The order matters to the tests that step from card to card.
struct RouterFixture : CornerInputFixture {
    std::unique_ptr<PlayerScrollHandler> router;

    explicit RouterFixture(CornerApp selected = CornerApp::media)
        : CornerInputFixture({CornerApp::media, CornerApp::pomodoro, CornerApp::reminders, CornerApp::timer},
                             selected) {
        factory.media->current = track("t1");
        router = std::make_unique<PlayerScrollHandler>(panel.get(), *model);
        show();
    }

    // Whether each event was swallowed.
    std::vector<bool> route(const std::vector<ScrollEventFacts>& events, QPointF at = {insideX, insideY}) {
        // Events go through one router in the given order, so earlier ones influence later ones,
        // also across several calls to route() on the same fixture.
        std::vector<bool> swallowed;
        for (const ScrollEventFacts& facts : events) swallowed.push_back(router->handleScroll(facts, at));
        return swallowed;
    }
};

}  // namespace

TEST(PlayerScrollHandler, RoutesEachScrollToASwitchACardOrOn) {
    const QPointF inside(insideX, insideY);
    const QPointF margin(16 + 10, 16 + 10);  // inside the panel's square, off the figure
    // A switch of cards is not a service call: it shows in selectedAfter while calls stays empty.
    // A seek or a list scroll is the reverse.
    struct Case {
        const char* name;
        CornerApp card;
        std::vector<ScrollEventFacts> events;
        QPointF at;
        std::vector<bool> swallowed;
        std::vector<std::string> calls;
        CornerApp selectedAfter;
    };
    // Traces for the longer cases. Control-wheel up from timer: 0 s steps to reminders, 0.05 s is
    // too soon and is swallowed without a step, 0.25 s steps to Pomodoro. Two-finger swipe: 20
    // points are too few, 20 + 14 = 34 pass 32 and seek, and the further 30 and the momentum event
    // add nothing. Control swipe: 90 points to the left in all, yet one step, media to Pomodoro.
    const std::vector<Case> cases{
        {"Control-wheel steps cards, at most once per 0.2 s, even over the Timer card",
         CornerApp::timer,
         {notch(1, 0, Mods::control()), notch(1, 0.05, Mods::control()), notch(1, 0.25, Mods::control())},
         inside,
         {true, true, true},
         {},
         CornerApp::pomodoro},
        {"the same scroll off the figure passes",
         CornerApp::timer,
         {notch(1, 0, Mods::control())},
         margin,
         {false},
         {},
         CornerApp::timer},
        {"a plain wheel over the Timer card passes",
         CornerApp::timer,
         {notch(1, 0)},
         inside,
         {false},
         {},
         CornerApp::timer},
        {"a plain wheel over the Pomodoro card passes",
         CornerApp::pomodoro,
         {notch(-1, 0)},
         inside,
         {false},
         {},
         CornerApp::pomodoro},
        {"a wheel notch down on the media card seeks back",
         CornerApp::media,
         {notch(-1, 0)},
         inside,
         {true},
         {"seek -10"},
         CornerApp::media},
        {"a wheel notch down off the figure passes",
         CornerApp::media,
         {notch(-1, 0)},
         margin,
         {false},
         {},
         CornerApp::media},
        {"a Command-wheel is left to others",
         CornerApp::media,
         {notch(-1, 0, Mods::command())},
         inside,
         {false},
         {},
         CornerApp::media},
        {"a two-finger swipe of 32 points seeks once; its tail does nothing",
         CornerApp::media,
         {swipe(0, 0, ScrollPhase::began, 0), swipe(0, 20, ScrollPhase::changed, 0.01),
          swipe(0, 14, ScrollPhase::changed, 0.02), swipe(0, 30, ScrollPhase::changed, 0.03),
          swipe(0, 0, ScrollPhase::ended, 0.04), swipe(0, 12, ScrollPhase::none, 0.05, true)},
         inside,
         {true, true, true, true, true, true},
         {"seek 10"},
         CornerApp::media},
        {"a Control swipe to the left with natural scrolling is the next card; the rest is swallowed",
         CornerApp::media,
         {controlled(swipe(0, 0, ScrollPhase::began, 0)), controlled(swipe(-30, 0, ScrollPhase::changed, 0.01)),
          controlled(swipe(-30, 0, ScrollPhase::changed, 0.02)), controlled(swipe(-30, 0, ScrollPhase::changed, 0.03))},
         inside,
         {true, true, true, true},
         {},
         CornerApp::pomodoro},
        {"a wheel over the Reminders list scrolls it",
         CornerApp::reminders,
         {notch(-1, 0)},
         inside,
         {true},
         {"reminders scroll -10"},
         CornerApp::reminders},
        {"an Option-wheel over Reminders switches favourites when Option is their key",
         CornerApp::reminders,
         {notch(1, 0, Mods::option())},
         inside,
         {true},
         {},
         CornerApp::media},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since a router keeps the time of its last step and the
        // state of a gesture, which would leak into the next case.
        RouterFixture f(c.card);
        // Set for all cases, though the Option-wheel alone depends on it: with two favourites, a
        // step from reminders can only land on media.
        f.model->preferences().setFavoriteApps(FavoriteApps({CornerApp::reminders, CornerApp::media}));
        EXPECT_EQ(f.route(c.events, c.at), c.swallowed);
        EXPECT_EQ(f.calls.calls, c.calls);
        EXPECT_EQ(f.selected(), c.selectedAfter);
    }
}

// With the second modifier disabled, an Option-wheel is neither a switch nor a plain scroll. It
// must be passed on unswallowed and not fall through to the Reminders list, which would take the
// same notch without a modifier.
TEST(PlayerScrollHandler, ModifiedWheelsPassWhenTheirKeyIsOff) {
    RouterFixture f(CornerApp::reminders);
    f.model->preferences().setAppSwitchScroll(AppSwitchScrollSettings(AppSwitchScrollSettings::Modifier::control,
                                                                      AppSwitchScrollSettings::Modifier::disabled));
    EXPECT_EQ(f.route({notch(-1, 0, Mods::option())}), std::vector<bool>{false});
    EXPECT_TRUE(f.calls.calls.empty()) << "the list does not scroll";
}

TEST(PlayerScrollHandler, AWheelSeekNeverAppliesToATrackThatChangedMeanwhile) {
    RouterFixture f;
    EXPECT_EQ(f.route({notch(-1, 0)}), std::vector<bool>{true});
    f.factory.media->current = track("t2");
    // These notches follow 0.21 s apart and still belong to the sequence that began on "t1". They
    // are swallowed, so nothing else scrolls, but do not seek in "t2". The gap of 0.58 s before
    // the notch at 1.0 ends the sequence.
    EXPECT_EQ(f.route({notch(-1, 0.21), notch(-1, 0.42)}), (std::vector<bool>{true, true}));
    EXPECT_EQ(f.calls.calls, std::vector<std::string>{"seek -10"});
    // After a pause the next sequence starts on the new track.
    f.route({notch(-1, 1.0)});
    EXPECT_EQ(f.calls.calls, (std::vector<std::string>{"seek -10", "seek -10"}));
}

TEST(PlayerScrollHandler, TwoFingerGesturesStayOnTheItemTheyBeganOn) {
    RouterFixture f(CornerApp::reminders);
    f.route({swipe(0, 0, ScrollPhase::began, 0), swipe(3, 0, ScrollPhase::changed, 0.01)});
    // Changes the list in the middle of a gesture. The movement of 4 and the end that follow must
    // not reach the new list, so "4,0" is absent from the log below; the gesture beginning at 0.5
    // s is a new one and gets through.
    f.factory.reminders->selectedList = "work";
    f.route({swipe(4, 0, ScrollPhase::changed, 0.02), swipe(0, 0, ScrollPhase::ended, 0.03)});
    f.route({swipe(0, 0, ScrollPhase::began, 0.5), swipe(0, 5, ScrollPhase::changed, 0.51)});
    EXPECT_EQ(f.calls.calls, (std::vector<std::string>{"reminders gesture 0,0", "reminders gesture 3,0",
                                                       "reminders gesture 0,0", "reminders gesture 0,5"}));

    // The media card: a new track mid-gesture takes the rest of it away.
    RouterFixture media;
    media.route({swipe(0, 0, ScrollPhase::began, 0), swipe(0, 20, ScrollPhase::changed, 0.01)});
    media.factory.media->current = track("t2");
    // Together with the first 20 points this makes 40, enough for a seek had the track stayed the
    // same.
    media.route({swipe(0, 20, ScrollPhase::changed, 0.02)});
    EXPECT_TRUE(media.calls.calls.empty());
}

TEST(PlayerScrollHandler, ScrubbingOrResizingSwallowsScrolls) {
    for (const bool scrubbing : {true, false}) {
        RouterFixture f;
        if (scrubbing) f.model->setMediaScrubbing(true);
        else f.model->setCornerDragExpansion(0.6);
        // One event that would otherwise seek and one that would switch cards, 0.3 s apart so that
        // the rate limit cannot be what stops the second. Both are swallowed instead of passed on,
        // as the pointer is busy with the corner.
        EXPECT_EQ(f.route({notch(-1, 0), notch(1, 0.3, Mods::control())}), (std::vector<bool>{true, true}));
        EXPECT_TRUE(f.calls.calls.empty());
        EXPECT_EQ(f.selected(), CornerApp::media);
    }
}

TEST(PlayerScrollHandler, CardsWithoutAScrollTargetPass) {
    // Built without RouterFixture because the cards differ: the AI usage card has nothing to
    // scroll, so a wheel notch and the start of a touchpad gesture must both be left to others.
    CornerInputFixture f({CornerApp::media, CornerApp::aiUsage}, CornerApp::aiUsage);
    PlayerScrollHandler router(f.panel.get(), *f.model);
    f.show();
    EXPECT_FALSE(router.handleScroll(notch(1, 0), {insideX, insideY}));
    EXPECT_FALSE(router.handleScroll(swipe(0, 0, ScrollPhase::began, 0.1), {insideX, insideY}));
}

TEST(PlayerScrollHandler, WatchesTheWheelEventsOfThePanelWindow) {
    RouterFixture f;
    auto* view = new CornerHostingView(*f.model, f.panel.get(), std::make_unique<FakeTrackpadContactReader>());
    view->show();
    QApplication::processEvents();
    // The handler watches the native window and not the widget, so the events below are sent to
    // windowHandle(). If it watched another window, the checks after this would say nothing.
    ASSERT_EQ(f.router->watchedWindow(), f.panel->windowHandle());

    const QPointF at(insideX, insideY);
    // An angle delta of 120 is one notch of a common wheel in Qt, so -120 is the real counterpart
    // of notch(-1, ...) and has to give the same seek of -10.
    QWheelEvent down(at, f.panel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.panel->windowHandle(), &down);
    EXPECT_EQ(f.calls.calls, std::vector<std::string>{"seek -10"});
    EXPECT_GE(f.calls.keeps, 1) << "scrolling over the corner is the user taking over";

    // After stop() the same notch sent to the same window must add no call, so the count stays at
    // the one seek from before.
    f.router->stop();
    QWheelEvent again(at, f.panel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.panel->windowHandle(), &again);
    EXPECT_EQ(f.calls.calls.size(), 1u);
}
