/*
 * Checks the geometry of the two timer cards: where their rows are centred, how they mirror
 * between the left and right corners, and how rows split into parts. A test builds a layout from a
 * corner and a shape, compares its frames with literal centres, or passes it to a helper that
 * places a badge, control row, editor or warning button within it. The tests share only constants,
 * so their order does not matter. Straight cards mirror about x = 112 and rounded ones about x =
 * 100.
 */
#include <gtest/gtest.h>

#include "timers/pomodoro_card_layout.h"
#include "timers/timer_card_layout.h"

using namespace perchlight;

namespace {

Point centre(const Rect& rect) { return {rect.midX(), rect.midY()}; }

// Both checks are non-fatal, so a wrong x still lets y and the caller's later frames be checked.
// Failures point at these lines, and the caller's SCOPED_TRACE tells which case was running.
void expectCentre(const Rect& rect, double x, double y) {
    EXPECT_DOUBLE_EQ(rect.midX(), x);
    EXPECT_DOUBLE_EQ(rect.midY(), y);
}

constexpr CornerLayout leftStraight{PlayerCorner::left, CornerShapeStyle::straight};
constexpr CornerLayout rightStraight{PlayerCorner::right, CornerShapeStyle::straight};
constexpr CornerLayout leftRounded{PlayerCorner::left, CornerShapeStyle::rounded};
constexpr CornerLayout rightRounded{PlayerCorner::right, CornerShapeStyle::rounded};

}  // namespace

// Left and right cases of one shape are mirror images: their x values add up to 224 for straight
// cards (50 + 174) and to 200 for rounded ones (50 + 150), while y stays the same. The badge is
// centred on the axis itself, so its centre does not move between corners.
TEST(PomodoroCardLayoutTest, RowsSitAtTheirCentresAndMirror) {
    struct Case {
        CornerLayout corner;
        Point title, time, hint, controls, badge;
        // A centre alone would not catch a wrong width. Together they fix the edges: 90 ± 82 puts
        // the straight left row at 8 to 172, and 96 ± 88 the rounded one at 8 to 184.
        double controlsWidth;
    };
    const Case cases[] = {
        {leftStraight, {50, 116}, {64, 146}, {78, 179}, {90, 204}, {112, 54}, 164},
        {rightStraight, {174, 116}, {160, 146}, {146, 179}, {134, 204}, {112, 54}, 164},
        {leftRounded, {50, 92}, {64, 122}, {78, 155}, {96, 180}, {100, 42}, 176},
        {rightRounded, {150, 92}, {136, 122}, {122, 155}, {104, 180}, {100, 42}, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corner.corner) * 2 + static_cast<int>(c.corner.shape));
        const PomodoroCardLayout layout = pomodoroCardLayout(c.corner);
        expectCentre(layout.titleFrame, c.title.x, c.title.y);
        expectCentre(layout.timeFrame, c.time.x, c.time.y);
        expectCentre(layout.hintFrame, c.hint.x, c.hint.y);
        expectCentre(layout.controlsFrame, c.controls.x, c.controls.y);
        expectCentre(layout.badgeFrame, c.badge.x, c.badge.y);
        EXPECT_DOUBLE_EQ(layout.controlsFrame.width, c.controlsWidth);
        EXPECT_DOUBLE_EQ(layout.timeFrame.width, 112);
        EXPECT_DOUBLE_EQ(layout.timeFrame.height, 40);
        EXPECT_EQ(layout.alignsTrailing, c.corner.corner == PlayerCorner::right);
    }
}

TEST(PomodoroCardLayoutTest, BadgeKeepsToTheCornersOuterSide) {
    const Size text{20, 10};
    // The badge is larger than its text by 12 in width and 6 in height, so 20 × 10 becomes 32 ×
    // 16.
    const Rect left = pomodoroBadgeRect(pomodoroCardLayout(leftStraight), text);
    const Rect right = pomodoroBadgeRect(pomodoroCardLayout(rightStraight), text);
    EXPECT_DOUBLE_EQ(left.x, 8);  // 112 − 208 / 2
    EXPECT_DOUBLE_EQ(left.width, 32);
    EXPECT_DOUBLE_EQ(left.height, 16);
    // The outer edge matches that of the controls frame in the same corner: 134 + 164 / 2 = 216
    // for the straight shape and 104 + 176 / 2 = 192 for the rounded one.
    EXPECT_DOUBLE_EQ(right.maxX(), 216);
    EXPECT_DOUBLE_EQ(pomodoroBadgeRect(pomodoroCardLayout(rightRounded), text).maxX(), 192);
}

TEST(PomodoroCardLayoutTest, ControlsRowKeepsItsOrderAndOnlyTheRoundedSpacerIsCapped) {
    // Straight: the flexible space takes the rest, so the row fills its frame
    // and today's count ends at the frame's far end in both corners.
    for (const CornerLayout corner : {leftStraight, rightStraight}) {
        const PomodoroCardLayout layout = pomodoroCardLayout(corner);
        const PomodoroControlsRow row = pomodoroControlsRow(layout, 30);
        EXPECT_DOUBLE_EQ(row.restart.x, layout.controlsFrame.x);
        EXPECT_LT(row.restart.x, row.startPause.x);
        EXPECT_LT(row.skip.x, row.menu.x);
        EXPECT_LT(row.menu.x, row.today.x);
        EXPECT_DOUBLE_EQ(row.today.maxX(), layout.controlsFrame.maxX());
        EXPECT_DOUBLE_EQ(row.startPause.width, 28);
        EXPECT_DOUBLE_EQ(centre(row.startPause).y, 204);
    }
    // Rounded: the space stops at 8 points and the shorter row keeps to the
    // outer side: leading in the left corner, trailing in the right one.
    const PomodoroCardLayout left = pomodoroCardLayout(leftRounded);
    const PomodoroControlsRow leftRow = pomodoroControlsRow(left, 30);
    EXPECT_DOUBLE_EQ(leftRow.restart.x, left.controlsFrame.x);
    // The capped space has a gap of 4 on either side, so skip and menu stand 16 apart even though
    // the frame has room to spare.
    EXPECT_DOUBLE_EQ(leftRow.menu.x - leftRow.skip.maxX(), 4 + 8 + 4);
    EXPECT_LT(leftRow.today.maxX(), left.controlsFrame.maxX());

    const PomodoroCardLayout right = pomodoroCardLayout(rightRounded);
    const PomodoroControlsRow rightRow = pomodoroControlsRow(right, 30);
    EXPECT_DOUBLE_EQ(rightRow.today.maxX(), right.controlsFrame.maxX());
    // The right row is packed against the trailing end, so the unused width lies before restart.
    // The order of the buttons is not mirrored.
    EXPECT_GT(rightRow.restart.x, right.controlsFrame.x);
    EXPECT_LT(rightRow.restart.x, rightRow.today.x);
}

TEST(TimerCardLayoutTest, RowsSitAtTheirCentresAndMirror) {
    struct Case {
        CornerLayout corner;
        Point status, countdown, editor, warning, controls;
        double editorWidth;
    };
    const Case cases[] = {
        {leftStraight, {48, 96}, {68, 137}, {62, 137}, {79, 174}, {90, 204}, 108},
        {rightStraight, {176, 96}, {156, 137}, {162, 137}, {145, 174}, {134, 204}, 108},
        {leftRounded, {48, 72}, {68, 113}, {68, 113}, {79, 150}, {96, 180}, 120},
        {rightRounded, {152, 72}, {132, 113}, {132, 113}, {121, 150}, {104, 180}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corner.corner) * 2 + static_cast<int>(c.corner.shape));
        const TimerCardLayout layout = timerCardLayout(c.corner);
        expectCentre(layout.statusFrame, c.status.x, c.status.y);
        expectCentre(layout.countdownFrame, c.countdown.x, c.countdown.y);
        expectCentre(layout.editorFrame, c.editor.x, c.editor.y);
        expectCentre(layout.warningButtonFrame, c.warning.x, c.warning.y);
        expectCentre(layout.controlsFrame, c.controls.x, c.controls.y);
        EXPECT_DOUBLE_EQ(layout.editorFrame.width, c.editorWidth);

        // Minus, the field over its unit and plus fill the editor's width.
        const TimerEditorParts parts = timerEditorParts(layout);
        EXPECT_DOUBLE_EQ(parts.minus.x, layout.editorFrame.x);
        EXPECT_DOUBLE_EQ(parts.plus.maxX(), layout.editorFrame.maxX());
        // The field is centred in the editor, so the 56 taken off leave 28 on either side for
        // minus and plus: a width of 108 gives a field of 52, and 120 gives 64.
        EXPECT_DOUBLE_EQ(parts.field.width, c.editorWidth - 56);
        EXPECT_DOUBLE_EQ(parts.field.height, 34);
        EXPECT_DOUBLE_EQ(parts.field.midX(), c.editor.x);
        EXPECT_DOUBLE_EQ(parts.unit.y, parts.field.maxY());

        // Reset and start/pause lead the control row; the menu ends it.
        const TimerControlsRow row = timerControlsRow(layout);
        EXPECT_DOUBLE_EQ(row.reset.x, layout.controlsFrame.x);
        EXPECT_DOUBLE_EQ(row.startPause.x, row.reset.maxX() + 8);
        EXPECT_DOUBLE_EQ(row.startPause.width, 74);
        EXPECT_DOUBLE_EQ(row.menu.maxX(), layout.controlsFrame.maxX());
    }
}

TEST(TimerCardLayoutTest, WarningButtonKeepsToTheOuterSideAtItsNaturalWidth) {
    const TimerCardLayout left = timerCardLayout(leftStraight);
    const TimerCardLayout right = timerCardLayout(rightStraight);
    // The frame is 142 wide, so it starts at 79 − 71 = 8 on the left and ends at 145 + 71 = 216 on
    // the right. A 90-point button sits against that outer edge and leaves the rest of the frame
    // free on the inner side.
    EXPECT_DOUBLE_EQ(timerWarningButtonRect(left, 90).x, 8);
    EXPECT_DOUBLE_EQ(timerWarningButtonRect(right, 90).maxX(), 216);
    EXPECT_DOUBLE_EQ(timerWarningButtonRect(right, 90).width, 90);
    // Never wider than its frame.
    EXPECT_DOUBLE_EQ(timerWarningButtonRect(left, 400).width, 142);
}
