/*
 * Checks how a panel's screen edge is found from its rectangle, the screen and an edge the desktop
 * may have declared. Without a declared edge, the panel's shape and its nearness to the screen's
 * sides decide.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/panel_edge.h"

using namespace perchlight;

TEST(PanelEdgeTest, APanelWithoutAStrutLiesAlongTheEdgeItHugs) {
    const Rect screen{0, 0, 1440, 900};
    const std::optional<ScreenEdge> none;
    struct Case {
        const char* what;
        Rect panel;
        std::optional<ScreenEdge> declared;
        std::optional<ScreenEdge> expected;
    };
    // A wide panel goes to the top or bottom even when it also touches the left side, and a tall
    // one to the left or right. The floating panel ends at 840 + 52 = 892, 8 short of the screen's
    // 900, and still counts as at the bottom. An empty panel has no edge, even a declared one.
    const std::vector<Case> cases{
        {"full-width bottom panel", {0, 856, 1440, 44}, none, ScreenEdge::bottom},
        {"centred dock at the bottom", {400, 836, 640, 64}, none, ScreenEdge::bottom},
        {"floating a little above the bottom", {8, 840, 1424, 52}, none, ScreenEdge::bottom},
        {"top panel", {0, 0, 1440, 32}, none, ScreenEdge::top},
        {"right panel", {1392, 0, 48, 900}, none, ScreenEdge::right},
        {"short left dock", {0, 300, 48, 300}, none, ScreenEdge::left},
        {"in the middle of the screen", {400, 400, 640, 48}, none, none},
        {"as tall as the screen and wide", {0, 0, 1440, 900}, none, none},
        {"as wide as the screen and tall", {0, 0, 1440, 1000}, none, none},
        // The desktop's word wins over the shape.
        {"declared bottom", {0, 856, 1440, 44}, ScreenEdge::bottom, ScreenEdge::bottom},
        {"declared left, though wide", {0, 856, 1440, 44}, ScreenEdge::left, ScreenEdge::left},
        {"declared, but empty", {0, 900, 1440, 0}, ScreenEdge::bottom, none},
        {"NaN", {std::numeric_limits<double>::quiet_NaN(), 856, 1440, 44}, none, none},
    };
    for (const Case& c : cases) EXPECT_EQ(panelEdge(c.panel, screen, c.declared), c.expected) << c.what;
}
