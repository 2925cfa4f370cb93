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

TEST(CornerPlacementTest, StandsOnABottomPanelOnlyWhereItHoldsTheCornersStretch) {
    // 1440 × 900; the square is 224 and the window 240 (its margin inwards).
    const Rect screen{0, 0, 1440, 900};
    const Rect fullWidth{0, 856, 1440, 44};  // Plasma's, Cinnamon's and LXQt's default panel
    struct Case {
        const char* what;
        Rect available;
        std::vector<Rect> panels;
        PlayerCorner corner;
        double inset;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"no panel", screen, {}, right, 0, {1200, 660, 240, 240}},
        {"no panel, left", screen, {}, left, 0, {0, 660, 240, 240}},
        {"full-width panel", {0, 0, 1440, 856}, {fullWidth}, right, 0, {1200, 616, 240, 240}},
        {"full-width panel, left", {0, 0, 1440, 856}, {fullWidth}, left, 0, {0, 616, 240, 240}},
        {"full-width panel, inset above it", {0, 0, 1440, 856}, {fullWidth}, right, 10, {1190, 606, 240, 240}},
        // The available area is the same as for the full-width panel: only the panels tell.
        {"centred dock short of the corner", {0, 0, 1440, 856}, {{400, 836, 640, 64}}, right, 0, {1200, 660, 240, 240}},
        {"centred dock short of the corner, left",
         {0, 0, 1440, 856},
         {{400, 836, 640, 64}},
         left,
         0,
         {0, 660, 240, 240}},
        {"dock reaching under the square's edge",
         {0, 0, 1440, 836},
         {{400, 836, 820, 64}},
         right,
         0,
         {1200, 596, 240, 240}},
        {"dock ending where the square begins",
         {0, 0, 1440, 836},
         {{400, 836, 816, 64}},
         right,
         0,
         {1200, 660, 240, 240}},
        {"panel only at the right end", {0, 0, 1440, 870}, {{1300, 870, 140, 30}}, right, 0, {1200, 630, 240, 240}},
        {"panel only at the right end, left corner",
         {0, 0, 1440, 870},
         {{1300, 870, 140, 30}},
         left,
         0,
         {0, 660, 240, 240}},
        // A side panel keeps the square beside it, and does not lift it.
        {"side panel", {64, 0, 1376, 900}, {}, left, 0, {64, 660, 240, 240}},
        {"side panel and bottom panel", {64, 0, 1376, 856}, {fullWidth}, left, 4, {68, 612, 240, 240}},
        // The highest of two panels under the square counts.
        {"two panels", {0, 0, 1440, 830}, {fullWidth, {1300, 830, 140, 70}}, right, 0, {1200, 590, 240, 240}},
        // Never above the available area's top.
        {"panel taller than the screen allows",
         {0, 0, 1440, 200},
         {{0, 200, 1440, 700}},
         right,
         0,
         {1200, -16, 240, 240}},
        // Outside the screen or empty: left alone.
        {"panel on another screen", screen, {{0, 1000, 1440, 44}}, right, 0, {1200, 660, 240, 240}},
        {"empty panel", screen, {{0, 900, 1440, 0}}, right, 0, {1200, 660, 240, 240}},
        {"panel of NaN", screen, {{notANumberInset, 856, 1440, 44}}, right, 0, {1200, 660, 240, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CornerPlacement::panelFrame(screen, c.available, straight, c.corner, c.inset, {c.panels}), c.expected)
            << c.what;
    }
}

TEST(CornerPlacementTest, BottomPanelHeightOnASecondScreen) {
    // A 1920 × 1080 screen right of a 2560 × 1440 one: a strut counted from
    // the taller desktop's bottom reaches into this screen only by its part.
    const Rect screen{2560, 0, 1920, 1080};
    EXPECT_EQ(CornerPlacement::bottomPanelHeight(screen, {{2560, 1036, 1920, 404}}, 4256, 4480), 44);
    EXPECT_EQ(CornerPlacement::bottomPanelHeight(screen, {{0, 1396, 2560, 44}}, 4256, 4480), 0);
    EXPECT_EQ(CornerPlacement::bottomPanelHeight(screen, {}, 4256, 4480), 0);
    // Through `origin`, in the y-up space: the panel's height lifts it, a
    // negative or NaN height does not.
    const Rect frame{0, 0, 1440, 900};
    EXPECT_EQ(CornerPlacement::origin(frame, {0, 44, 1440, 856}, {224, 224}, right, 0, 44), (Point{1216, 44}));
    EXPECT_EQ(CornerPlacement::origin(frame, frame, {224, 224}, right, 0, -3), (Point{1216, 0}));
    EXPECT_EQ(CornerPlacement::origin(frame, frame, {224, 224}, right, 0, notANumberInset), (Point{1216, 0}));
}

// A panel that keeps no strut (one that hides itself) leaves the available
// area whole; the corner keeps clear of the area it takes when shown, as of
// a panel with a strut, where it reaches the corner's column or rows.
TEST(CornerPlacementTest, KeepsClearOfPanelsWithoutAStrut) {
    const Rect screen{0, 0, 1440, 900};
    const Rect shownBottom{0, 856, 1440, 44};
    struct Case {
        const char* what;
        CornerPlacement::Panels panels;
        PlayerCorner corner;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"hidden bottom panel, full width", {{shownBottom}}, right, {1200, 616, 240, 240}},
        {"hidden bottom panel, left corner", {{shownBottom}}, left, {0, 616, 240, 240}},
        {"hidden centred dock short of the corner", {{{400, 852, 640, 48}}}, right, {1200, 660, 240, 240}},
        // Side panels: the square moves beside them as beside a strut.
        {"hidden right panel, full height", {{}, {}, {{1392, 0, 48, 900}}}, right, {1152, 660, 240, 240}},
        {"hidden left panel, left corner", {{}, {{0, 0, 48, 900}}, {}}, left, {48, 660, 240, 240}},
        {"hidden left panel, right corner", {{}, {{0, 0, 48, 900}}, {}}, right, {1200, 660, 240, 240}},
        {"right panel stopping above the square", {{}, {}, {{1392, 100, 48, 500}}}, right, {1200, 660, 240, 240}},
        {"right panel reaching into the square's rows", {{}, {}, {{1392, 100, 48, 600}}}, right, {1152, 660, 240, 240}},
        // Moved aside, the square stands on the bottom panel of its new column only.
        {"right panel and a bottom panel beside it",
         {{{1392, 856, 48, 44}}, {}, {{1392, 0, 48, 856}}},
         right,
         {1152, 660, 240, 240}},
        {"right panel above a bottom panel",
         {{{0, 856, 1392, 44}}, {}, {{1392, 0, 48, 900}}},
         right,
         {1152, 616, 240, 240}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CornerPlacement::panelFrame(screen, screen, straight, c.corner, 0, c.panels), c.expected) << c.what;
}
