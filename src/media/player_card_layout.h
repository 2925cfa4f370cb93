#pragma once

#include <array>
#include <optional>

#include "core/corner_geometry.h"
#include "core/geometry.h"

namespace perchlight {

// Where the media card places its parts in the corner square (y down). Every
// element is laid out for the left-hand corner and mirrored for the right one,
// with its text aligned to the corner's outer side.
struct PlayerCardLayout {
    double side = 224;
    bool alignsTrailing = true;  // right corner: text and rows hug the right edge
    // The music-note placeholder's box (no artwork, at most one player).
    std::optional<Rect> placeholder;
    // The frame the player badge aligns in (two or more players); the badge
    // capsule sits against its corner side.
    std::optional<Rect> badgeFrame;
    Rect sourceFrame;
    Rect titleFrame;
    Rect subtitleFrame;  // the feedback capsule or the subtitle
    Rect controlRowFrame;

    friend bool operator==(const PlayerCardLayout&, const PlayerCardLayout&) = default;
};

inline constexpr double playerPlaceholderSize = 26;

PlayerCardLayout playerCardLayout(PlayerCorner corner, CornerShapeStyle shape, bool hasArtwork, int playerIndex,
                                  int playerCount);

// The badge capsule for a text size, against the frame's corner side.
Rect playerBadgeRect(const PlayerCardLayout& layout, Size textSize);

// The control row: previous, play/pause, next and the optional Chrome
// button, a spacer (unlimited in the straight corner, at most 8 points in the
// rounded one), the options button, and the time label or the error button.
struct ControlRowLayout {
    Rect previous;
    Rect playPause;
    Rect next;
    std::optional<Rect> closeTab;
    Rect options;
    Rect trailing;

    friend bool operator==(const ControlRowLayout&, const ControlRowLayout&) = default;
};

// The time label keeps 32 points beside the Chrome button, else its own width.
inline constexpr double playerTimeLabelWidthBesideChrome = 32;

ControlRowLayout controlRowLayout(const PlayerCardLayout& card, CornerShapeStyle shape, bool hasChromeButton,
                                  Size trailingSize);

// The three equalizer bars' heights: moving with the time while playing,
// resting at 3 points otherwise. `t` is seconds since the reference date.
std::array<double, 3> equalizerBarHeights(bool playing, double t);
inline constexpr double equalizerFrameSide = 10;
inline constexpr double equalizerBarWidth = 2;
inline constexpr double equalizerBarSpacing = 2;
inline constexpr double equalizerInterval = 0.3;  // the bars' shortest time between frames

// The card's timed redraws: a frame every `intervalSeconds`, and every
// `framesPerTick`-th frame also moves the time label and the progress line.
// While the bars move, frames come as often as the bars may change and the
// second's tick falls on one of them, so the two never wake the app apart.
struct CardFrameRhythm {
    double intervalSeconds = 60;
    int framesPerTick = 1;

    friend bool operator==(const CardFrameRhythm&, const CardFrameRhythm&) = default;
};
CardFrameRhythm cardFrameRhythm(double timelineIntervalSeconds, bool equalizerAnimates);

// The empty media card: its text block and its options button.
struct EmptyMediaCardLayout {
    double side = 224;
    bool alignsTrailing = true;
    Point textCenter;  // of the 136-wide text block
    double textWidth = 136;
    double textSpacing = 7;
    Rect optionsButton;  // 22 × 24

    friend bool operator==(const EmptyMediaCardLayout&, const EmptyMediaCardLayout&) = default;
};
EmptyMediaCardLayout emptyMediaCardLayout(PlayerCorner corner, CornerShapeStyle shape);

// A rectangle of a size centred on a point.
Rect rectCentered(Point center, Size size);

}  // namespace perchlight
