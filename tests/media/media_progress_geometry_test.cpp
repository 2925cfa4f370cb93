/*
 * Checks the geometry and rules behind the card's progress line, without any widget. A span marks
 * which part of the track is used; playback fractions map through it to points on the line, and
 * pointer positions map back to seconds. The later tests cover when an item can be sought, which
 * changes end a drag and how the line looks in each state. Many expectations are worked out by
 * hand from the outline's measurements, so a changed inset or margin shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/media_progress_geometry.h"
#include "media_card_fixtures.h"

using namespace perchlight;
using perchlight::testing::cardNow;
using perchlight::testing::seekableSong;

namespace {

// The sides match the widths the rendering tests expect of the cards: 224 for straight, 200 for
// rounded.
const Rect straightSquare{0, 0, 224, 224};
const Rect roundedSquare{0, 0, 200, 200};

// Goes from playback fraction to track fraction to point, so 0 and 1 are the ends of the usable
// line and not of the whole track. The result is dereferenced unchecked, so the square must be
// large enough to have a track.
Point pointAt(double playback, Rect square, PlayerCorner corner, CornerShapeStyle style, MediaProgressSpan span,
              double outset = mediaProgressOutset) {
    return *CornerGeometry::progressPoint(span.trackFraction(playback), square, corner, style, outset);
}

}  // namespace

TEST(MediaProgressSpanTest, StraightSpanKeepsClearOfTheBottomAndTheSide) {
    for (const PlayerCorner corner : allPlayerCorners) {
        // Over the whole track x and y each change by 206. The start is therefore 3.414 / 206,
        // about 0.0166, and the end 202.586 / 206, about 0.9834; the two add up to 1 because the
        // line is cut equally at both ends.
        const MediaProgressSpan span = mediaProgressSpan(straightSquare, corner, CornerShapeStyle::straight, 0);
        // A clearance of 0 still keeps 8 points: the line starts 8 points above the bottom.
        EXPECT_NEAR(span.start, (8 - 6 + std::sqrt(2.0)) / 206, 1e-9);
        EXPECT_NEAR(pointAt(0, straightSquare, corner, CornerShapeStyle::straight, span).y, 216, 1e-9);
        // It ends 8 points before the screen-side edge.
        EXPECT_NEAR(span.end, (216 - 12 - std::sqrt(2.0)) / 206, 1e-9);
        const Point last = pointAt(1, straightSquare, corner, CornerShapeStyle::straight, span);
        // For the left corner the picture is mirrored, so x is measured from the other side: the
        // line ends at x = 8 instead of 216.
        EXPECT_NEAR(corner == PlayerCorner::right ? last.x : 224 - last.x, 216, 1e-9);
    }
    // Any clearance below 8, even a negative one, counts as 8.
    EXPECT_EQ(mediaProgressSpan(straightSquare, PlayerCorner::left, CornerShapeStyle::straight, 8),
              mediaProgressSpan(straightSquare, PlayerCorner::left, CornerShapeStyle::straight, -40));
    const MediaProgressSpan raised =
        mediaProgressSpan(straightSquare, PlayerCorner::right, CornerShapeStyle::straight, 100);
    // A clearance of 100 puts the start at y = 224 - 100 = 124.
    EXPECT_NEAR(pointAt(0, straightSquare, PlayerCorner::right, CornerShapeStyle::straight, raised).y, 124, 1e-9);
    // A clearance of 500 is more than the card's height, so the start stops at 0.9 instead of
    // running off the line.
    EXPECT_DOUBLE_EQ(mediaProgressSpan(straightSquare, PlayerCorner::right, CornerShapeStyle::straight, 500).start,
                     0.9);
}

TEST(MediaProgressSpanTest, RoundedSpanRunsToTheArcsEnd) {
    const MediaProgressSpan span = mediaProgressSpan(roundedSquare, PlayerCorner::left, CornerShapeStyle::rounded, 0);
    EXPECT_DOUBLE_EQ(span.start, 0);  // the arc's own margin already clears 8 points
    EXPECT_DOUBLE_EQ(span.end, 1);
    // The arc leaves this angle, in radians, free at both ends, so the track covers a quarter turn
    // less twice the margin.
    const double margin = 12.0 / 194;
    const MediaProgressSpan raised =
        mediaProgressSpan(roundedSquare, PlayerCorner::right, CornerShapeStyle::rounded, 40);
    // The line is an arc of radius 192 about the screen corner, so a height of 40 is reached at
    // asin(40 / 192), about 0.2099. Less the margin of 0.0619 and divided by 1.4471, that is a
    // start of about 0.102.
    EXPECT_NEAR(raised.start, (std::asin(40.0 / 192) - margin) / (M_PI / 2 - 2 * margin), 1e-12);
    EXPECT_NEAR(pointAt(0, roundedSquare, PlayerCorner::right, CornerShapeStyle::rounded, raised).y, 160, 1e-6);
}

TEST(MediaProgressSpanTest, SmallOrEmptyBoundsStayUsable) {
    // A tiny square: the end fraction is raised to 0.1.
    const MediaProgressSpan tiny =
        mediaProgressSpan({0, 0, 20, 20}, PlayerCorner::right, CornerShapeStyle::straight, 0);
    // The end formula of the straight span takes 8, 12 and the root of 2 from the side; for a side
    // of 20 that leaves less than zero, hence the lower limit.
    EXPECT_DOUBLE_EQ(tiny.end, 0.1);
    // No edge at all: the whole track, nothing to map.
    EXPECT_EQ(mediaProgressSpan({0, 0, 10, 10}, PlayerCorner::left, CornerShapeStyle::straight, 0),
              (MediaProgressSpan{0, 1}));
    // A span without length would mean dividing by zero; the answer is 0 instead.
    EXPECT_DOUBLE_EQ((MediaProgressSpan{0.5, 0.5}).playbackFraction(0.7), 0);
}

TEST(MediaProgressSpanTest, PlaybackAndTrackFractionsMapBothWays) {
    // The span is 0.6 long, so track fraction 0.65 is (0.65 - 0.2) / 0.6 = 0.75 of the item. Track
    // fractions before 0.2 or after 0.8 are held at 0 and 1.
    const MediaProgressSpan span{0.2, 0.8};
    EXPECT_DOUBLE_EQ(span.trackFraction(0), 0.2);
    EXPECT_DOUBLE_EQ(span.trackFraction(0.5), 0.5);
    EXPECT_DOUBLE_EQ(span.playbackFraction(0.65), 0.75);
    EXPECT_DOUBLE_EQ(span.playbackFraction(0.1), 0);
    EXPECT_DOUBLE_EQ(span.playbackFraction(0.95), 1);
}

TEST(MediaProgressBandTest, TheBandFollowsTheLineInsideTheOutline) {
    for (const CornerShapeStyle style : allCornerShapeStyles) {
        for (const PlayerCorner corner : allPlayerCorners) {
            // Names the shape and corner in a failure, since the same checks run for each
            // combination.
            SCOPED_TRACE(std::string(toString(corner)) + " " + std::string(toString(style)));
            const Rect square = style == CornerShapeStyle::straight ? straightSquare : roundedSquare;
            const MediaProgressSpan span = mediaProgressSpan(square, corner, style, 0);
            const Point middle = pointAt(0.5, square, corner, style, span);
            EXPECT_TRUE(isOnMediaProgressBand(middle, square, corner, style, span));
            // 9 points inwards (towards the screen corner) is still on the band, 12 is not.
            const Point cornerPoint{corner == PlayerCorner::right ? square.maxX() : square.minX(), square.maxY()};
            // Steps along the unit vector from the line to the screen corner. At the middle of the
            // line this direction is at right angles to it, so 9 and 12 are true distances from
            // the line, and the band's reach must lie between them.
            const double dx = cornerPoint.x - middle.x;
            const double dy = cornerPoint.y - middle.y;
            const double length = std::hypot(dx, dy);
            const Point inside9{middle.x + dx / length * 9, middle.y + dy / length * 9};
            const Point inside12{middle.x + dx / length * 12, middle.y + dy / length * 12};
            EXPECT_TRUE(isOnMediaProgressBand(inside9, square, corner, style, span));
            EXPECT_FALSE(isOnMediaProgressBand(inside12, square, corner, style, span));
            // The line runs 6 to 8 points inside the outline: 9 points outwards
            // is within the band's width but outside the card, so not on it.
            const Point outside{middle.x - dx / length * 9, middle.y - dy / length * 9};
            EXPECT_FALSE(isOnMediaProgressBand(outside, square, corner, style, span));
            // The middle of the card is not on it.
            EXPECT_FALSE(
                isOnMediaProgressBand({square.midX() + (corner == PlayerCorner::right ? 40 : -40), square.midY() + 40},
                                      square, corner, style, span));
        }
    }
    // A point with a NaN coordinate is never on the band, so it cannot start anything.
    EXPECT_FALSE(isOnMediaProgressBand({NAN, 3}, straightSquare, PlayerCorner::right, CornerShapeStyle::straight,
                                       MediaProgressSpan{}));
}

TEST(MediaProgressPositionTest, DraggingBeyondEitherEndStopsAtTheItemsEnds) {
    const auto corner = PlayerCorner::right;
    const auto style = CornerShapeStyle::straight;
    const MediaProgressSpan span = mediaProgressSpan(straightSquare, corner, style, 0);
    const Point quarter = pointAt(0.25, straightSquare, corner, style, span);
    // The way back from pointAt(): the point for a quarter of a 200 second item must give 50
    // seconds.
    EXPECT_NEAR(*mediaProgressPosition(quarter, straightSquare, corner, style, span, 200.0), 50, 1e-6);
    // Past the bottom end (below the span's start) and past the side end.
    EXPECT_DOUBLE_EQ(*mediaProgressPosition({0, 224}, straightSquare, corner, style, span, 200.0), 0);
    // The opposite corner of the card gives the full duration, not a value beyond it.
    EXPECT_DOUBLE_EQ(*mediaProgressPosition({224, 0}, straightSquare, corner, style, span, 200.0), 200);
    // Without a duration, with a zero one or with a NaN coordinate there is no position at all,
    // which differs from position 0.
    EXPECT_FALSE(mediaProgressPosition(quarter, straightSquare, corner, style, span, std::nullopt));
    EXPECT_FALSE(mediaProgressPosition(quarter, straightSquare, corner, style, span, 0.0));
    EXPECT_FALSE(mediaProgressPosition({NAN, 0}, straightSquare, corner, style, span, 200.0));

    // Rounded, left corner: the fraction follows the angle about the corner.
    const MediaProgressSpan arc = mediaProgressSpan(roundedSquare, PlayerCorner::left, CornerShapeStyle::rounded, 0);
    // Three quarters along the arc of a 100 second item must come back as 75 seconds.
    const Point threeQuarters = pointAt(0.75, roundedSquare, PlayerCorner::left, CornerShapeStyle::rounded, arc);
    EXPECT_NEAR(
        *mediaProgressPosition(threeQuarters, roundedSquare, PlayerCorner::left, CornerShapeStyle::rounded, arc, 100.0),
        75, 1e-6);
}

TEST(MediaProgressSeekTest, SeekableItemsAndArrowKeys) {
    const PlaybackSnapshot song = seekableSong();
    // The second argument tells whether the line is enabled; a seekable item alone is not enough.
    EXPECT_TRUE(isMediaProgressSeekable(song, true));
    EXPECT_FALSE(isMediaProgressSeekable(song, false));
    EXPECT_FALSE(isMediaProgressSeekable(std::nullopt, true));
    PlaybackSnapshot live = song;
    live.isLive = true;
    PlaybackSnapshot noDuration = song;
    noDuration.durationMicros.reset();
    PlaybackSnapshot cannotSeek = song;
    cannotSeek.supportsSeeking = false;
    // Each copy breaks just one condition, so each condition is shown to matter by itself.
    for (const auto& item : {live, noDuration, cannotSeek}) EXPECT_FALSE(isMediaProgressSeekable(item, true));

    // The step is added to the position at the time of the key press: 50 seconds reported, 2
    // elapsed since, plus 5 gives 57.
    EXPECT_DOUBLE_EQ(*mediaProgressKeySeek(song, true, false, 5, cardNow().adding(2)), 57);
    EXPECT_DOUBLE_EQ(*mediaProgressKeySeek(song, true, false, -5, cardNow()), 45);
    EXPECT_FALSE(mediaProgressKeySeek(song, true, true, 5, cardNow()));  // not during a drag
    EXPECT_FALSE(mediaProgressKeySeek(live, true, false, 5, cardNow()));
    PlaybackSnapshot nearEnd = song;
    nearEnd.elapsedTimeMicros = 198e6;
    // 198 + 5 would be 203, so the target is held at the duration of 200.
    EXPECT_DOUBLE_EQ(*mediaProgressKeySeek(nearEnd, true, false, 5, cardNow()), 200);
}

TEST(MediaProgressDragTest, WhatADragSurvives) {
    // The track the drag began on; it is passed beside the frames before and after a change, and
    // the drag lasts only while the new frame still shows it.
    const PlaybackSnapshot song = seekableSong();
    const MediaProgressFrame before{song, PlayerCorner::right, CornerShapeStyle::straight, true, 0};
    EXPECT_TRUE(mediaProgressDragSurvives(song, before, before));

    MediaProgressFrame laterDate = before;  // a new position report of the same track
    laterDate.snapshot->elapsedTimeMicros = 80e6;
    // Position reports keep arriving during a drag, so a new elapsed time must not end it.
    EXPECT_TRUE(mediaProgressDragSurvives(song, before, laterDate));

    MediaProgressFrame nextSong = before;
    nextSong.snapshot->trackIdentifier = "track-2";
    nextSong.snapshot->title = "Another";
    MediaProgressFrame moved = before;
    moved.corner = PlayerCorner::left;
    MediaProgressFrame reshaped = before;
    reshaped.style = CornerShapeStyle::rounded;
    MediaProgressFrame raised = before;
    raised.bottomClearance = 12;
    MediaProgressFrame disabled = before;
    disabled.enabled = false;
    MediaProgressFrame gone = before;
    gone.snapshot.reset();
    MediaProgressFrame live = before;
    live.snapshot->isLive = true;
    // A new corner, shape or clearance would move the line under the pointer. The others leave the
    // drag without its track, without an enabled line or without an item that can be sought.
    for (const auto& after : {nextSong, moved, reshaped, raised, disabled, gone, live})
        EXPECT_FALSE(mediaProgressDragSurvives(song, before, after));
}

TEST(MediaProgressLookTest, EmphasisLineWidthsAndKnob) {
    MediaProgressLookInputs idle;
    idle.seekable = true;
    idle.duration = 200;
    idle.position = 50;
    const MediaProgressLook plain = mediaProgressLook(idle);
    EXPECT_FALSE(plain.emphasised);
    EXPECT_DOUBLE_EQ(plain.lineWidth, 2);
    EXPECT_DOUBLE_EQ(plain.trackOpacity, 0.08);
    EXPECT_DOUBLE_EQ(plain.playedOpacity, 0.35);
    // The played part is a fraction of the item: 50 / 200.
    EXPECT_DOUBLE_EQ(*plain.played, 0.25);
    // An idle line has no knob; one appears only with emphasis.
    EXPECT_FALSE(plain.knobRadius);

    // Stays set, so the inputs copied from idle below are dark as well.
    idle.dark = true;
    EXPECT_DOUBLE_EQ(mediaProgressLook(idle).playedOpacity, 0.5);

    MediaProgressLookInputs hovered = idle;
    hovered.hovering = true;
    const MediaProgressLook hover = mediaProgressLook(hovered);
    EXPECT_TRUE(hover.emphasised);
    EXPECT_DOUBLE_EQ(hover.lineWidth, 2.5);
    EXPECT_DOUBLE_EQ(hover.trackOpacity, 0.16);
    // Emphasis raises the played part from 0.5 to 0.85, widens the line and doubles the track's
    // opacity.
    EXPECT_DOUBLE_EQ(hover.playedOpacity, 0.85);
    EXPECT_DOUBLE_EQ(*hover.knobRadius, 5);
    EXPECT_DOUBLE_EQ(*hover.knobAt, 0.25);

    MediaProgressLookInputs dragging = idle;
    dragging.dragging = true;
    dragging.position = 300;  // beyond the end: the knob stops at the end
    const MediaProgressLook drag = mediaProgressLook(dragging);
    // The knob grows from 5 to 6 while dragged. Its place, 300 / 200 = 1.5, is held at 1.
    EXPECT_DOUBLE_EQ(*drag.knobRadius, 6);
    EXPECT_DOUBLE_EQ(*drag.knobAt, 1);

    MediaProgressLookInputs focused = idle;
    // Keyboard focus emphasises the line without the pointer being near it.
    focused.focusedInActiveWindow = true;
    EXPECT_TRUE(mediaProgressLook(focused).emphasised);

    // An item that cannot seek is never emphasised, whatever the pointer does.
    MediaProgressLookInputs unseekable = hovered;
    unseekable.seekable = false;
    // Set on top of the hovering copied from above, so both pointer states are ignored together.
    unseekable.dragging = true;
    const MediaProgressLook still = mediaProgressLook(unseekable);
    EXPECT_FALSE(still.emphasised);
    EXPECT_DOUBLE_EQ(still.lineWidth, 2);
    EXPECT_FALSE(still.knobRadius);
    // Playback progress is still drawn at its usual place; only the emphasis and the knob are
    // withheld.
    EXPECT_DOUBLE_EQ(*still.played, 0.25);

    MediaProgressLookInputs start = idle;
    start.position = 0;
    // At position 0 there is no played part at all, rather than one of zero length.
    EXPECT_FALSE(mediaProgressLook(start).played);
    // Built from the hovering inputs, so the missing knob is due to the duration and not to a lack
    // of emphasis.
    MediaProgressLookInputs noDuration = hovered;
    noDuration.duration.reset();
    EXPECT_FALSE(mediaProgressLook(noDuration).played);
    EXPECT_FALSE(mediaProgressLook(noDuration).knobRadius);
    MediaProgressLookInputs nanPosition = hovered;
    // A NaN position must not reach the drawing as a fraction, so the played part is dropped.
    nanPosition.position = NAN;
    EXPECT_FALSE(mediaProgressLook(nanPosition).played);
}
