/*
 * Checks what the Pomodoro and countdown cards show: titles, hints, button looks, accessibility
 * texts, and the shapes drawn in the screen corner. States are brought about with the same start,
 * pause, skip and advance calls that the program offers, and the time is passed in as a Date, so
 * nothing waits or reads a clock. Most expected numbers follow from the default 25-minute focus
 * session. The shape tests cover both corners, since the left one mirrors the right.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "timers/pomodoro_texts.h"
#include "timers/timer_card_content.h"

using namespace perchlight;

namespace {

// A fixed UTC calendar keeps "today" the same whatever time zone the test machine uses.
const DayCalendar kUtc = DayCalendar::utc();

// Builds a state in the wanted phase and run state by going through real transitions, so a row
// cannot describe a combination that the state machine does not reach.
PomodoroState pomodoroIn(PomodoroPhase phase, PomodoroRunState runState, const std::string& task = "") {
    PomodoroState state;
    state.settings.task = task;
    if (phase != PomodoroPhase::focus) state.skip(Date{0}, kUtc);
    if (phase == PomodoroPhase::longBreak) {
        PomodoroSettings one = state.settings;
        // With one session per cycle, the first skipped focus session already ends the cycle, so
        // the next phase is the long break. With the default of four it would be a short one.
        one.sessionsPerCycle = 1;
        state = PomodoroState(one);
        state.settings.task = task;
        state.skip(Date{0}, kUtc);
    }
    // A paused state is started first and paused ten seconds later, because only a running phase
    // can be paused.
    if (runState != PomodoroRunState::ready) state.start(Date{0});
    if (runState == PomodoroRunState::paused) state.pause(Date{10}, kUtc);
    return state;
}

}  // namespace

TEST(PomodoroTextsTest, CardByRunStateAndPhase) {
    struct Case {
        PomodoroPhase phase;
        PomodoroRunState runState;
        const char* title;
        const char* hint;
        const char* symbol;
        const char* tooltip;
        int redraw;
    };
    // A running card is redrawn each second for its countdown. One that is ready or paused shows a
    // still number, so 60 seconds is enough.
    const std::vector<Case> cases = {
        {PomodoroPhase::focus, PomodoroRunState::ready, "FOCUS", "One thing at a time.", "play.fill", "Start timer",
         60},
        {PomodoroPhase::focus, PomodoroRunState::running, "FOCUS", "One thing at a time.", "pause.fill", "Pause timer",
         1},
        {PomodoroPhase::focus, PomodoroRunState::paused, "FOCUS", "Paused. Take your time.", "play.fill", "Start timer",
         60},
        {PomodoroPhase::shortBreak, PomodoroRunState::ready, "SHORT BREAK", "A little room to recharge.", "play.fill",
         "Start timer", 60},
        {PomodoroPhase::longBreak, PomodoroRunState::running, "LONG BREAK", "A little room to recharge.", "pause.fill",
         "Pause timer", 1},
        {PomodoroPhase::shortBreak, PomodoroRunState::paused, "SHORT BREAK", "Paused. Take your time.", "play.fill",
         "Start timer", 60},
    };
    for (const auto& c : cases) {
        const PomodoroState state = pomodoroIn(c.phase, c.runState);
        // Stops here if the helper missed the phase, since the texts below would then be checked
        // against the wrong state.
        ASSERT_EQ(state.phase, c.phase);
        EXPECT_EQ(pomodoroPhaseTitle(state.phase), c.title);
        EXPECT_EQ(pomodoroTaskOrHint(state), c.hint);
        EXPECT_EQ(pomodoroStartPauseLook(state).symbol, c.symbol);
        EXPECT_EQ(pomodoroStartPauseLook(state).tooltip, c.tooltip);
        EXPECT_EQ(pomodoroRedrawSeconds(state), c.redraw);
        // A task replaces the hint in every row; a blank one does not.
        EXPECT_EQ(pomodoroTaskOrHint(pomodoroIn(c.phase, c.runState, "  Essay")), "  Essay");
        EXPECT_EQ(pomodoroTaskOrHint(pomodoroIn(c.phase, c.runState, " \n\t")), c.hint);
        // Full-width, no-break and line-separator spaces are blank too; a
        // zero-width space is not white space.
        EXPECT_EQ(pomodoroTaskOrHint(pomodoroIn(c.phase, c.runState, "\u3000\u00a0\u2028")), c.hint);
        EXPECT_EQ(pomodoroTaskOrHint(pomodoroIn(c.phase, c.runState, "\u200b")), "\u200b");
    }
}

TEST(PomodoroTextsTest, CountsAndAccessibility) {
    PomodoroState state;
    state.start(Date{0});
    EXPECT_EQ(minutesSecondsText(state.remaining(Date{0})), "25:00");
    EXPECT_EQ(pomodoroSessionBadge(state), "1/4");
    EXPECT_EQ(pomodoroSessionBadgeAccessibilityLabel(state), "Session 1 of 4");
    // 600 of 1500 seconds have passed, which is 40 percent.
    EXPECT_EQ(pomodoroProgressAccessibilityValue(state, Date{600}), "40 percent complete");
    EXPECT_EQ(pomodoroPhaseLine(state), "Focus · Session 1/4");
    EXPECT_EQ(pomodoroRunStateWord(state), "Running");
    EXPECT_EQ(pomodoroTotalsLine(state, Date{0}, kUtc), "0 sessions completed today · 0 focused minutes");
    // Second 1500 is the end of the 25 minutes, so the session counts as completed. The break does
    // not run by itself here and is started by the call below.
    state.advance(Date{1500}, false, kUtc);
    EXPECT_EQ(pomodoroTotalsLine(state, Date{1500}, kUtc), "1 sessions completed today · 25 focused minutes");
    EXPECT_EQ(pomodoroTodayText(state, Date{1500}, kUtc), "1 today");
    state.start(Date{1500});
    // The break began at 1500, so 120 of its 300 seconds have passed, again 40 percent. The
    // completed focus session stays in the count during the break.
    EXPECT_EQ(pomodoroSegmentsAccessibilityValue(state, Date{1620}),
              "1 of 4 focus sessions complete. Short break, 40 percent.");

    PomodoroSettings long180;
    long180.focusMinutes = 180;
    // Minutes go on past 59 without turning into hours.
    EXPECT_EQ(minutesSecondsText(PomodoroState(long180).remaining(Date{0})), "180:00");
    PomodoroState zero;
    // A phase of zero length must read as 0 percent and not as the result of 0 / 0.
    zero.phaseDuration = 0;
    zero.savedRemaining = 0;
    EXPECT_EQ(pomodoroProgressAccessibilityValue(zero, Date{0}), "0 percent complete");
}

TEST(PomodoroTextsTest, SegmentsLeaveGapsAndShowBreaksOverTheirSession) {
    PomodoroState state;
    state.start(Date{0});
    auto segments = pomodoroSegments(state, Date{750});
    ASSERT_EQ(segments.size(), 4u);
    // Each of the four sessions owns a quarter of the ring and gives up 0.009 at both ends: the
    // first runs from 0.009 to 0.25 - 0.009 = 0.241 and the second starts at 0.25 + 0.009. That
    // leaves a length of 0.232. At 750 of 1500 seconds half of it is filled, up to 0.125.
    EXPECT_DOUBLE_EQ(segments[0].start, 0.009);
    EXPECT_DOUBLE_EQ(segments[0].end, 0.241);
    EXPECT_DOUBLE_EQ(segments[1].start, 0.259);
    EXPECT_DOUBLE_EQ(*segments[0].fillEnd, 0.009 + 0.232 * 0.5);
    EXPECT_FALSE(segments[1].fillEnd);
    EXPECT_FALSE(segments[0].breakEnd);

    // A skipped focus session stays empty; its break runs over it.
    state.skip(Date{750}, kUtc);
    state.start(Date{750});
    segments = pomodoroSegments(state, Date{900});
    EXPECT_FALSE(segments[0].fillEnd);
    ASSERT_TRUE(segments[0].breakEnd);
    // The five-minute break started at 750, so at 900 it is half over and reaches the middle of
    // the first segment.
    EXPECT_DOUBLE_EQ(*segments[0].breakEnd, 0.009 + 0.232 * 0.5);
    EXPECT_EQ(pomodoroSegmentsOpacity(state), 1);
    state.pause(Date{900}, kUtc);
    EXPECT_EQ(pomodoroSegmentsOpacity(state), 0.55);
}

TEST(TimerCardContentTest, WordsAndButtonsByRunState) {
    CountdownTimerState state(CountdownTimerSettings(25, std::nullopt));
    struct Expect {
        const char* word;
        const char* title;
        const char* symbol;
        bool editor;
        bool reset;
    };
    // The lambda holds the state by reference, so each call checks the state as the transitions
    // before it left it. The calls below form one sequence and cannot be reordered.
    const auto check = [&](const Expect& e) {
        EXPECT_EQ(timerStatusWord(state), e.word);
        EXPECT_EQ(timerStartPauseLook(state).title, e.title);
        EXPECT_EQ(timerStartPauseLook(state).symbol, e.symbol);
        EXPECT_EQ(timerStartPauseLook(state).accessibilityLabel, std::string(e.title) + " timer");
        EXPECT_EQ(timerShowsMinutesEditor(state), e.editor);
        EXPECT_EQ(timerResetEnabled(state), e.reset);
    };
    check({"TIMER", "Start", "play.fill", true, false});
    EXPECT_EQ(timerWarningButtonHelp(state), "Configure the silent warning light");
    state.start(Date{0});
    check({"TIMER", "Pause", "pause.fill", false, true});
    state.pause(Date{60});
    check({"PAUSED", "Resume", "play.fill", false, true});
    EXPECT_EQ(timerWarningButtonHelp(state), "Reset the timer to change its warning.");
    state.start(Date{100});
    // The pause at 60 left 1440 seconds and the timer went on at 100, so it ends at 1540. At 5000
    // it is long over, and the countdown must stop at 0:00 instead of going negative.
    state.advance(Date{5000});
    // A finished timer offers Start again but still hides the minutes editor. A reset has to come
    // first.
    check({"TIME’S UP", "Start", "play.fill", false, true});
    EXPECT_EQ(state.countdown(Date{5000}), "0:00");
    EXPECT_EQ(
        timerFillPath(state.progress(Date{5000}), Rect{0, 0, 224, 224}, PlayerCorner::left, CornerShapeStyle::straight)
            .elements.size(),
        4u);

    // A three-digit minute count is wider, so it gets a smaller font, both in the countdown and in
    // the input field.
    EXPECT_EQ(timerCountdownFontSize(CountdownTimerState(CountdownTimerSettings(120, std::nullopt))), 28);
    EXPECT_EQ(timerCountdownFontSize(CountdownTimerState(CountdownTimerSettings(99, std::nullopt))), 32);
    EXPECT_EQ(timerMinuteFieldFontSize("45"), 30);
    EXPECT_EQ(timerMinuteFieldFontSize("180"), 26);
}

TEST(TimerCardContentTest, MinuteStepsFollowTheTypedText) {
    struct Case {
        std::int64_t stored;
        const char* typed;
        std::int64_t change;
        bool enabled;
    };
    // A step starts from the typed number and falls back to the stored one when the text is not a
    // number. So "179" can still rise to 180, "abc" over a stored 180 cannot rise, and an empty
    // field over 2 can fall to 1. "999" and "0" are numbers, so they block the step outward even
    // though the stored 25 would allow it.
    const std::vector<Case> cases = {
        {180, "180", 1, false}, {1, "1", -1, false},   {25, "179", 1, true}, {25, "abc", 1, true},
        {180, "abc", 1, false}, {25, "999", 1, false}, {25, "0", -1, false}, {2, "", -1, true},
    };
    for (const auto& c : cases) {
        const CountdownTimerSettings settings(c.stored, std::nullopt);
        EXPECT_EQ(timerMinuteStepEnabled(settings, c.typed, c.change), c.enabled) << c.typed << " " << c.change;
    }
    EXPECT_EQ(typedMinutes(CountdownTimerSettings(25, std::nullopt), "45"), 45);
    // A space inside the text makes all of it invalid. It is not read as 4 or 45, and the stored
    // 25 stays.
    EXPECT_EQ(typedMinutes(CountdownTimerSettings(25, std::nullopt), "4 5"), 25);
    EXPECT_EQ(timerMinuteStepLabel(-1), "Remove one minute");
    EXPECT_EQ(timerMinuteStepLabel(1), "Add one minute");
}

TEST(TimerCardContentTest, WarningOptions) {
    // The warning is set in whole minutes and must be shorter than the timer, which leaves no
    // possible value for a one-minute timer.
    CountdownTimerState one(CountdownTimerSettings(1, std::nullopt));
    EXPECT_FALSE(timerWarningToggleEnabled(one));
    EXPECT_EQ(timerWarningNote(one), "Choose at least 2 minutes to add a warning.");

    CountdownTimerState state(CountdownTimerSettings(25, 5));
    EXPECT_TRUE(timerWarningToggleEnabled(state));
    EXPECT_TRUE(timerWarningStepperShown(state.settings));
    EXPECT_EQ(timerWarningStepperLabel(state.settings), "When 5 min remain");
    EXPECT_EQ(timerWarningButtonTitle(state.settings), "Warn at 5 min");
    EXPECT_EQ(timerWarningNote(state),
              "A silent rotating light, visible in every app. The warning must be shorter than the timer.");
    // From here on the reason for the disabled toggle is the running timer and no longer its
    // length, so the note changes too.
    state.start(Date{0});
    EXPECT_FALSE(timerWarningToggleEnabled(state));
    EXPECT_EQ(timerWarningNote(state), "Reset the timer to change its warning.");
    EXPECT_EQ(timerWarningButtonTitle(CountdownTimerSettings(25, std::nullopt)), "Warning off");
    EXPECT_FALSE(timerWarningStepperShown(CountdownTimerSettings(25, std::nullopt)));
}

TEST(TimerCardContentTest, FillWedgeGrowsFromTheBottomEdgeAndMirrors) {
    const Rect rect{0, 0, 224, 224};
    EXPECT_TRUE(timerFillPath(0, rect, PlayerCorner::right, CornerShapeStyle::straight).isEmpty());
    // NaN fails every comparison, so a plain check for progress <= 0 would let it through and put
    // it into the coordinates.
    EXPECT_TRUE(timerFillPath(std::nan(""), rect, PlayerCorner::right, CornerShapeStyle::straight).isEmpty());

    const ShapePath right = timerFillPath(0.5, rect, PlayerCorner::right, CornerShapeStyle::straight);
    ASSERT_EQ(right.elements.size(), 4u);
    // The slanted edge of the right triangle runs from (0, 224) to (224, 0), and half the progress
    // ends at its middle, (112, 112).
    EXPECT_EQ(std::get<ShapePath::LineTo>(right.elements[2]).point, (Point{112, 112}));
    // A progress of 2 must draw the same as 1. In the left corner the wedge starts from the screen
    // corner (0, 224), follows the bottom edge to (224, 224) and, when full, ends at (0, 0).
    const ShapePath left = timerFillPath(2, rect, PlayerCorner::left, CornerShapeStyle::straight);
    EXPECT_EQ(std::get<ShapePath::MoveTo>(left.elements[0]).point, (Point{0, 224}));
    EXPECT_EQ(std::get<ShapePath::LineTo>(left.elements[1]).point, (Point{224, 224}));
    EXPECT_EQ(std::get<ShapePath::LineTo>(left.elements[2]).point, (Point{0, 0}));  // full at 1

    // Rounded: a quarter disc around the screen corner, ending straight up when full.
    const Rect round{0, 0, 200, 200};
    // Returns the point where the arc stops. The arc is the third element, after the move to the
    // corner and the line along the bottom. std::get throws if another kind of element is found
    // there, which fails the test.
    const auto arcEnd = [&](PlayerCorner corner, double p) {
        const auto arc =
            std::get<ShapePath::ArcTo>(timerFillPath(p, round, corner, CornerShapeStyle::rounded).elements[2]);
        return arc.pointAt(arc.endAngle);
    };
    // The circle is centred on the screen corner, (200, 200) on the right, so a full arc ends 200
    // straight above it. The tolerance absorbs the rounding of sine and cosine.
    const Point rightFull = arcEnd(PlayerCorner::right, 1);
    EXPECT_NEAR(rightFull.x, 200, 1e-9);
    EXPECT_NEAR(rightFull.y, 0, 1e-9);
    const Point leftFull = arcEnd(PlayerCorner::left, 1);
    EXPECT_NEAR(leftFull.x, 0, 1e-9);
    EXPECT_NEAR(leftFull.y, 0, 1e-9);
    const Point leftHalf = arcEnd(PlayerCorner::left, 0.5);
    // Half the quarter circle is 45 degrees, so the end is 200 * sqrt(0.5), about 141.4, from the
    // side edge.
    EXPECT_NEAR(leftHalf.x, 200 * std::sqrt(0.5), 1e-9);
}

TEST(TimerCardContentTest, MinuteMarksPointIntoThePanel) {
    for (const PlayerCorner corner : allPlayerCorners) {
        for (const CornerShapeStyle style : allCornerShapeStyles) {
            const double side = CornerGeometry::side(style);
            const Rect rect{0, 0, side, side};
            const auto marks = timerMinuteMarks(25, rect, corner, style);
            // 25 minutes need 26 marks, because both ends get one. The six long marks fit minutes
            // 0, 5, 10, 15, 20 and 25.
            ASSERT_EQ(marks.size(), 26u);
            EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](const auto& m) { return m.isLong; }), 6);
            for (const auto& mark : marks) {
                const double length = std::hypot(mark.to.x - mark.from.x, mark.to.y - mark.from.y);
                // The length is measured between the end points, so it must hold at every slant,
                // on the straight edge as well as on the arc.
                EXPECT_NEAR(length, mark.isLong ? 7 : 4, 1e-6);
                // Towards the screen corner: down, and towards the side edge.
                EXPECT_GT(mark.to.y, mark.from.y);
                // The side edge is at smaller x in the left corner and at larger x in the right
                // one, so the comparison turns round.
                if (corner == PlayerCorner::left) {
                    EXPECT_LT(mark.to.x, mark.from.x);
                } else {
                    EXPECT_GT(mark.to.x, mark.from.x);
                }
            }
        }
    }
    // More minutes put more marks on the same edge, so the lines get thinner: 0.6 at 120 minutes
    // against 1.2 at 90.
    EXPECT_EQ(timerMarkWidths(120).line, 0.6);
    EXPECT_EQ(timerMarkWidths(90).line, 1.2);
}
