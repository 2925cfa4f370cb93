/*
 * Checks when the overlay draws, when it runs its redraw timer, and what it tells assistive
 * technologies. A presentation with a deadline is running, one without is paused, and none means
 * nothing to draw.
 */
#include <gtest/gtest.h>

#include "shell/smart_focus_overlay.h"
#include "widgets_application.h"

using namespace perchlight;

namespace {

// With the tests' clock at 100, a deadline of 104 leaves four seconds.
SmartFocusPresentation shown(std::optional<double> deadline) {
    SmartFocusEvent event("timer:1:finished", {CornerApp::timer, std::nullopt}, SmartFocusKind::timerFinished,
                          "Timer finished", 0, 0, 60);
    return {event, CornerApp::media, deadline, 4};
}

}  // namespace

TEST(SmartFocusOverlayView, RedrawsOnlyWhileAPreviewRunsUnpausedOnAnExpandedCorner) {
    ensureWidgetsApplication();
    double now = 100;
    SmartFocusOverlay overlay([&now] { return now; });
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents)) << "hovering must reach the card";
    struct Step {
        const char* name;
        std::optional<SmartFocusPresentation> presentation;
        bool minimized;
        bool drawing;
        bool ticking;
    };
    // The steps run in order on one overlay, so each also tests the change from the step before.
    // Paused is the case that parts the two flags: the preview stays drawn, but nothing moves, so
    // no ticking is needed.
    const Step steps[] = {
        {"no preview", std::nullopt, false, false, false}, {"running", shown(104), false, true, true},
        {"minimised", shown(104), true, false, false},     {"paused", shown(std::nullopt), false, true, false},
        {"resumed", shown(106), false, true, true},        {"ended", std::nullopt, false, false, false},
    };
    for (const Step& step : steps) {
        overlay.setPresentation(step.presentation);
        overlay.setMinimized(step.minimized);
        EXPECT_EQ(overlay.isDrawing(), step.drawing) << step.name;
        EXPECT_EQ(overlay.isTicking(), step.ticking) << step.name;
    }
    overlay.setReduceMotion(true);
    // Reduced motion slows the redraws to an interval of 1000.
    EXPECT_EQ(overlay.tickInterval(), 1000);
}

TEST(SmartFocusOverlayView, GivesItsTextsToAssistiveTechnologies) {
    ensureWidgetsApplication();
    SmartFocusOverlay overlay([] { return 100.0; });
    overlay.setPresentation(shown(104));
    EXPECT_EQ(overlay.accessibleName(), "Temporary Timer preview");
    EXPECT_EQ(overlay.accessibleDescription(), "Returns to Media. Hover or interact to stay.");
    overlay.setPresentation(shown(std::nullopt));
    EXPECT_EQ(overlay.accessibleDescription(), "Paused");
    overlay.setPresentation(std::nullopt);
    // Once the preview is gone its name must go too, or a screen reader would still announce it.
    EXPECT_TRUE(overlay.accessibleName().isEmpty());
}
