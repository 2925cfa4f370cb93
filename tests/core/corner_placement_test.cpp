#include <limits>

#include <gtest/gtest.h>

#include "core/corner_placement.h"

using namespace perchlight;

namespace {
using enum PlayerCorner;
using enum CornerShapeStyle;
constexpr double notANumberInset = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(CornerPlacementTest, OriginInBottomLeftCoordinates) {
    // A 1440 × 900 screen whose top 25 points hold a menu bar.
    const Rect screen{0, 0, 1440, 900};
    const Rect visible{0, 0, 1440, 875};
    EXPECT_EQ(CornerPlacement::origin(screen, visible, {224, 224}, right, 0), (Point{1216, 0}));
    EXPECT_EQ(CornerPlacement::origin(screen, visible, {224, 224}, left, 0), (Point{0, 0}));
    EXPECT_EQ(CornerPlacement::origin(screen, visible, {224, 224}, right, 10), (Point{1206, 10}));
    EXPECT_EQ(CornerPlacement::origin(screen, visible, {224, 224}, right, notANumberInset), (Point{1196, 20}));
    EXPECT_EQ(CornerPlacement::origin(screen, visible, {224, 224}, left, -5), (Point{0, 0}));

    // A dock on the left keeps the left corner clear of it; a bottom dock does not lift it.
    EXPECT_EQ(CornerPlacement::origin(screen, {64, 0, 1376, 875}, {224, 224}, left, 4), (Point{68, 4}));
    EXPECT_EQ(CornerPlacement::origin(screen, {0, 70, 1440, 805}, {224, 224}, right, 0), (Point{1216, 0}));
    // A visible area lower than the inset lets the corner rise no higher than it allows.
    EXPECT_EQ(CornerPlacement::origin(screen, {0, 0, 1440, 250}, {224, 224}, right, 64), (Point{1152, 26}));
    // A screen narrower than the square: the right corner keeps to the visible frame's left edge.
    EXPECT_EQ(CornerPlacement::origin({0, 0, 200, 900}, {0, 0, 200, 875}, {224, 224}, right, 0), (Point{0, 0}));
    EXPECT_EQ(CornerPlacement::origin({0, 0, 200, 900}, {0, 0, 200, 875}, {224, 224}, left, 30), (Point{0, 30}));
    EXPECT_EQ(CornerPlacement::effectiveInset(12.5), 12.5);
}

TEST(CornerPlacementTest, QtScreenWithATopPanel) {
    // A 1920 × 1080 screen whose top 32 pixels hold a desktop panel.
    const Rect screen{0, 0, 1920, 1080};
    const Rect available{0, 32, 1920, 1048};
    EXPECT_EQ(CornerPlacement::flipped(available, screen), (Rect{0, 0, 1920, 1048}));
    EXPECT_EQ(CornerPlacement::flipped(CornerPlacement::flipped(available, screen), screen), available);

    EXPECT_EQ(CornerPlacement::squareFrame(screen, available, 224, right, 0), (Rect{1696, 856, 224, 224}));
    // The margin only on the sides facing into the screen: the window ends
    // at the square's outer edges, so a window manager has nothing to pull back.
    EXPECT_EQ(CornerPlacement::panelFrame(screen, available, straight, right, 0), (Rect{1680, 840, 240, 240}));
    EXPECT_EQ(CornerPlacement::panelFrame(screen, available, rounded, left, 10), (Rect{10, 854, 216, 216}));
    EXPECT_EQ(CornerPlacement::panelFrame(screen, available, rounded, left, 0), (Rect{0, 864, 216, 216}));
}

TEST(CornerPlacementTest, QtScreenWithADockAtTheSideAndABottomPanel) {
    const Rect screen{0, 0, 1920, 1080};
    // A 64-pixel dock on the left and a 40-pixel panel at the bottom.
    const Rect available{64, 0, 1856, 1040};
    EXPECT_EQ(CornerPlacement::squareFrame(screen, available, 224, left, 0), (Rect{64, 856, 224, 224}));
    EXPECT_EQ(CornerPlacement::squareFrame(screen, available, 224, right, 8), (Rect{1688, 848, 224, 224}));
}

TEST(CornerPlacementTest, QtSecondScreenInTheVirtualDesktop) {
    // A 2560 × 1440 screen to the right of the first, its top 100 pixels lower,
    // with a 30-pixel panel along its top.
    const Rect screen{1920, 100, 2560, 1440};
    const Rect available{1920, 130, 2560, 1410};
    EXPECT_EQ(CornerPlacement::squareFrame(screen, available, 224, right, 0), (Rect{4256, 1316, 224, 224}));
    EXPECT_EQ(CornerPlacement::squareFrame(screen, available, 200, left, 20), (Rect{1940, 1320, 200, 200}));
    // 1440 x 900 with the menu bar on top: the window is flush with the screen's corner.
    EXPECT_EQ(CornerPlacement::panelFrame({0, 0, 1440, 900}, {0, 25, 1440, 875}, straight, right, 0),
              (Rect{1200, 660, 240, 240}));
}
