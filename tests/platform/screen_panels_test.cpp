#include <gtest/gtest.h>

#include "platform/screens.h"

using namespace perchlight;

TEST(ScreenPanelsTest, DevicePixelPanelsMapOntoEachScreen) {
    struct Case {
        const char* what;
        QRect panel;  // root window device pixels
        QRect frame;  // the screen in Qt's coordinates
        double ratio;
        std::vector<QRect> expected;
    };
    const std::vector<Case> cases{
        {"one to one", {0, 856, 1440, 44}, {0, 0, 1440, 900}, 1, {{0, 856, 1440, 44}}},
        {"twice the pixels", {0, 856, 1440, 44}, {0, 0, 720, 450}, 2, {{0, 428, 720, 22}}},
        {"a ratio of 1.5 rounds outwards", {1300, 857, 140, 43}, {0, 0, 960, 600}, 1.5, {{866, 571, 94, 29}}},
        // A second screen keeps its top-left corner in device pixels.
        {"second screen, the part that lies on it",
         {1440, 1036, 1920, 164},
         {1440, 0, 1920, 1080},
         1,
         {{1440, 1036, 1920, 44}}},
        {"second screen at twice the pixels", {1440, 1036, 1920, 44}, {1440, 0, 960, 540}, 2, {{1440, 518, 960, 22}}},
        {"a panel of the other screen", {0, 1156, 1440, 44}, {1440, 0, 1920, 1080}, 1, {}},
        {"no ratio", {0, 856, 1440, 44}, {0, 0, 1440, 900}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(onScreen({c.panel}, c.frame, c.ratio), c.expected) << c.what;
}

// A panel without a strut counts along the edge it lies along on each screen
// it touches: where it shows, which the screen's available area does not say.
TEST(ScreenPanelsTest, PanelsWithoutAStrutCountAlongTheirEdge) {
    const std::optional<ScreenEdge> none;
    struct Case {
        const char* what;
        StrutlessPanel panel;  // root window device pixels
        double ratio;
        std::vector<QRect> bottom, left, right;
    };
    const std::vector<Case> cases{
        {"bottom", {{0, 856, 1440, 44}, none}, 1, {{0, 856, 1440, 44}}, {}, {}},
        {"bottom at twice the pixels", {{0, 1712, 2880, 88}, none}, 2, {{0, 856, 1440, 44}}, {}, {}},
        {"right", {{1392, 0, 48, 900}, none}, 1, {}, {}, {{1392, 0, 48, 900}}},
        {"left", {{0, 0, 48, 900}, none}, 1, {}, {{0, 0, 48, 900}}, {}},
        {"top: far from the corner", {{0, 0, 1440, 32}, none}, 1, {}, {}, {}},
        {"in the middle", {{400, 400, 640, 48}, none}, 1, {}, {}, {}},
        {"KWin's edge wins", {{0, 856, 1440, 44}, ScreenEdge::right}, 1, {}, {}, {{0, 856, 1440, 44}}},
        {"on another screen", {{1440, 856, 1440, 44}, none}, 1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        ScreenInfo screen;
        screen.frame = QRect(0, 0, 1440, 900);
        addStrutlessPanels(screen, {c.panel}, c.ratio);
        EXPECT_EQ(screen.bottomPanels, c.bottom) << c.what;
        EXPECT_EQ(screen.leftPanels, c.left) << c.what;
        EXPECT_EQ(screen.rightPanels, c.right) << c.what;
    }
}
