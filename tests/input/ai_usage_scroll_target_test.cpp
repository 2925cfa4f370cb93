/*
 * Checks how scroll input over the AI usage panel becomes calls to browse providers or accounts,
 * and which panel points count as on the corner figure. A recorder stands behind the target's two
 * callbacks and logs calls in order, so a single comparison at the end covers trackpad gestures
 * and wheel steps together.
 */
#include "input/ai_usage_scroll_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/corner_pointer.h"

using namespace perchlight;

namespace {

// The callbacks capture this recorder by pointer, so it must outlive the target and stay where it
// is.
struct Recorder {
    std::vector<std::string> calls;
    AIUsageScrollTarget target() {
        AIUsageScrollTarget target;
        target.browseProviders = [this](int step) { calls.push_back("provider " + std::to_string(step)); };
        target.browseAccounts = [this](int step) { calls.push_back("account " + std::to_string(step)); };
        return target;
    }
};

}  // namespace

TEST(AIUsageScrollTarget, GesturesAndWheelStepsReachTheService) {
    Recorder recorder;
    AIUsageScrollTarget target = recorder.target();
    // The second -30 brings the travel to -60 and steps the provider; the third adds nothing. The
    // new begin then lets 40 points of vertical travel step an account.
    target.trackpadScroll(0, 0, ScrollPhase::began, true, false, false);
    target.trackpadScroll(-30, 0, ScrollPhase::changed, true, false, false);
    target.trackpadScroll(-30, 0, ScrollPhase::changed, true, false, false);
    target.trackpadScroll(-30, 0, ScrollPhase::changed, true, false, false);  // one step per gesture
    target.trackpadScroll(0, 0, ScrollPhase::ended, true, false, false);
    target.trackpadScroll(0, 0, ScrollPhase::began, true, false, false);
    target.trackpadScroll(0, 40, ScrollPhase::changed, true, false, false);
    target.resetTrackpadGesture();
    target.trackpadScroll(0, 40, ScrollPhase::changed, true, false, false);  // forgotten: needs a new begin

    target.wheel(CornerWheelAction::horizontal(1));
    target.wheel(CornerWheelAction::vertical(-1));
    // A continuous scroll amount causes no call, so the four entries below come from two gestures
    // and two wheel steps.
    target.wheel(CornerWheelAction::scroll(12));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"provider -1", "account 1", "provider 1", "account -1"}));
    EXPECT_FALSE(target.scrollsContinuously());
    EXPECT_EQ(target.gestureItemKey(), std::nullopt);
}

// Panel points include a 16-point margin, which is taken off before the figure is tested, so 236
// becomes 220. The last argument is 1 for the open figure and 0 for the minimised one.
TEST(CornerPointInPanel, MapsThePanelMarginAndTestsTheVisibleFigure) {
    const auto right = PlayerCorner::right;
    const auto straight = CornerShapeStyle::straight;
    // The right angle of a right-corner figure is at the square's bottom right.
    EXPECT_EQ(cornerPointInPanel({16 + 220, 16 + 220}, right, straight, 1), (Point{220, 220}));
    // The transparent triangle half and the margin are off the figure.
    EXPECT_EQ(cornerPointInPanel({16 + 10, 16 + 10}, right, straight, 1), std::nullopt);
    EXPECT_EQ(cornerPointInPanel({250, 250}, right, straight, 1), std::nullopt);
    // Minimised, only the small mark at the corner counts.
    EXPECT_EQ(cornerPointInPanel({16 + 150, 16 + 200}, right, straight, 0), std::nullopt);
    EXPECT_TRUE(cornerPointInPanel({16 + 220, 16 + 220}, right, straight, 0));
    // The left corner mirrors it.
    EXPECT_TRUE(cornerPointInPanel({16 + 4, 16 + 220}, PlayerCorner::left, straight, 1));
    // This point and the next are the same; only the corner differs, which shows that the shape is
    // mirrored and not merely moved.
    EXPECT_EQ(cornerPointInPanel({16 + 220, 16 + 100}, PlayerCorner::left, straight, 1), std::nullopt);
    EXPECT_TRUE(cornerPointInPanel({16 + 220, 16 + 100}, right, straight, 1));
    // A coordinate that is not a number gives no point instead of one that compares oddly.
    EXPECT_EQ(cornerPointInPanel({std::nan(""), 100}, right, straight, 1), std::nullopt);
}
