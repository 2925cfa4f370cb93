/*
 * Maps between playback positions and places on the corner's edge, and derives from them what the
 * progress line accepts and how it looks. Two scales meet here: edge fractions run over the whole
 * edge, playback fractions over the used span only. mediaProgressSpan fixes that span first; hit
 * testing and the point-to-seconds conversion then take it as an argument, so both must be given
 * the span of the same bounds, corner and style. The functions are stateless, and bad numbers lead
 * to defaults or an empty result.
 */
#include "media/media_progress_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perchlight {

namespace {

// Projects p onto the segment and clamps the foot to its ends, which gives the round ends of the
// band. For a (0,0), b (4,0) and p (5,3), t is 1.25, clamped to 1, so the distance is hypot(1, 3).
// A segment of no length is measured as the point a.
double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double MediaProgressSpan::playbackFraction(double track) const {
    // Written as a negation so that NaN ends fall out here along with an empty or reversed span,
    // before the division.
    if (!(end > start)) return 0;
    return std::clamp((track - start) / (end - start), 0.0, 1.0);
}

MediaProgressSpan mediaProgressSpan(Rect bounds, PlayerCorner corner, CornerShapeStyle style, double bottomClearance) {
    MediaProgressSpan span;
    const double clearance =
        std::max(std::isfinite(bottomClearance) ? bottomClearance : 0.0, mediaProgressMinimumClearance);
    const auto first = CornerGeometry::progressPoint(0, bounds, corner, style, mediaProgressOutset);
    const auto last = CornerGeometry::progressPoint(1, bounds, corner, style, mediaProgressOutset);
    if (!first || !last) return span;

    double start = 0;
    if (style == CornerShapeStyle::straight) {
        // Solves the line's height for the edge fraction that lies `clearance` above the bottom.
        // With maxY 100, first y 98, last y 0 and clearance 8 this is 6 / 98, about 0.06.
        start = (clearance + first->y - bounds.maxY()) / (first->y - last->y);
    } else {
        const double h = bounds.height;
        const double w = bounds.width;
        // The clearance becomes an angle on an arc of vertical radius h - 8, and the angles m to
        // pi/2 - m are then mapped to 0 to 1. For a 206 point square and clearance 40, a is about
        // 0.203 and m 0.06, so start is about 0.099.
        const double a = std::asin(std::clamp(clearance / (h - 6 - 2), 0.0, 1.0));
        const double m = std::min(12 / std::min(h - 6, w - 6), std::numbers::pi / 8);
        start = (a - m) / (std::numbers::pi / 2 - 2 * m);
    }
    span.start = std::isfinite(start) ? std::clamp(start, 0.0, 0.9) : 0;

    if (style == CornerShapeStyle::straight) {
        const double edgeX = corner == PlayerCorner::right ? bounds.maxX() - 8 : bounds.minX() + 8;
        // The same interpolation along x, stopping 8 points short of the side; other styles keep
        // the end at 1.
        const double end = std::max((edgeX - first->x) / (last->x - first->x), 0.1);
        span.end = std::isfinite(end) && end < 1 ? end : 1;
    }
    return span;
}

bool isOnMediaProgressBand(Point point, Rect bounds, PlayerCorner corner, CornerShapeStyle style,
                           MediaProgressSpan span) {
    if (!CornerGeometry::contains(point, bounds, corner, style)) return false;
    const ShapePath line =
        CornerGeometry::progressPath(bounds, corner, style, mediaProgressOutset, span.start, span.end);
    for (const auto& polyline : line.polylines()) {
        // A polyline of one point has no segment for the loop below, so it is tested by itself.
        if (polyline.size() == 1 &&
            std::hypot(point.x - polyline[0].x, point.y - polyline[0].y) <= mediaProgressBandHalfWidth)
            return true;
        for (std::size_t i = 1; i < polyline.size(); ++i) {
            if (distanceToSegment(point, polyline[i - 1], polyline[i]) <= mediaProgressBandHalfWidth) return true;
        }
    }
    return false;
}

std::optional<double> mediaProgressPosition(Point point, Rect bounds, PlayerCorner corner, CornerShapeStyle style,
                                            MediaProgressSpan span, std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration) || !(*duration > 0)) return std::nullopt;
    const auto fraction = CornerGeometry::progressFraction(point, bounds, corner, style, mediaProgressOutset);
    if (!fraction) return std::nullopt;
    // With a span of 0.1 to 1, an edge fraction of 0.55 is playback 0.5, or 100 seconds of 200.
    return span.playbackFraction(*fraction) * *duration;
}

bool isMediaProgressSeekable(const std::optional<PlaybackSnapshot>& snapshot, bool enabled) {
    return enabled && snapshot && snapshot->seekingAvailable();
}

std::optional<double> mediaProgressKeySeek(const std::optional<PlaybackSnapshot>& snapshot, bool enabled, bool dragging,
                                           double step, Date at) {
    if (dragging || !isMediaProgressSeekable(snapshot, enabled)) return std::nullopt;
    return snapshot->seekPosition(step, at);
}

bool mediaProgressDragSurvives(const PlaybackSnapshot& dragTrack, const MediaProgressFrame& before,
                               const MediaProgressFrame& after) {
    // Clearance is compared exactly: any change moves the span, and with it the seconds under a
    // resting pointer.
    return after.snapshot && after.snapshot->matchesTrack(dragTrack) && after.corner == before.corner &&
           after.style == before.style && after.bottomClearance == before.bottomClearance && after.enabled &&
           isMediaProgressSeekable(after.snapshot, after.enabled);
}

MediaProgressLook mediaProgressLook(const MediaProgressLookInputs& in) {
    MediaProgressLook look;
    look.emphasised = in.seekable && (in.hovering || in.dragging || in.focusedInActiveWindow);
    look.lineWidth = look.emphasised ? 2.5 : 2;
    look.trackOpacity = look.emphasised ? 0.16 : 0.08;
    look.playedOpacity = look.emphasised ? 0.85 : (in.dark ? 0.5 : 0.35);
    if (!in.duration || !std::isfinite(*in.duration) || !(*in.duration > 0)) return look;
    if (!std::isfinite(in.position)) return look;
    double p = std::min(in.position / *in.duration, 1.0);
    if (!(p >= 0)) p = 0;
    // At the very start the played part stays empty while an emphasised line still gets its knob,
    // at 0.
    if (p > 0) look.played = p;
    if (look.emphasised) {
        look.knobRadius = in.dragging ? 6 : 5;
        look.knobAt = p;
    }
    return look;
}

}  // namespace perchlight
