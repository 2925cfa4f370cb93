#include <gtest/gtest.h>

#include "shell/corner_screen_placement.h"

using namespace perchlight;

namespace {

ScreenInfo screen(std::uint32_t number, QRect frame, QRect visible, bool primary = false) {
    ScreenInfo info;
    info.number = number;
    info.frame = frame;
    info.visibleFrame = visible;
    info.primary = primary;
    return info;
}

// A 1920 × 1080 primary screen with a 32-pixel panel along its top, and a
// 2560 × 1440 screen to its right with a 48-pixel panel along its bottom.
const std::vector<ScreenInfo> screens{
    screen(7, {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, true),
    screen(42, {1920, 0, 2560, 1440}, {1920, 0, 2560, 1392}),
};

}  // namespace

TEST(CornerScreenPlacementTest, ChoosesTheDisplayByNumberElseThePrimary) {
    EXPECT_EQ(screenForDisplay(screens, 42), &screens[1]);
    EXPECT_EQ(screenForDisplay(screens, 0), &screens[0]);
    EXPECT_EQ(screenForDisplay(screens, 99), &screens[0]);  // a display that is gone
    EXPECT_EQ(screenForDisplay({}, 0), nullptr);
}

TEST(CornerScreenPlacementTest, PanelGeometryInQtCoordinates) {
    using enum PlayerCorner;
    using enum CornerShapeStyle;
    // Straight figure at the right: the 224-point square sits on the bottom
    // edge, flush with the screen's corner; its 16-point margin lies above
    // and beside it, inside the screen.
    EXPECT_EQ(cornerPanelGeometry(screens, true, 0, straight, right, 0), QRect(1680, 840, 240, 240));
    EXPECT_EQ(cornerPanelGeometry(screens, true, 0, rounded, left, 10), QRect(10, 854, 216, 216));
    // The bottom panel of the second screen does not lift the corner.
    EXPECT_EQ(cornerPanelGeometry(screens, true, 42, straight, right, 0), QRect(4240, 1200, 240, 240));
    EXPECT_EQ(cornerPanelGeometry(screens, true, 42, straight, left, 12.4), QRect(1932, 1188, 240, 240));
    EXPECT_EQ(cornerPanelGeometry(screens, false, 0, straight, right, 0), std::nullopt);
    EXPECT_EQ(cornerPanelGeometry({}, true, 0, straight, right, 0), std::nullopt);
}

TEST(CornerScreenPlacementTest, StandsOnTheBottomPanelOfItsOwnScreen) {
    using enum PlayerCorner;
    using enum CornerShapeStyle;
    // The second screen's 48-pixel panel spans its width (its tray and clock
    // at the right end): both corners stand on it; the first screen's
    // corner stays on its edge.
    std::vector<ScreenInfo> withPanel = screens;
    withPanel[1].bottomPanels = {QRect(1920, 1392, 2560, 48)};
    EXPECT_EQ(cornerPanelGeometry(withPanel, true, 42, straight, right, 0), QRect(4240, 1152, 240, 240));
    EXPECT_EQ(cornerPanelGeometry(withPanel, true, 42, straight, left, 12.4), QRect(1932, 1140, 240, 240));
    EXPECT_EQ(cornerPanelGeometry(withPanel, true, 0, straight, right, 0), QRect(1680, 840, 240, 240));
}
