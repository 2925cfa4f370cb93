#pragma once

#include <string>
#include <vector>

#include "core/system_stats_settings.h"

namespace perchlight {

// The state of the System Stats settings page, computed from the stored record.

struct SystemStatsIndicatorRow {
    SystemMetric metric = SystemMetric::cpu;
    std::string title;
    std::string detail;
    std::string switchLabel;  // "Show RAM": the switch's accessible name
    bool isOn = false;
    // The last chosen indicator cannot be switched off.
    bool isEnabled = true;
};

// One row per metric, always in canonical order whatever order the record was stored in.
std::vector<SystemStatsIndicatorRow> systemStatsIndicatorRows(const SystemStatsSettings& settings);

struct SystemStatsIntervalChoice {
    SystemStatsInterval interval = SystemStatsInterval::two;
    std::string title;
};
std::vector<SystemStatsIntervalChoice> systemStatsIntervalChoices();

namespace SystemStatsPageText {
inline constexpr const char* title = "System Stats";
inline constexpr const char* indicators = "Indicators";
inline constexpr const char* indicatorsNote = "Choose what appears in the corner. Keep at least one indicator enabled.";
inline constexpr const char* refreshTitle = "Refresh interval";
inline constexpr const char* refreshSubtitle =
    "Slower updates use less energy. CPU and network rates need two readings.";
inline constexpr const char* footnote =
    "Readings stay on this computer. Sampling runs while System Stats is visible, including when minimized, and "
    "pauses during sleep.";
}  // namespace SystemStatsPageText

}  // namespace perchlight
