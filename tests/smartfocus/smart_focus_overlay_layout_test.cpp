/*
 * Checks the countdown bar, texts, redraw interval and opacity of the preview overlay through
 * plain functions, with no window involved. Each table row describes a presentation, and the
 * functions derive the geometry or wording from it and from the time passed in. A presentation is
 * either running, with a deadline, or paused, with its remaining seconds saved instead.
 */
#include <gtest/gtest.h>

#include "smartfocus/smart_focus_overlay_layout.h"

using namespace perchlight;

namespace {

// The parameter order differs from the aggregate's: the return card comes last here but second in
// the presentation. An empty deadline means paused, and savedRemaining then supplies the time
// left.
SmartFocusPresentation presentation(SmartFocusKind kind, CornerApp app, std::optional<double> deadline,
                                    double savedRemaining, std::optional<CornerApp> returnApp) {
    SmartFocusEvent event("id", {app, std::nullopt}, kind, "Title", 0, 0, 60);
    return {event, returnApp, deadline, savedRemaining};
}

}  // namespace

TEST(SmartFocusBarLayout, SizesAndAnchorsTheTrackAndFill) {
    struct Case {
        const char* name;
        Size size;
        SmartFocusPresentation shown;
        double now;
        PlayerCorner corner;
        Rect track;
        Rect fill;
    };
    // Fixes the kind to one with an 8-second display time, so the expected fill is the remaining
    // seconds divided by 8.
    const auto timer = [](std::optional<double> deadline, double saved) {
        return presentation(SmartFocusKind::timerFinished, CornerApp::timer, deadline, saved, CornerApp::media);
    };
    // The track is 24 narrower than the overlay and starts 7 above its bottom: 224 gives width 200
    // at y 217, a height of 300 gives y 293. The fill is clamped between nothing and the whole
    // track, so a deadline 100 seconds away fills it and a passed one leaves width 0. On the right
    // the fill keeps its right edge at 212, hence x 112 at half time. In the last row 6 of 8
    // seconds remain, so 76 becomes 57. A width of 20 can't hold the margins, so the track
    // collapses to 0 at the middle.
    const Case cases[] = {
        // 8 s display time, 4 s left: half of the 200-point track.
        {"running, right corner",
         {224, 224},
         timer(104, 0),
         100,
         PlayerCorner::right,
         {12, 217, 200, 3},
         {112, 217, 100, 3}},
        {"running, left corner",
         {224, 224},
         timer(104, 0),
         100,
         PlayerCorner::left,
         {12, 217, 200, 3},
         {12, 217, 100, 3}},
        {"paused with 4 s saved",
         {224, 224},
         timer(std::nullopt, 4),
         500,
         PlayerCorner::right,
         {12, 217, 200, 3},
         {112, 217, 100, 3}},
        {"just started", {224, 224}, timer(108, 0), 100, PlayerCorner::left, {12, 217, 200, 3}, {12, 217, 200, 3}},
        {"deadline beyond the display time",
         {224, 224},
         timer(200, 0),
         100,
         PlayerCorner::left,
         {12, 217, 200, 3},
         {12, 217, 200, 3}},
        {"deadline passed", {224, 224}, timer(90, 0), 100, PlayerCorner::right, {12, 217, 200, 3}, {212, 217, 0, 3}},
        {"narrower than the margins",
         {20, 30},
         timer(104, 0),
         100,
         PlayerCorner::right,
         {10, 23, 0, 3},
         {10, 23, 0, 3}},
        {"a taller overlay keeps the bar at the bottom",
         {100, 300},
         timer(106, 0),
         100,
         PlayerCorner::left,
         {12, 293, 76, 3},
         {12, 293, 57, 3}},
    };
    for (const Case& c : cases) {
        // The time is an argument, so a paused row may use any value: at 500 the saved 4 seconds
        // still give half a track.
        const SmartFocusBar bar = smartFocusBar(c.size, c.shown, c.now, c.corner);
        EXPECT_EQ(bar.track, c.track) << c.name;
        EXPECT_EQ(bar.fill, c.fill) << c.name;
    }
}

TEST(SmartFocusBarLayout, TextsNameThePreviewAndWhereItReturns) {
    struct Case {
        SmartFocusPresentation shown;
        const char* label;
        const char* value;
    };
    // With no return card the text falls back to "your app". A paused preview says just "Paused",
    // even though the last row does have a return card.
    const Case cases[] = {
        {presentation(SmartFocusKind::timerFinished, CornerApp::timer, 10, 0, CornerApp::media),
         "Temporary Timer preview", "Returns to Media. Hover or interact to stay."},
        {presentation(SmartFocusKind::agentBlocked, CornerApp::agents, 10, 0, std::nullopt), "Temporary Agents preview",
         "Returns to your app. Hover or interact to stay."},
        {presentation(SmartFocusKind::calendarNow, CornerApp::calendar, std::nullopt, 3, CornerApp::aiUsage),
         "Temporary Calendar preview", "Paused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smartFocusOverlayLabel(c.shown), c.label);
        EXPECT_EQ(smartFocusOverlayValue(c.shown), c.value);
    }
}

TEST(SmartFocusBarLayout, RedrawsAtMostThirtyTimesASecondOrOnceUnderReducedMotion) {
    // The interval is in milliseconds: 33 would fail, since 33 × 30 is 990 and allows more than
    // thirty redraws a second, while 34 gives 1020. The next check keeps it from becoming visibly
    // slow.
    EXPECT_GE(smartFocusOverlayInterval(false) * 30, 1000);
    EXPECT_LT(smartFocusOverlayInterval(false), 40);
    EXPECT_EQ(smartFocusOverlayInterval(true), 1000);
    EXPECT_DOUBLE_EQ(smartFocusOverlayOpacity(false), 0.72);
    EXPECT_DOUBLE_EQ(smartFocusOverlayOpacity(true), 1.0);
}
