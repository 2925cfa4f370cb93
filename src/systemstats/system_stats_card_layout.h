#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/corner_geometry.h"
#include "core/geometry.h"
#include "core/system_stats_settings.h"
#include "systemstats/system_stats_records.h"

namespace perchlight {

// Where the System Stats card puts its parts, in points, y down from the top
// of the card. Content is laid out for the left-hand corner and mirrored for
// the right-hand one, so tiles hug the corner's inner edge on either side.

// The width the corner figure leaves for content at a height h.
double systemStatsUsableWidth(double height, CornerShapeStyle shape);

struct SystemStatsTileLayout {
    SystemMetric metric = SystemMetric::cpu;
    Point center;
    double width = 0;
    static constexpr double height = 22;
    Rect frame() const { return {center.x - width / 2, center.y - height / 2, width, height}; }
    friend bool operator==(const SystemStatsTileLayout&, const SystemStatsTileLayout&) = default;
};

struct SystemStatsCardLayout {
    double side = 0;
    std::vector<SystemStatsTileLayout> tiles;  // in canonical order, the last at the bottom
    Point headerCenter;
    double headerWidth = 0;
    static constexpr double headerHeight = 14;
    Point footerCenter;
    double footerWidth = 0;
    static constexpr double footerHeight = 18;
    // Texts align to the corner's outer side: trailing in the right corner.
    bool alignsTrailing = false;

    Rect headerFrame() const {
        return {headerCenter.x - headerWidth / 2, headerCenter.y - headerHeight / 2, headerWidth, headerHeight};
    }
    Rect footerFrame() const {
        return {footerCenter.x - footerWidth / 2, footerCenter.y - footerHeight / 2, footerWidth, footerHeight};
    }
    // The options button at the footer's right end (the same in both corners).
    Rect optionsButtonFrame() const;
    friend bool operator==(const SystemStatsCardLayout&, const SystemStatsCardLayout&) = default;
};

SystemStatsCardLayout systemStatsCardLayout(const std::vector<SystemMetric>& metrics, PlayerCorner corner,
                                            CornerShapeStyle shape);

// What one tile shows.
struct SystemStatsTileContent {
    SystemMetric metric = SystemMetric::cpu;
    std::string title;
    std::string value;
    std::optional<double> fraction;  // the bar's fill; none draws the track only
    std::optional<std::string> networkLine;  // the network tile's second line instead of a bar
    std::string detail;  // help text and accessibility value
};

// Whether two contents of a tile look the same (the detail is never drawn).
bool drawsAlike(const SystemStatsTileContent& a, const SystemStatsTileContent& b);

struct SystemStatsCardContent {
    std::vector<SystemStatsTileContent> tiles;  // in the layout's order
    std::string refreshText;
};

SystemStatsCardContent systemStatsCardContent(const SystemStatsSettings& settings, const SystemStatsSnapshot& snapshot);

inline constexpr const char* systemStatsHeaderText = "System";
inline constexpr const char* systemStatsOptionsLabel = "System Stats options";

}  // namespace perchlight
