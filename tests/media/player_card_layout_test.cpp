/*
 * Pins the geometry of the media cards to exact numbers without creating a widget. A corner and a
 * shape go into playerCardLayout, whose result goes on into controlRowLayout or playerBadgeRect,
 * and the rectangles are compared with expected values. The card is a square of 224 points when
 * straight and 200 when rounded, and its text and controls keep 8 points from the outer side. A
 * right corner's x is therefore the side minus the left corner's x. The equalizer tests treat bar
 * heights and frame timing as plain functions of time.
 */
#include <gtest/gtest.h>

#include "media/player_card_layout.h"

using namespace perchlight;

namespace {

Point center(const Rect& rect) { return {rect.midX(), rect.midY()}; }

}  // namespace

// Left frames share the edge x = 8, so the title is centred at 8 + 104 / 2 = 60; the right corner
// mirrors that to 224 - 60 = 164, or 200 - 60 = 140 when rounded. From the source down, rounded
// frames sit 24 higher, the difference between the sides, while the placeholder stays at y = 55.
TEST(PlayerCardLayoutTest, ElementCentresForEveryCornerAndShape) {
    const struct {
        PlayerCorner corner;
        CornerShapeStyle shape;
        Point placeholder, source, title, subtitle, row;
        double rowWidth;
    } cases[] = {
        {PlayerCorner::left, CornerShapeStyle::straight, {21, 55}, {48, 116}, {60, 146}, {78, 179}, {90, 204}, 164},
        {PlayerCorner::right,
         CornerShapeStyle::straight,
         {203, 55},
         {176, 116},
         {164, 146},
         {146, 179},
         {134, 204},
         164},
        {PlayerCorner::left, CornerShapeStyle::rounded, {21, 55}, {48, 92}, {60, 122}, {78, 155}, {96, 180}, 176},
        {PlayerCorner::right, CornerShapeStyle::rounded, {179, 55}, {152, 92}, {140, 122}, {122, 155}, {104, 180}, 176},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.corner)) + " " + std::string(toString(c.shape)));
        const PlayerCardLayout layout = playerCardLayout(c.corner, c.shape, false, 0, 1);
        EXPECT_EQ(layout.alignsTrailing, c.corner == PlayerCorner::right);
        EXPECT_DOUBLE_EQ(layout.side, c.shape == CornerShapeStyle::straight ? 224 : 200);
        // A fatal check, because the next line dereferences the optional; a failure here ends the
        // test and skips the remaining cases.
        ASSERT_TRUE(layout.placeholder);
        EXPECT_EQ(center(*layout.placeholder), c.placeholder);
        EXPECT_EQ(center(layout.sourceFrame), c.source);
        EXPECT_DOUBLE_EQ(layout.sourceFrame.width, 80);
        EXPECT_EQ(center(layout.titleFrame), c.title);
        EXPECT_EQ((Size{layout.titleFrame.width, layout.titleFrame.height}), (Size{104, 36}));
        EXPECT_EQ(center(layout.subtitleFrame), c.subtitle);
        EXPECT_EQ((Size{layout.subtitleFrame.width, layout.subtitleFrame.height}), (Size{140, 22}));
        EXPECT_EQ(center(layout.controlRowFrame), c.row);
        EXPECT_DOUBLE_EQ(layout.controlRowFrame.width, c.rowWidth);
        EXPECT_FALSE(layout.badgeFrame);
    }
}

TEST(PlayerCardLayoutTest, PlaceholderOnlyWithoutArtworkAndAtMostOnePlayer) {
    // No player at all still gets a placeholder; artwork or a second player alone is enough to
    // remove it.
    EXPECT_TRUE(playerCardLayout(PlayerCorner::right, CornerShapeStyle::straight, false, 0, 0).placeholder);
    EXPECT_FALSE(playerCardLayout(PlayerCorner::right, CornerShapeStyle::straight, true, 0, 1).placeholder);
    EXPECT_FALSE(playerCardLayout(PlayerCorner::right, CornerShapeStyle::straight, false, 0, 2).placeholder);
}

// Index 9 of 12 puts the badge 9 points below index 0 of 2 in both shapes: 54 to 63, and 42 to 51.
TEST(PlayerCardLayoutTest, TheBadgeSitsLowerForLongerTexts) {
    const struct {
        int index, count;
        CornerShapeStyle shape;
        double y;
    } cases[] = {
        {0, 2, CornerShapeStyle::straight, 54},
        {0, 2, CornerShapeStyle::rounded, 42},
        {9, 12, CornerShapeStyle::straight, 63},
        {9, 12, CornerShapeStyle::rounded, 51},
    };
    for (const auto& c : cases) {
        const PlayerCardLayout layout = playerCardLayout(PlayerCorner::left, c.shape, false, c.index, c.count);
        ASSERT_TRUE(layout.badgeFrame);
        EXPECT_DOUBLE_EQ(layout.badgeFrame->midY(), c.y);
        EXPECT_DOUBLE_EQ(layout.badgeFrame->midX(), layout.side / 2);
        EXPECT_DOUBLE_EQ(layout.badgeFrame->width, layout.side - 16);
    }
    // The capsule hugs the corner's outer side, 8 points in.
    const PlayerCardLayout right = playerCardLayout(PlayerCorner::right, CornerShapeStyle::straight, false, 0, 2);
    // The capsule adds 10 points across and 6 down to the text size, so {14, 10} becomes 24 by 16.
    const Rect capsule = playerBadgeRect(right, {14, 10});
    EXPECT_DOUBLE_EQ(capsule.maxX(), 216);
    EXPECT_EQ((Size{capsule.width, capsule.height}), (Size{24, 16}));
    EXPECT_DOUBLE_EQ(capsule.midY(), 54);
    const PlayerCardLayout left = playerCardLayout(PlayerCorner::left, CornerShapeStyle::straight, false, 0, 2);
    EXPECT_DOUBLE_EQ(playerBadgeRect(left, {14, 10}).minX(), 8);
}

// The order from left to right is the same in both corners. The transport packs from the frame's
// left edge, options and the trailing area from its right edge, and the slack falls between next
// and options.
TEST(ControlRowLayoutTest, StraightRowFillsItsFrameOnBothSides) {
    for (const PlayerCorner corner : allPlayerCorners) {
        const PlayerCardLayout card = playerCardLayout(corner, CornerShapeStyle::straight, false, 0, 1);
        const ControlRowLayout row = controlRowLayout(card, CornerShapeStyle::straight, false, {20, 12});
        EXPECT_DOUBLE_EQ(row.previous.minX(), card.controlRowFrame.minX());
        EXPECT_DOUBLE_EQ(row.playPause.minX(), row.previous.maxX() + 2);
        EXPECT_DOUBLE_EQ(row.next.minX(), row.playPause.maxX() + 2);
        EXPECT_DOUBLE_EQ(row.trailing.maxX(), card.controlRowFrame.maxX());
        EXPECT_DOUBLE_EQ(row.options.maxX() + 4, row.trailing.minX());
        EXPECT_FALSE(row.closeTab);
        EXPECT_EQ((Size{row.playPause.width, row.playPause.height}), (Size{28, 28}));
        EXPECT_EQ((Size{row.previous.width, row.previous.height}), (Size{24, 24}));
        EXPECT_EQ((Size{row.options.width, row.options.height}), (Size{22, 24}));
        EXPECT_DOUBLE_EQ(row.playPause.midY(), 204);
    }
}

// The items take 142 points: 24 + 2 + 28 + 2 + 24 for the transport, the gap of 16, 22 for
// options, 4, and 20 for the trailing text. That gives 192 - 142 = 50 in the right corner and 8 +
// 142 = 150 in the left.
TEST(ControlRowLayoutTest, RoundedRowKeepsAShortSpacerAndHugsTheCornerSide) {
    const PlayerCardLayout right = playerCardLayout(PlayerCorner::right, CornerShapeStyle::rounded, false, 0, 1);
    const ControlRowLayout rightRow = controlRowLayout(right, CornerShapeStyle::rounded, false, {20, 12});
    EXPECT_DOUBLE_EQ(rightRow.trailing.maxX(), 192);
    EXPECT_DOUBLE_EQ(rightRow.options.minX() - rightRow.next.maxX(), 16);  // 4 + at most 8 + 4
    EXPECT_DOUBLE_EQ(rightRow.previous.minX(), 50);
    EXPECT_DOUBLE_EQ(rightRow.playPause.midY(), 180);

    const PlayerCardLayout left = playerCardLayout(PlayerCorner::left, CornerShapeStyle::rounded, false, 0, 1);
    const ControlRowLayout leftRow = controlRowLayout(left, CornerShapeStyle::rounded, false, {20, 12});
    EXPECT_DOUBLE_EQ(leftRow.previous.minX(), 8);
    EXPECT_DOUBLE_EQ(leftRow.trailing.maxX(), 150);
}

// The row is exactly full: 24 + 2 + 28 + 2 + 24 + 2 + 22 + 4 + 22 + 2 + 32 = 164. Gaps of 4 on
// both sides of the spacer and after options would need 170.
TEST(ControlRowLayoutTest, TheChromeButtonJoinsTheTransportAndTightensTheRow) {
    const PlayerCardLayout card = playerCardLayout(PlayerCorner::left, CornerShapeStyle::straight, false, 0, 1);
    const ControlRowLayout row = controlRowLayout(card, CornerShapeStyle::straight, true, {32, 12});
    ASSERT_TRUE(row.closeTab);
    EXPECT_DOUBLE_EQ(row.closeTab->minX(), row.next.maxX() + 2);
    EXPECT_EQ((Size{row.closeTab->width, row.closeTab->height}), (Size{22, 24}));
    EXPECT_DOUBLE_EQ(row.options.minX(), row.closeTab->maxX() + 4);  // two gaps of 2, no room left for a spacer
    EXPECT_DOUBLE_EQ(row.trailing.minX(), row.options.maxX() + 2);
    EXPECT_DOUBLE_EQ(row.trailing.width, 32);
    EXPECT_DOUBLE_EQ(row.trailing.maxX(), 172);
}

TEST(EqualizerTest, BarsMoveOnlyWhilePlaying) {
    // A stopped equalizer ignores the time and rests at 3, below the lowest moving height of 4.
    EXPECT_EQ(equalizerBarHeights(false, 12.3), (std::array<double, 3>{3, 3, 3}));
    const auto atZero = equalizerBarHeights(true, 0);
    EXPECT_DOUBLE_EQ(atZero[0], 6);
    // At time 0 the first bar has sin 0, hence 6, and the second sin 2, hence about 7.8; the
    // sine's range keeps heights from 4 to 8.
    EXPECT_NEAR(atZero[1], 4 + 2 * (1 + std::sin(2.0)), 1e-12);
    for (double t = 0; t < 10; t += 0.37) {
        for (const double height : equalizerBarHeights(true, t)) {
            EXPECT_GE(height, 4);
            EXPECT_LE(height, 8);
        }
    }
}

// The interval times framesPerTick gives back the timeline, so a bar frame always coincides with
// the tick. A timeline of 1 s has room for three bar frames, 0.5 s for one.
TEST(EqualizerTest, FramesShareTheSecondsTickAndKeepTheBarsMinimumInterval) {
    const struct {
        double timeline;
        bool bars;
        CardFrameRhythm rhythm;
    } cases[] = {
        {1, true, {1.0 / 3, 3}},  // playing: three frames a second, the third ticks
        {1, false, {1, 1}},  // reduce motion: the tick alone
        {60, false, {60, 1}},  // paused
        {0.5, true, {0.5, 1}},  // shorter than two bar frames: one frame a tick
        {0.6, true, {0.3, 2}},  // exactly two bar frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timeline << " s, bars " << c.bars);
        const CardFrameRhythm rhythm = cardFrameRhythm(c.timeline, c.bars);
        EXPECT_EQ(rhythm.framesPerTick, c.rhythm.framesPerTick);
        EXPECT_NEAR(rhythm.intervalSeconds, c.rhythm.intervalSeconds, 1e-12);
        if (c.bars) {
            // The small allowance absorbs rounding where the interval equals the minimum itself.
            EXPECT_GE(rhythm.intervalSeconds + 1e-9, equalizerInterval);
        }
    }
}

// Text and button start 8 points in: 76 - 136 / 2 = 8 and 19 - 22 / 2 = 8. Rounded values of y are
// 24 smaller.
TEST(EmptyMediaCardLayoutTest, MirrorsAndRisesInTheRoundedCorner) {
    const struct {
        PlayerCorner corner;
        CornerShapeStyle shape;
        Point text, button;
    } cases[] = {
        {PlayerCorner::left, CornerShapeStyle::straight, {76, 162}, {19, 204}},
        {PlayerCorner::right, CornerShapeStyle::straight, {148, 162}, {205, 204}},
        {PlayerCorner::left, CornerShapeStyle::rounded, {76, 138}, {19, 180}},
        {PlayerCorner::right, CornerShapeStyle::rounded, {124, 138}, {181, 180}},
    };
    for (const auto& c : cases) {
        const EmptyMediaCardLayout layout = emptyMediaCardLayout(c.corner, c.shape);
        EXPECT_EQ(layout.textCenter, c.text);
        EXPECT_EQ(center(layout.optionsButton), c.button);
        EXPECT_EQ((Size{layout.optionsButton.width, layout.optionsButton.height}), (Size{22, 24}));
        EXPECT_DOUBLE_EQ(layout.textWidth, 136);
        EXPECT_EQ(layout.alignsTrailing, c.corner == PlayerCorner::right);
    }
}
