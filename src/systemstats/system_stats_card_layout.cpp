/*
 * Turns a list of metrics, a corner and a shape into the frames of the card, and settings plus a
 * snapshot into the texts and bar fractions drawn in them. Rows are stacked upwards from a fixed
 * bottom line, and each row's width comes from how wide the corner figure is at that row's height.
 * Layout and content are computed separately and matched by index, so both must follow the same
 * metric order. Nothing is kept between calls.
 */
#include "systemstats/system_stats_card_layout.h"

#include <algorithm>
#include <cmath>

#include "cards/card_geometry.h"
#include "systemstats/system_stats_texts.h"

namespace perchlight {

namespace {

// Rounded cards sit 24 points higher: the quarter disc is shorter at its edges.
double shapeLift(CornerShapeStyle shape) { return shape == CornerShapeStyle::rounded ? 24 : 0; }

constexpr double leadingInset = 8;
constexpr double bottomRowY = 188;
constexpr double rowSpacing = 28;
constexpr double headerGap = 22;
constexpr double footerY = 209;
constexpr double optionsButtonWidth = 20;

}  // namespace

double systemStatsUsableWidth(double height, CornerShapeStyle shape) {
    double width = 0;
    if (shape == CornerShapeStyle::rounded) {
        // A quarter circle of radius 188 around the screen corner.
        const double fromBottom = 200 - height;
        // Heights under 12 lie above the circle and would give a negative radicand; the clamp
        // yields 0 there instead of NaN.
        width = std::sqrt(std::max(0.0, 188.0 * 188.0 - fromBottom * fromBottom));
    } else {
        // The width grows point for point with the height: 121 gives 109, then 101 after the inset
        // below, before the cap.
        width = height - 12;
    }
    // The floor of 24 keeps frames from collapsing or turning negative when many rows push the
    // header towards the tip.
    return std::max(std::min(width - 8, cornerContentWidth(shape)), 24.0);
}

Rect SystemStatsCardLayout::optionsButtonFrame() const {
    const Rect footer = footerFrame();
    return {footer.maxX() - optionsButtonWidth, footer.y, optionsButtonWidth, footerHeight};
}

SystemStatsCardLayout systemStatsCardLayout(const std::vector<SystemMetric>& metrics, PlayerCorner corner,
                                            CornerShapeStyle shape) {
    SystemStatsCardLayout layout;
    layout.side = CornerGeometry::side(shape);
    layout.alignsTrailing = corner == PlayerCorner::right;
    const double lift = shapeLift(shape);
    const auto count = static_cast<double>(metrics.size());

    for (std::size_t index = 0; index < metrics.size(); ++index) {
        // Counting from the bottom keeps the last tile in place whatever the count: three unlifted
        // tiles land at 132, 160 and 188.
        const double rowsBelow = count - 1 - static_cast<double>(index);
        const double y = bottomRowY - rowSpacing * rowsBelow - lift;
        // The tile's top edge is the narrowest part of it that must fit.
        const double width = systemStatsUsableWidth(y - SystemStatsTileLayout::height / 2, shape);
        layout.tiles.push_back({metrics[index], {mirroredX(width / 2 + leadingInset, corner, shape), y}, width});
    }

    // With no metrics the clamp keeps the header where it sits for a single tile, rather than one
    // row lower.
    const double topRowY = bottomRowY - rowSpacing * std::max(count - 1, 0.0) - lift;
    const double headerY = topRowY - headerGap;
    // Half the header's height of 14, so the width is measured at its top edge, as for the tiles.
    layout.headerWidth = systemStatsUsableWidth(headerY - 7, shape);
    layout.headerCenter = {mirroredX(layout.headerWidth / 2 + leadingInset, corner, shape), headerY};

    layout.footerWidth = cornerContentWidth(shape);
    layout.footerCenter = {mirroredX(layout.footerWidth / 2 + leadingInset, corner, shape), footerY - lift};
    return layout;
}

bool drawsAlike(const SystemStatsTileContent& a, const SystemStatsTileContent& b) {
    // Fractions are compared exactly, so a bar that moves slightly counts as a change even when
    // the value text stays the same.
    return a.metric == b.metric && a.title == b.title && a.value == b.value && a.fraction == b.fraction &&
           a.networkLine == b.networkLine;
}

SystemStatsCardContent systemStatsCardContent(const SystemStatsSettings& settings,
                                              const SystemStatsSnapshot& snapshot) {
    SystemStatsCardContent content;
    for (const SystemMetric metric : settings.orderedMetrics()) {
        SystemStatsTileContent tile;
        tile.metric = metric;
        tile.title = std::string(systemMetricTitle(metric));
        tile.value = systemStatsValueText(metric, snapshot);
        tile.detail = systemStatsDetailText(metric, snapshot);
        // A missing network field alone means still waiting, so the unavailable flag is passed
        // along with it.
        if (metric == SystemMetric::network) {
            tile.networkLine = systemStatsNetworkText(snapshot.network, snapshot.unavailable.count(metric) != 0);
        } else {
            tile.fraction = systemStatsFraction(metric, snapshot);
        }
        content.tiles.push_back(std::move(tile));
    }
    content.refreshText = systemStatsRefreshText(settings.interval());
    return content;
}

}  // namespace perchlight
