/*
 * Builds the plain data behind the settings rows: one switch per known metric, shown or not, and
 * one choice per refresh interval.
 */
#include "systemstats/system_stats_settings_rows.h"

namespace perchlight {

std::vector<SystemStatsIndicatorRow> systemStatsIndicatorRows(const SystemStatsSettings& settings) {
    std::vector<SystemStatsIndicatorRow> rows;
    const bool onlyOne = settings.metrics().size() == 1;
    for (const SystemMetric metric : allSystemMetrics) {
        SystemStatsIndicatorRow row;
        row.metric = metric;
        row.title = std::string(systemMetricTitle(metric));
        row.detail = std::string(systemMetricDetail(metric));
        row.switchLabel = "Show " + row.title;
        row.isOn = settings.isVisible(metric);
        // The last metric still shown cannot be switched off: with one chosen, its row is locked
        // while the others stay enabled, and choosing a second unlocks it.
        row.isEnabled = !(onlyOne && row.isOn);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SystemStatsIntervalChoice> systemStatsIntervalChoices() {
    std::vector<SystemStatsIntervalChoice> choices;
    for (const SystemStatsInterval interval : allSystemStatsIntervals)
        choices.push_back({interval, systemStatsIntervalTitle(interval)});
    return choices;
}

}  // namespace perchlight
