#pragma once

#include <optional>

#include "core/corner_geometry.h"
#include "core/date.h"
#include "core/geometry.h"
#include "core/playback_snapshot.h"

namespace perchlight {

// The maths of the media progress line: the line runs 2 points inside the
// corner's inner edge, over the part of that edge that stays clear of the
// card's bottom and screen-side borders.

inline constexpr double mediaProgressOutset = -2;
inline constexpr double mediaProgressBandHalfWidth = 10;  // the grab band each side of the line
inline constexpr double mediaProgressMinimumClearance = 8;
inline constexpr double mediaProgressKeyStep = 5;  // seconds per arrow key

// The used span of the edge, as edge fractions (0 on the bottom, 1 on the side).
struct MediaProgressSpan {
    double start = 0;
    double end = 1;

    // Playback fraction (0 … 1) to edge fraction and back (clamped to 0 … 1).
    double trackFraction(double playback) const { return start + (end - start) * playback; }
    double playbackFraction(double track) const;

    friend bool operator==(const MediaProgressSpan&, const MediaProgressSpan&) = default;
};

MediaProgressSpan mediaProgressSpan(Rect bounds, PlayerCorner corner, CornerShapeStyle style, double bottomClearance);

// Whether a point is on the line's grab band: inside the corner outline and
// within 10 points of the span (round ends).
bool isOnMediaProgressBand(Point point, Rect bounds, PlayerCorner corner, CornerShapeStyle style,
                           MediaProgressSpan span);

// The position in seconds a point along the line stands for, for an item of
// a duration; none when the duration is unknown or the point has no fraction.
std::optional<double> mediaProgressPosition(Point point, Rect bounds, PlayerCorner corner, CornerShapeStyle style,
                                            MediaProgressSpan span, std::optional<double> duration);

// The line takes input: enabled, with a snapshot that can seek.
bool isMediaProgressSeekable(const std::optional<PlaybackSnapshot>& snapshot, bool enabled);

// The target of an arrow key (or accessibility step): none while dragging or
// when the item cannot seek.
std::optional<double> mediaProgressKeySeek(const std::optional<PlaybackSnapshot>& snapshot, bool enabled, bool dragging,
                                           double step, Date at);

// Whether a running drag survives new values handed to the line.
struct MediaProgressFrame {
    std::optional<PlaybackSnapshot> snapshot;
    PlayerCorner corner = PlayerCorner::right;
    CornerShapeStyle style = CornerShapeStyle::straight;
    bool enabled = false;
    double bottomClearance = 0;
};
bool mediaProgressDragSurvives(const PlaybackSnapshot& dragTrack, const MediaProgressFrame& before,
                               const MediaProgressFrame& after);

// How the line looks at a moment.
struct MediaProgressLookInputs {
    bool seekable = false;
    bool hovering = false;
    bool dragging = false;
    bool focusedInActiveWindow = false;
    bool dark = false;
    std::optional<double> duration;  // seconds, when known and above 0
    double position = 0;  // the drag's position while dragging, else the live one
};
struct MediaProgressLook {
    bool emphasised = false;
    double lineWidth = 2;
    double trackOpacity = 0.08;
    std::optional<double> played;  // playback fraction of the played part, when above 0
    double playedOpacity = 0.35;
    std::optional<double> knobRadius;  // the knob, only when emphasised
    std::optional<double> knobAt;  // its playback fraction

    friend bool operator==(const MediaProgressLook&, const MediaProgressLook&) = default;
};
MediaProgressLook mediaProgressLook(const MediaProgressLookInputs& inputs);

}  // namespace perchlight
