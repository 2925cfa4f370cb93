/*
 * Checks the values that describe the background of a player card: base colour, optional colour
 * wash, optional artwork with its mask, fade, edge stroke and shadow. The corner and shape set the
 * geometry, and the three flags stand for dark scheme, artwork and tint, in that order. The tests
 * vary these inputs to show which values each one governs.
 */
#include <gtest/gtest.h>

#include "core/player_background_layers.h"

using namespace perchlight;

namespace {
using enum PlayerCorner;
using enum CornerShapeStyle;
}  // namespace

TEST(PlayerBackgroundLayersTest, LayersFollowArtworkAndTintIndependently) {
    const auto plain = playerBackgroundLayers(right, straight, false, false, false);
    // A layer that is not wanted is absent, not present with zero opacity.
    EXPECT_FALSE(plain.washOpacity.has_value());
    EXPECT_FALSE(plain.artworkFrame.has_value());
    EXPECT_TRUE(plain.artworkMask.empty());
    // The fade ends fully opaque, so a plain card is just the base colour at the bottom.
    ASSERT_FALSE(plain.fade.empty());
    EXPECT_EQ(plain.fade.front(), (OpacityStop{0, 0}));
    EXPECT_EQ(plain.fade.back().opacity, 1);

    const auto artworkOnly = playerBackgroundLayers(right, straight, false, true, false);
    EXPECT_FALSE(artworkOnly.washOpacity.has_value());
    ASSERT_TRUE(artworkOnly.artworkFrame.has_value());
    EXPECT_EQ(artworkOnly.artworkMask.back(), (OpacityStop{1, 0}));

    // The wash needs only the tint flag, not artwork, and it is stronger in the dark scheme: 0.35
    // against 0.22.
    const auto washOnly = playerBackgroundLayers(right, straight, true, false, true);
    EXPECT_EQ(washOnly.washOpacity, 0.35);
    EXPECT_FALSE(washOnly.artworkFrame.has_value());
    EXPECT_EQ(playerBackgroundLayers(right, straight, false, false, true).washOpacity, 0.22);
}

TEST(PlayerBackgroundLayersTest, ArtworkFrameScalesWithShapeAndMirrorsWithCorner) {
    // Straight: a 224 square moved 0.28 × 224 towards the corner and 0.2 × 224 up.
    const auto straightRight = playerBackgroundLayers(right, straight, false, true, true);
    EXPECT_EQ(straightRight.side, 224);
    // Products such as 0.28 × 224 are not exact in binary, so offsets are compared with a
    // tolerance and whole sizes exactly.
    EXPECT_NEAR(straightRight.artworkFrame->x, 62.72, 1e-9);
    EXPECT_NEAR(straightRight.artworkFrame->y, -44.8, 1e-9);
    EXPECT_EQ(straightRight.artworkFrame->width, 224);
    const auto straightLeft = playerBackgroundLayers(left, straight, false, true, true);
    // The other corner flips only the sideways shift; the upward one stays.
    EXPECT_NEAR(straightLeft.artworkFrame->x, -62.72, 1e-9);
    EXPECT_NEAR(straightLeft.artworkFrame->y, -44.8, 1e-9);

    // Rounded: a 320 square centred on the 200 card, so more of the picture is cut away.
    const auto roundedRight = playerBackgroundLayers(right, rounded, false, true, true);
    EXPECT_EQ(roundedRight.side, 200);
    EXPECT_EQ(roundedRight.artworkFrame->width, 320);
    // Centring gives (200 - 320) / 2 = -60. The shifts are taken from the card's side, not the
    // picture's: 0.28 × 200 = 56 sideways and 0.2 × 200 = 40 up, which makes x -4 here and -116 in
    // the left corner.
    EXPECT_NEAR(roundedRight.artworkFrame->x, -60 + 56, 1e-9);
    EXPECT_NEAR(roundedRight.artworkFrame->y, -60 - 40, 1e-9);
    EXPECT_NEAR(playerBackgroundLayers(left, rounded, false, true, true).artworkFrame->x, -60 - 56, 1e-9);
}

TEST(PlayerBackgroundLayersTest, SchemeSwitchesBaseWashStrokeAndShadowTogether) {
    // The two calls differ only in the scheme flag, so each difference below comes from it.
    const auto dark = playerBackgroundLayers(left, rounded, true, false, true);
    const auto light = playerBackgroundLayers(left, rounded, false, false, true);
    EXPECT_EQ(dark.base, (RgbaColor{0.13, 0.14, 0.13, 1}));
    EXPECT_EQ(light.base, (RgbaColor{0.98, 0.97, 0.94, 1}));
    EXPECT_EQ(dark.edgeStroke, (RgbaColor{1, 1, 1, 0.13}));
    EXPECT_EQ(light.edgeStroke, (RgbaColor{0, 0, 0, 0.08}));
    EXPECT_EQ(dark.shadow.alpha, 0.25);
    EXPECT_EQ(light.shadow.alpha, 0.12);
    EXPECT_EQ(dark.shadowOffset, (Point{0, 2}));
}
