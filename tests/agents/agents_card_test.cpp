/*
 * Exercises the agents card from its pure text and timing functions up to its pixels, and the
 * conversation view that opens from it. The widget tests share one pattern: fill the fake panes,
 * make and enable the service, settle so that its answers arrive, then drive the card or view and
 * read back what it shows. Time comes from the harness, which has a wall clock for the moving
 * light and an uptime clock for the polling, so a test moves time on by adding to them. The
 * painting tests compare small repaints with a whole one, so a stale or missing stretch shows up
 * as a pixel difference.
 */
#include <gtest/gtest.h>

#include "clipped_text.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <QMenu>
#include <QPointer>

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>

#include "agents/agent_conversation.h"
#include "agents/agent_conversation_texts.h"
#include "agents/agent_conversation_view.h"
#include "agents/agents_card.h"
#include "agents/agents_card_texts.h"
#include "agents_fakes.h"
#include "settings/settings_kit.h"
#include "cards/card_accessibility.h"
#include "cards/card_button.h"
#include "cards/card_geometry.h"
#include "cards/card_paint_areas.h"
#include "card_stage.h"
#include "timed_paint_support.h"

using namespace perchlight;
using namespace perchlight::testing;

TEST(AgentsCardTextsTest, PureTexts) {
    EXPECT_EQ(AgentsCardTexts::indexText(0, 1), "1/1");
    EXPECT_EQ(AgentsCardTexts::indexText(11, 120), "12/120");
    // Five characters: 63 points down in the straight corner, 51 in the rounded one.
    EXPECT_EQ(cornerLabelWidth("12/34", {PlayerCorner::left, CornerShapeStyle::straight}), 63);
    // The same five characters get 12 points less here; both the side and the shape differ from
    // the line above.
    EXPECT_EQ(cornerLabelWidth("12/34", {PlayerCorner::right, CornerShapeStyle::rounded}), 51);

    // Loading decides the title before the connection does, while the subtitle depends on the
    // connection alone. That is why the second case says it is connecting and yet already suggests
    // starting an agent.
    const struct {
        bool loading, connected;
        std::string title, subtitle;
    } empty[] = {
        {true, false, "Connecting\u2026", "Choose a session in Settings."},
        {true, true, "Connecting\u2026", "Start an agent in Kestrix."},
        {false, true, "No agents", "Start an agent in Kestrix."},
        {false, false, "Connect Kestrix", "Choose a session in Settings."},
    };
    for (const auto& c : empty) {
        EXPECT_EQ(AgentsCardTexts::emptyTitle(c.loading, c.connected), c.title);
        EXPECT_EQ(AgentsCardTexts::emptySubtitle(c.connected), c.subtitle);
    }

    KestrixAgent agent;
    agent.agent = "codex";
    agent.paneID = "p";
    // With no agent selected the button still needs a text, so a null pointer is a valid argument
    // here.
    EXPECT_EQ(AgentsCardTexts::mainButtonText(nullptr), "View");
    for (auto state : {KestrixState::idle, KestrixState::working, KestrixState::done, KestrixState::unknown}) {
        agent.state = state;
        EXPECT_EQ(AgentsCardTexts::mainButtonText(&agent), "View");
    }
    agent.state = KestrixState::blocked;
    EXPECT_EQ(AgentsCardTexts::mainButtonText(&agent), "Review");

    agent.name = "\xE2\x80\xAEgnp.exe";  // U+202E turns the name around
    // The zero-width space and the trailing escape are removed before the entry is put together,
    // and only the last folder of the path is kept. With no machine set, the middle part falls
    // back to the local wording.
    agent.cwd = "/home/a/pro\xE2\x80\x8Bject\x1B";
    EXPECT_EQ(AgentsCardTexts::switchAgentEntry(agent), "gnp.exe \u00B7 This computer \u00B7 project");
}

TEST(AgentsCardTextsTest, EdgeLightPart) {
    const struct {
        double seconds;
        bool reduce;
        double from, through;
    } cases[] = {
        {0, false, 0, 0.25},           {1.4, false, 0.375, 0.625}, {2.8, false, 0, 0.25},
        {-0.7, false, 0.5625, 0.8125}, {1.4, true, 0, 1},
    };
    // The lit part is a quarter of the edge long and starts at three quarters of the phase, so it
    // ends exactly at 1 when the phase does. At 1.4 s of a 2.8 s period the phase is 0.5, giving
    // 0.375 to 0.625. Time before zero wraps: -0.7 s is phase 0.75, giving 0.5625 to 0.8125. With
    // reduced motion the whole edge is lit.
    for (const auto& c : cases) {
        const auto [from, through] =
            AgentsCardTexts::edgeLightPart(AgentsCardTexts::edgeLightPhase(Date{c.seconds}), c.reduce);
        EXPECT_NEAR(from, c.from, 1e-9) << c.seconds;
        EXPECT_NEAR(through, c.through, 1e-9) << c.seconds;
    }
}

TEST(AgentsCardTextsTest, TheLightStandsAtTheNearestOfTwentyStepsAndWaitsForTheNext) {
    const struct {
        double seconds;
        int step;
        double untilNext;
    } cases[] = {
        {0, 0, 0.14},    {0.14, 1, 0.14}, {0.2, 1, 0.08},   {0.22, 2, 0.2},      {0.275, 2, 0.145},
        {2.75, 0, 0.19}, {2.8, 0, 0.14},  {-0.07, 0, 0.21}, {-0.071, 19, 0.071}, {2.8 * 1e6 + 1.4, 10, 0.14},
    };
    // A step lasts 2.8 / 20 = 0.14 s. At 0.22 s the position is 1.57, nearest to step 2, and the
    // wait runs to the moment of step 3: 0.42 - 0.22 = 0.2. At 2.75 s it is 19.64, which rounds to
    // 20 and wraps to 0. Halfway below zero still counts as 0, so -0.07 gives 0 and -0.071 gives
    // 19.
    for (const auto& c : cases) {
        EXPECT_EQ(AgentsCardTexts::edgeLightStep(Date{c.seconds}), c.step) << c.seconds;
        EXPECT_NEAR(AgentsCardTexts::secondsToNextEdgeLightStep(Date{c.seconds}), c.untilNext, 1e-6) << c.seconds;
    }
    EXPECT_DOUBLE_EQ(AgentsCardTexts::edgeLightStepPhase(5), 0.25);
}

TEST(AgentsCardTextsTest, EdgeLightChangesAreTheSweptEndsOrBothPartsAfterAJump) {
    using Part = std::pair<double, double>;
    const struct {
        Part before, after;
        std::vector<Part> changed;
    } cases[] = {
        {{0.3, 0.55}, {0.32, 0.57}, {{0.3, 0.32}, {0.55, 0.57}}},  // moving on
        {{0.32, 0.57}, {0.3, 0.55}, {{0.3, 0.32}, {0.55, 0.57}}},  // a clock set back a little
        {{0.74, 0.99}, {0.01, 0.26}, {{0.74, 0.99}, {0.01, 0.26}}},  // back to the start
        {{0.1, 0.35}, {0.4, 0.65}, {{0.1, 0.35}, {0.4, 0.65}}},  // a late tick, clear of the last part
        {{0.3, 0.55}, {0.3, 0.55}, {}},
    };
    // Exact comparison works because the changed parts reuse the given ends without computing new
    // ones. While the two parts overlap, only the strips between old and new ends are listed, in
    // ascending order whichever way the light moved; once they are apart, both are listed whole.
    for (const auto& c : cases) EXPECT_EQ(AgentsCardTexts::edgeLightChanges(c.before, c.after), c.changed);
}

// Only the sign of the step counts: three pages back starts at -40, just as one page back would.
TEST(AgentsCardTextsTest, PageSlide) {
    EXPECT_EQ(AgentsCardTexts::pageSlideStart(1), 40);
    EXPECT_EQ(AgentsCardTexts::pageSlideStart(-3), -40);
    EXPECT_EQ(AgentsCardTexts::pageSlideStart(0), 0);
    const struct {
        double t, distance;
        double in, inOpacity, out, outOpacity;
    } cases[] = {
        {0, 40, 40, 0, 0, 1},        {0.5, 40, 20, 0.5, -20, 0.5}, {1, -40, 0, 1, 40, 0},
        {0.25, 0, 0, 0.25, 0, 0.75}, {1.5, 40, 0, 1, -40, 0},  // an overshooting easing stays in place
    };
    // The incoming page covers what is left of the distance and the outgoing one leaves by the
    // part already done, the other way. At 0.5 of 40 that is 20 and -20, so the two stay 40 apart
    // throughout. A distance of 0 leaves a plain cross-fade.
    for (const auto& c : cases) {
        const auto slide = AgentsCardTexts::pageSlide(c.t, c.distance);
        EXPECT_DOUBLE_EQ(slide.incomingOffset, c.in) << c.t;
        EXPECT_DOUBLE_EQ(slide.incomingOpacity, c.inOpacity) << c.t;
        EXPECT_DOUBLE_EQ(slide.outgoingOffset, c.out) << c.t;
        EXPECT_DOUBLE_EQ(slide.outgoingOpacity, c.outOpacity) << c.t;
    }
}

TEST(AgentsCardTest, PagesSlideFromTheSideOfTheStepUnlessMotionIsReduced) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex"}, {"p2", "claude"}, {"p3", "codex"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    AgentsCard card(service);

    // Hidden: the page is replaced without a transition.
    service.browse(1);
    h.settle();
    EXPECT_FALSE(card.pageTransitionRunning());

    card.show();
    const struct {
        std::int64_t step;
        QString leaving;
        double from;
    } steps[] = {{1, "Claude", 40}, {-1, "Codex", -40}};
    // The hidden browse above left the second agent selected, so the first step leaves Claude for
    // the third agent and the second step comes back from there, leaving Codex.
    for (const auto& step : steps) {
        service.browse(step.step);
        h.settle();
        ASSERT_TRUE(card.pageTransitionRunning()) << step.step;
        EXPECT_EQ(card.outgoingNameText(), step.leaving);
        // Setting the animation's time by hand makes the offsets exact, whatever real time has
        // passed since it started.
        card.pageTransition()->setCurrentTime(0);
        EXPECT_DOUBLE_EQ(card.pageSlideNow().incomingOffset, step.from);
        card.pageTransition()->setCurrentTime(110);  // half way, eased in and out
        EXPECT_NEAR(card.pageSlideNow().incomingOffset, step.from / 2, 1e-9);
        EXPECT_NEAR(card.pageSlideNow().outgoingOffset, -step.from / 2, 1e-9);
        // 220 is the full duration: reaching it ends the transition, so the next step starts from
        // a card at rest.
        card.pageTransition()->setCurrentTime(220);
        EXPECT_FALSE(card.pageTransitionRunning());
    }
    // New output on the same agent does not slide.
    h.local->panes[1].screen = "new output\n";
    service.refresh(true);
    h.settle();
    EXPECT_FALSE(card.pageTransitionRunning());

    // Reduce motion, followed live: a running slide stops, the next step has none.
    service.browse(1);
    h.settle();
    ASSERT_TRUE(card.pageTransitionRunning());
    card.setReduceMotion(true);
    EXPECT_FALSE(card.pageTransitionRunning());
    service.browse(1);
    h.settle();
    EXPECT_FALSE(card.pageTransitionRunning());
}

TEST(AgentsCardTest, PollsThatChangeNothingDrawNothingAndConnectingDrawsOnlyTheEmptyStatesLines) {
    // The service polls every 2 seconds; the whole card drawn again is an
    // area the raster engine hands to its thread pool.
    AgentsHarness h;
    // A failing connection keeps the card in its empty state, where the connecting text comes and
    // goes with each attempt.
    h.local->failure = KestrixError::Code::unavailable;
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    AgentsCard card(service);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    h.settle();
    // The filter goes on only after the window is exposed and settled; otherwise the first whole
    // paint would be recorded and break the height limit below.
    PaintedAreas paints;
    card.installEventFilter(&paints);

    h.up += 60;  // past the back-off: an attempt, "connecting" and failing again
    service.refresh(false);
    h.settle();
    // The loop after this would pass with no paints at all, so the attempt must first be seen to
    // have drawn something.
    ASSERT_FALSE(paints.regions.empty());
    for (const QRect& box : paints.boxes()) EXPECT_LT(box.height(), 60) << "a paint of " << box.height() << " rows";

    paints.clear();
    h.up += 1;  // still backing off: nothing shown changes
    service.refresh(false);
    h.settle();
    EXPECT_TRUE(paints.regions.empty());
}

// What the view last put on the (offscreen) screen: its backing store, not
// a render of it anew.
QImage shownOnScreen(QWidget& view) { return view.screen()->grabWindow(view.winId()).toImage(); }

TEST(AgentsCardTest, TheMovingLightRepaintsSmallAreasThatAddUpToAWholePaint) {
    // Each tick of the light while an agent works, shown as the corner shows
    // it (an item of a scene, at less than full opacity): one paint of the
    // view, so one flush to the display; the card drawn in it area by area,
    // none large enough for the raster engine to hand its fill to the thread
    // pool, mostly straight into the view's paint (no paint event of its
    // own); and the screen afterwards what a whole paint shows, through the
    // jump back to the start.
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    // The edge runs differently for each corner and shape, so the areas to repaint are tried for
    // each combination.
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const CornerShapeStyle shape : allCornerShapeStyles) {
            SCOPED_TRACE(::testing::Message() << "corner " << int(corner) << ", shape " << int(shape));
            h.wall = Date{2.8 * 1000 + 2.24};  // phase 0.8: the jump back comes on the fourth tick
            AgentsCard card(service);
            card.setCorner(corner);
            card.setShapeStyle(shape);
            CardStage stage(card);
            stage.view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
            ASSERT_TRUE(card.edgeLightRunning());
            // The paints of showing the window must be over before the filters are installed, or
            // the first tick would count them as its own.
            settlePaints();
            PaintedAreas views;
            PaintedAreas paints;
            stage.view.viewport()->installEventFilter(&views);
            card.installEventFilter(&paints);
            int drawnStraight = 0;
            for (int tick = 0; tick < 6; ++tick) {
                paints.clear();
                views.clear();
                const double phase = card.edgeLightPhase();
                // One step is 0.14 s. From step 16 the six ticks visit 17, 18, 19, 0, 1 and 2, so
                // the light is followed on both sides of the jump.
                h.wall = h.wall.adding(AgentsCardTexts::edgeLightPeriod / AgentsCardTexts::edgeLightSteps);
                // The clock is moved by hand but the card notices through its own timer, so the
                // test waits for the new phase and then for the view to paint it.
                ASSERT_TRUE(QTest::qWaitFor([&] { return card.edgeLightPhase() != phase; }, 2000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !views.regions.empty(); }, 3000)) << "tick " << tick;
                settlePaints();
                EXPECT_EQ(views.regions.size(), 1U) << "tick " << tick << ": the view painted more than once";
                // The card's filter saw no paint event although the view has painted: in this tick
                // the light was drawn straight into the view's paint.
                if (paints.regions.empty()) ++drawnStraight;
                // What the card drew through its own paint event it draws
                // at once, or part by part when it is larger.
                for (const QRegion& region : paints.regions) {
                    std::vector<QRect> drawn;
                    for (const QRegion& part : separatelyPaintedAreas(region, 64, 64))
                        drawn.push_back(part.boundingRect());
                    // An empty split means that the region is drawn in one go, so its bounding box
                    // is what has to keep within 64 by 64.
                    if (drawn.empty()) drawn.push_back(region.boundingRect());
                    for (const QRect& box : drawn)
                        EXPECT_LE(std::max(box.width(), box.height()), 64)
                            << "tick " << tick << ": drawn at once, " << box.width() << " x " << box.height();
                }
                // The order matters: this grab must come before the repaint, which draws the
                // viewport anew at once and would cover any stale pixels left by the small paints.
                const QImage shown = shownOnScreen(stage.view);
                stage.view.viewport()->repaint();
                const QImage whole = shownOnScreen(stage.view);
                const QRect differing = differingArea(whole, shown);
                // Both ends move, so the light's middle is rasterised a few
                // levels apart (more on the rounded edge's short segments);
                // a stretch left unpainted is dozens of levels off.
                EXPECT_LE(largestDifference(whole, shown), 3)
                    << "tick " << tick << ", stale pixels at " << differing.x() << "," << differing.y() << ", "
                    << differing.width() << " x " << differing.height();
            }
            // One tick out of six is enough, since areas may sometimes still go through the card's
            // own paint event.
            EXPECT_GT(drawnStraight, 0) << "the light's areas went through the card's paint events";
        }
    }
}

TEST(AgentsCardTest, SmallRepaintsAnywhereShowTheLabelsAsAWholePaintDoes) {
    // A small repaint draws a label only where the area reaches its text,
    // which keeps to the near side of its box: a small square swept over
    // the card, with short texts and with texts that fill their boxes,
    // must show what a whole paint shows.
    const struct {
        std::string name;
        FakePane pane;
    } cases[] = {
        {"short texts", FakePane{"p1", "codex", "blocked", "ok"}},
        {"long texts",
         FakePane{"p1", "codex", "blocked",
                  "Running the whole integration suite against the staging database now\n"
                  "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nlast line of the peek, long enough to be cut",
                  900, 800, 4, std::string("A very long agent name that the card has to elide")}},
    };
    for (const auto& c : cases) {
        for (const PlayerCorner corner : allPlayerCorners) {
            SCOPED_TRACE(::testing::Message() << c.name << ", corner " << int(corner));
            AgentsHarness h;
            h.local->panes = {c.pane};
            AgentsService& service = h.make(false);
            service.setEnabled(true);
            h.settle();
            AgentsCard card(service);
            card.setCorner(corner);
            card.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
            ASSERT_TRUE(card.showsAgent());
            settlePaints();
            const QImage whole = renderedWhole(card);
            int worst = 0;
            QRect worstArea;
            // Squares of 10 at a stride of 7 overlap by 3 pixels, so every pixel of the card is
            // covered and the borders between squares fall at changing places in the letters. The
            // intersection with the card trims the last ones at the right and bottom.
            for (int y = 0; y < card.height(); y += 7) {
                for (int x = 0; x < card.width(); x += 7) {
                    // Each square starts from a fresh copy of the whole paint, so a difference
                    // belongs to this square and not to an earlier one.
                    QImage shown = whole;
                    repaintAreas(shown, card, {QRegion(x, y, 10, 10) & card.rect()});
                    // Only the worst square is kept, which gives one report per corner instead of
                    // one for each position.
                    if (const int difference = largestDifference(whole, shown); difference > worst) {
                        worst = difference;
                        worstArea = differingArea(whole, shown);
                    }
                }
            }
            // The blocked edge's stroke, cut into tiles, comes out a level
            // apart here and there; a missing letter is dozens of levels off.
            EXPECT_LE(worst, 1) << "pixels at " << worstArea.x() << "," << worstArea.y() << ", " << worstArea.width()
                                << " x " << worstArea.height();
        }
    }
}

TEST(AgentsCardTest, TheLightIsDrawnOnceForEachPlaceOfItsRunAndThenCopied) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    // A whole number of periods, so the light starts at phase 0 and the thirty ticks meet steps 1
    // to 19, then 0, then 1 to 10 again.
    h.wall = Date{2.8 * 1000};
    AgentsCard card(service);
    CardStage stage(card);
    stage.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.view));
    ASSERT_TRUE(card.edgeLightRunning());
    settlePaints();
    const double step = AgentsCardTexts::edgeLightPeriod / AgentsCardTexts::edgeLightSteps;
    // A run and a half: every place is met, half of them twice.
    for (int tick = 0; tick < 30; ++tick) {
        const double phase = card.edgeLightPhase();
        h.wall = h.wall.adding(step);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.edgeLightPhase() != phase; }, 2000)) << "tick " << tick;
        settlePaints();
    }
    // The track and the twenty places of the light.
    EXPECT_LE(card.edgeLightPicturesDrawn(), 1 + AgentsCardTexts::edgeLightSteps);
    // The lower bound of 1 + 10 = 11 keeps the test from passing when the counter stands still or
    // few places are met.
    EXPECT_GE(card.edgeLightPicturesDrawn(), 1 + AgentsCardTexts::edgeLightSteps / 2);
}

TEST(AgentsCardTest, ShowsTheSelectedAgentCleanedAndLightsTheEdgeOnlyWhileWorking) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "working"}, {"p2", "claude", "blocked"}};
    AgentsService& service = h.make(false);
    // The card is made before the service is enabled, so it has to follow each change by itself:
    // first the invitation to connect, then connecting, then the agent.
    AgentsCard card(service);
    EXPECT_FALSE(card.showsAgent());
    EXPECT_EQ(card.emptyTitleText(), "Connect Kestrix");
    service.setEnabled(true);
    // Read before settling: the title changes as soon as the service is enabled, without waiting
    // for an answer.
    EXPECT_EQ(card.emptyTitleText(), "Connecting\u2026");
    h.settle();

    ASSERT_TRUE(card.showsAgent());
    EXPECT_EQ(card.indexText(), "1/2");
    EXPECT_EQ(card.nameText(), "Codex");
    EXPECT_EQ(card.stateText(), "Working");
    EXPECT_EQ(card.spaceText(), "perchlight");
    EXPECT_EQ(card.machineText(), "Workstation");
    EXPECT_FALSE(card.edgeLightRunning());  // not shown yet
    card.show();
    EXPECT_TRUE(card.edgeLightRunning());
    EXPECT_TRUE(test_support::textIsWhole(card));
    card.setReduceMotion(true);
    EXPECT_FALSE(card.edgeLightRunning());
    card.setReduceMotion(false);

    // The second agent is blocked, so the light must stop although the card is still shown and
    // motion is allowed again. Working, visible and not reduced are all needed.
    service.browse(1);
    h.settle();
    EXPECT_EQ(card.stateText(), "Needs input");
    EXPECT_FALSE(card.edgeLightRunning());

    QWidget* shownPopover = nullptr;
    card.popoverWillShow = [&](QWidget* window) { shownPopover = window; };
    card.mainButton()->click();
    ASSERT_TRUE(card.conversationWindow());
    EXPECT_EQ(shownPopover, card.conversationWindow());
    // A new connection context closes it.
    QPointer<QWidget> popover = card.conversationWindow();
    service.setEndpoint("/tmp/elsewhere.sock");
    // Deferred deletes normally wait for the event loop. Sending them here carries them out at
    // once, so both expectations below see the final state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card.conversationWindow());
    EXPECT_FALSE(popover);
    service.setEndpoint("/run/kestrix.sock");
    h.settle();

    QMenu menu;
    card.fillOwnMenu(menu);
    ASSERT_GE(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "View output\u2026");
    QMenu* switcher = menu.actions()[1]->menu();
    ASSERT_TRUE(switcher);
    ASSERT_EQ(switcher->actions().size(), 2);
    EXPECT_TRUE(switcher->actions()[0]->isChecked());  // the new session starts at its first agent
    // Choosing an entry must change the service's selection, not only the card. The id joins the
    // pane's own id with a second part.
    switcher->actions()[1]->trigger();
    EXPECT_EQ(service.selectedID(), "p2:T-p2");
    card.hide();
    EXPECT_FALSE(card.edgeLightRunning());
}

TEST(AgentConversationViewTest, SendsOnlyRealTextAndKeepsOrFollowsTheReadingPlace) {
    AgentsHarness h;
    h.local->panes = {{"p1"}};
    std::string longScreen;
    for (int i = 0; i < 200; ++i) longScreen += "line " + std::to_string(i) + "\n";
    longScreen += "\xE2\x80\xBA\n\n? for shortcuts";
    h.local->panes[0].screen = longScreen;
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();

    // Both settings start from the same long screen. The reading place is moved to 10, away from
    // the end, and a line is added on top: following jumps to the new maximum, while not following
    // stays at 10.
    for (bool follows : {true, false}) {
        service.setAutoScrollOutput(follows);
        AgentConversationView view(service.conversation(), service);
        view.show();
        h.settle();
        QScrollBar* bar = view.output()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(10);
        h.local->panes[0].screen = "more\n" + h.local->panes[0].screen;
        h.up += 5;
        view.conversation().refresh(false);
        h.settle();
        EXPECT_EQ(bar->value(), follows ? bar->maximum() : 10) << follows;
        EXPECT_TRUE(view.refreshLoopRunning());
        // The refresh loop lives only while the view is visible, so hiding it has to stop the
        // polling.
        view.hide();
        EXPECT_FALSE(view.refreshLoopRunning());
        // The added line is taken out again so that the second pass begins with the same text as
        // the first.
        h.local->panes[0].screen = longScreen;
    }

    service.setAutoScrollOutput(true);
    AgentConversationView view(service.conversation(), service);
    view.show();
    h.settle();
    // Spaces, a line break and a tab make the editor non-empty without giving it anything to send.
    view.editor()->setPlainText(QStringLiteral("  \n\t"));
    EXPECT_FALSE(view.sendButton()->isEnabled());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // The key goes straight to the editor and bypasses the disabled button, so the shortcut has to
    // refuse blank text on its own.
    QCoreApplication::sendEvent(view.editor(), &press);
    h.settle();
    EXPECT_EQ(h.local->count("agent.prompt"), 0);
    view.editor()->setPlainText(QStringLiteral("Continue"));
    EXPECT_TRUE(view.sendButton()->isEnabled());
    QCoreApplication::sendEvent(view.editor(), &press);
    h.settle();
    // The prompt arrives exactly once and as typed. The editor is then empty, so pressing again
    // would not repeat it.
    EXPECT_EQ(h.local->prompts, (std::vector<std::string>{"Continue"}));
    EXPECT_EQ(view.statusText(), "Sent to Kestrix.");
    EXPECT_EQ(view.editor()->toPlainText(), "");
}

TEST(AgentConversationTextsTest, ReplyAreaFocusAndState) {
    KestrixMachine machine;
    machine.id = "m";
    using Area = AgentConversationTexts::ReplyArea;
    const struct {
        KestrixState state;
        bool remote, canReply;
        Area area;
    } cases[] = {
        {KestrixState::blocked, true, false, Area::review},  // review wins over the remote sentence
        {KestrixState::blocked, false, true, Area::review}, {KestrixState::idle, true, true, Area::remote},
        {KestrixState::idle, false, true, Area::editor},    {KestrixState::working, false, false, Area::none},
    };
    // The cases fix an order: a blocked state comes first, then a remote machine, then the right
    // to reply. An idle remote agent that could take a reply still gets the remote sentence, and a
    // local one without that right gets nothing.
    for (const auto& c : cases) {
        KestrixAgent agent;
        agent.state = c.state;
        // A machine on the agent is what makes it remote; left unset, it counts as local.
        if (c.remote) agent.machine = machine;
        EXPECT_EQ(AgentConversationTexts::replyArea(agent, c.canReply), c.area) << static_cast<int>(c.area);
    }
    EXPECT_EQ(AgentConversationTexts::replyAreaNote(Area::review), "Review approvals and answer questions in Kestrix.");
    EXPECT_EQ(AgentConversationTexts::replyAreaNote(Area::remote), "Continue this remote conversation in Kestrix.");
    EXPECT_EQ(AgentConversationTexts::replyAreaNote(Area::editor), "");
    EXPECT_EQ(AgentConversationTexts::focusTitle(KestrixState::blocked), "Review in Kestrix");
    EXPECT_EQ(AgentConversationTexts::focusTitle(KestrixState::done), "Focus in Kestrix");
    // No state at all, as when no agent is there, has a text of its own.
    EXPECT_EQ(AgentConversationTexts::stateLine(std::nullopt), "Unavailable");
}

TEST(AgentConversationViewTest, HeaderReplyAreaAndFollowingComeFromTheShownAgent) {
    AgentsHarness h;
    h.local->panes = {{"p1", "codex", "idle"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    AgentConversationView view(service.conversation(), service);
    view.show();
    h.settle();
    EXPECT_EQ(view.stateText(), "Ready");
    EXPECT_EQ(view.focusButton()->text(), "Focus in Kestrix");
    EXPECT_TRUE(view.editor()->isVisible());
    EXPECT_EQ(view.editor()->accessibleName(), "Reply to Codex");
    EXPECT_FALSE(view.replyNoteLabel()->isVisible());
    EXPECT_FALSE(view.incompleteLabel()->isVisible());

    // Now it waits for a review and the read is cut short.
    h.local->panes[0].state = "blocked";
    h.local->panes[0].truncated = true;
    h.up += 5;
    view.conversation().refresh(false);
    h.settle();
    EXPECT_EQ(view.stateText(), "Needs input");
    EXPECT_EQ(view.focusButton()->text(), "Review in Kestrix");
    EXPECT_FALSE(view.editor()->isVisible());
    EXPECT_TRUE(view.replyNoteLabel()->isVisible());
    EXPECT_EQ(view.replyNoteLabel()->text(), "Review approvals and answer questions in Kestrix.");
    EXPECT_TRUE(view.incompleteLabel()->isVisible());

    // The switch writes the service's setting and follows it.
    ASSERT_TRUE(view.autoScrollSwitch()->isChecked());
    // The click travels from the view to the service, and the next lines go the other way. Each
    // direction is tried, so neither side can keep a value of its own.
    view.autoScrollSwitch()->click();
    EXPECT_FALSE(service.autoScrollOutput());
    service.setAutoScrollOutput(true);
    EXPECT_TRUE(view.autoScrollSwitch()->isChecked());
}

TEST(AgentsCardTest, AssistiveTechnologyScrollsTheOutputAndBrowsesTheAgents) {
    using Action = QAccessibleActionInterface;
    AgentsHarness h;
    h.local->panes = {{"p1", "codex"}, {"p2", "claude"}};
    AgentsService& service = h.make(false);
    service.setEnabled(true);
    h.settle();
    AgentsCard card(service);
    card.show();
    // Names are read through the accessibility interface, as a screen reader gets them, and not
    // from the widgets' own texts.
    const auto read = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(read(card.indexElement()), "1/2");
    EXPECT_EQ(read(card.mainButton()), "View");
    // Scrolling right stands for the next agent and left for the previous one. The selection is
    // read only after settling.
    EXPECT_TRUE(performCardAccessibleAction(&card, Action::scrollRightAction()));
    h.settle();
    EXPECT_EQ(service.selectedIndex(), 1u);
    EXPECT_EQ(read(card.indexElement()), "2/2");
    EXPECT_TRUE(performCardAccessibleAction(&card, Action::scrollLeftAction()));
    h.settle();
    EXPECT_EQ(service.selectedIndex(), 0u);
    // Up and down belong to the output. Here they only have to be offered by the card; they are
    // not carried out.
    const QStringList actions = QAccessible::queryAccessibleInterface(&card)->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(Action::scrollUpAction()));
    EXPECT_TRUE(actions.contains(Action::scrollDownAction()));
}
