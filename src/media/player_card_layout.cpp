/*
 * Turns the corner, the outline shape and a few content facts into rectangles for the media card,
 * and time into equalizer heights and a redraw rhythm. The functions keep no state.
 * `playerCardLayout` comes first: its frames are what `playerBadgeRect` and `controlRowLayout`
 * then fill with measured text sizes. Title, source and subtitle are mirrored for the right
 * corner, while the control row has its own centre for each corner and keeps its buttons in the
 * same left-to-right order.
 */
#include "media/player_card_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cards/card_geometry.h"
#include "media/media_card_texts.h"

namespace perchlight {

namespace {

// The rounded corner's rows sit 24 points higher, where its arc leaves room.
double rowY(CornerShapeStyle shape, double straightY, double roundedY) {
    return shape == CornerShapeStyle::rounded ? roundedY : straightY;
}

// A centre given for the left-hand corner, mirrored for the right one.
Point placed(double leftX, double y, PlayerCorner corner, CornerShapeStyle shape) {
    return mirroredPoint(leftX, y, corner, shape);
}

}  // namespace

Rect rectCentered(Point center, Size size) {
    return {center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
}

PlayerCardLayout playerCardLayout(PlayerCorner corner, CornerShapeStyle shape, bool hasArtwork, int playerIndex,
                                  int playerCount) {
    PlayerCardLayout layout;
    layout.side = CornerGeometry::side(shape);
    layout.alignsTrailing = corner == PlayerCorner::right;
    const double side = layout.side;

    if (!hasArtwork && playerCount <= 1) {
        layout.placeholder =
            rectCentered(placed(21, 55, corner, shape), {playerPlaceholderSize, playerPlaceholderSize});
    }
    if (playerCount >= 2) {
        // A longer badge text sits lower, where the outline is wider.
        const double characters = static_cast<double>(playerBadgeText(playerIndex, playerCount).size());
        // Up to 3 characters the 54 wins (5 * 3 + 38 = 53); 5 characters give 63. The rounded
        // corner's 12 comes off after the minimum, so a short badge there sits at 42.
        const double y = std::max(5 * characters + 38, 54.0) - (shape == CornerShapeStyle::rounded ? 12 : 0);
        layout.badgeFrame = rectCentered({side / 2, y}, {side - 16, 20});
    }
    // The three centres share a left edge 8 points in: 48 - 40, 60 - 52 and 78 - 70. Changing a
    // width means moving its centre by half the change.
    layout.sourceFrame = rectCentered(placed(48, rowY(shape, 116, 92), corner, shape), {80, 12});
    layout.titleFrame = rectCentered(placed(60, rowY(shape, 146, 122), corner, shape), {104, 36});
    layout.subtitleFrame = rectCentered(placed(78, rowY(shape, 179, 155), corner, shape), {140, 22});

    const bool rounded = shape == CornerShapeStyle::rounded;
    const double rowWidth = rounded ? 176 : 164;
    const double rowX = corner == PlayerCorner::left ? (rounded ? 96 : 90) : (rounded ? 104 : 134);
    layout.controlRowFrame = rectCentered({rowX, rowY(shape, 204, 180)}, {rowWidth, 28});
    return layout;
}

Rect playerBadgeRect(const PlayerCardLayout& layout, Size textSize) {
    // Without a badge frame the capsule is placed on a default Rect, so the result is of use only
    // with two or more players.
    const Rect frame = layout.badgeFrame.value_or(Rect{});
    const double width = textSize.width + 10;
    const double height = textSize.height + 6;
    const double x = layout.alignsTrailing ? frame.maxX() - width : frame.minX();
    return {x, frame.midY() - height / 2, width, height};
}

ControlRowLayout controlRowLayout(const PlayerCardLayout& card, CornerShapeStyle shape, bool hasChromeButton,
                                  Size trailingSize) {
    constexpr double transportSpacing = 2;
    const double spacing = hasChromeButton ? 2 : 4;
    const Size skip{24, 24};
    const Size playPause{28, 28};
    const Size closeTab{22, 24};
    const Size options{22, 24};

    double transport = skip.width + transportSpacing + playPause.width + transportSpacing + skip.width;
    if (hasChromeButton) transport += transportSpacing + closeTab.width;
    // Three gaps: after the transport buttons, after the spacer and after the options button. With
    // the Chrome button and a 32-point label this is 104 + 22 + 32 + 6 = 164, exactly the straight
    // row's width.
    const double fixed = transport + options.width + trailingSize.width + 3 * spacing;
    const Rect frame = card.controlRowFrame;
    const double room = std::max(0.0, frame.width - fixed);
    const double spacer = shape == CornerShapeStyle::rounded ? std::min(8.0, room) : room;
    const double width = fixed + spacer;
    // Content wider than the frame gets no spacer and overflows inward, since the row stays pinned
    // to its outer edge.
    double x = card.alignsTrailing ? frame.maxX() - width : frame.minX();
    const double midY = frame.midY();

    const auto take = [&](Size size, double gap) {
        const Rect rect{x, midY - size.height / 2, size.width, size.height};
        x += size.width + gap;
        return rect;
    };
    ControlRowLayout row;
    row.previous = take(skip, transportSpacing);
    row.playPause = take(playPause, transportSpacing);
    row.next = take(skip, hasChromeButton ? transportSpacing : spacing);
    if (hasChromeButton) row.closeTab = take(closeTab, spacing);
    x += spacer + spacing;
    row.options = take(options, spacing);
    row.trailing = take(trailingSize, 0);
    return row;
}

std::array<double, 3> equalizerBarHeights(bool playing, double t) {
    std::array<double, 3> heights{3, 3, 3};
    if (!playing || !std::isfinite(t)) return heights;
    // Heights swing between 4 and 8, each bar 2 radians ahead of the one before: about 6, 7.8 and
    // 4.5 at t = 0.
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = 4 + 2 * (1 + std::sin(4 * t + 2 * static_cast<double>(i)));
    return heights;
}

CardFrameRhythm cardFrameRhythm(double timelineIntervalSeconds, bool equalizerAnimates) {
    if (!equalizerAnimates || timelineIntervalSeconds < 2 * equalizerInterval) return {timelineIntervalSeconds, 1};
    // Rounding down keeps frames at least `equalizerInterval` apart: 1 s holds 3 frames of 0.333
    // s. The small addend keeps a quotient just under a whole number from losing a frame.
    const int frames = static_cast<int>(std::floor(timelineIntervalSeconds / equalizerInterval + 1e-9));
    return {timelineIntervalSeconds / frames, frames};
}

EmptyMediaCardLayout emptyMediaCardLayout(PlayerCorner corner, CornerShapeStyle shape) {
    EmptyMediaCardLayout layout;
    layout.side = CornerGeometry::side(shape);
    layout.alignsTrailing = corner == PlayerCorner::right;
    const CornerLayout cornerLayout{corner, shape};
    // The centre depends on the width, so the button below passes its own 22 instead of the
    // text's.
    layout.textCenter = cornerLabelCenter(cornerLayout, layout.textWidth, 162);
    layout.optionsButton = rectCentered(cornerLabelCenter(cornerLayout, 22, 204), {22, 24});
    return layout;
}

}  // namespace perchlight
