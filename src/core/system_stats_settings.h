#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// The four statistics, declared in their canonical order (lists, card rows,
// settings rows); sets of metrics iterate in it.
enum class SystemMetric { cpu, memory, disk, network };

inline constexpr std::array<SystemMetric, 4> allSystemMetrics{SystemMetric::cpu, SystemMetric::memory,
                                                              SystemMetric::disk, SystemMetric::network};

std::string_view toString(SystemMetric metric);  // "cpu", "memory", "disk", "network"
std::optional<SystemMetric> systemMetricFromString(std::string_view text);
std::string_view systemMetricTitle(SystemMetric metric);  // "CPU", "RAM", ...
std::string_view systemMetricDetail(SystemMetric metric);  // one line for the settings

void to_json(nlohmann::json& json, SystemMetric metric);
void from_json(const nlohmann::json& json, SystemMetric& metric);

// Seconds between two published samples; the enumerator values are the stored values.
enum class SystemStatsInterval { one = 1, two = 2, five = 5, ten = 10, thirty = 30, sixty = 60 };

inline constexpr std::array<SystemStatsInterval, 6> allSystemStatsIntervals{
    SystemStatsInterval::one, SystemStatsInterval::two,    SystemStatsInterval::five,
    SystemStatsInterval::ten, SystemStatsInterval::thirty, SystemStatsInterval::sixty};

inline int seconds(SystemStatsInterval interval) { return static_cast<int>(interval); }
// Exactly 1, 2, 5, 10, 30 and 60; nullopt otherwise.
std::optional<SystemStatsInterval> systemStatsIntervalFromSeconds(long long seconds);
std::string systemStatsIntervalTitle(SystemStatsInterval interval);  // "Every second", "Every 5 seconds"

// Which statistics the card shows and how often they are sampled. The metric
// set is never empty: every way of building or changing it keeps one metric.
class SystemStatsSettings {
public:
    // The default record: all four metrics every 2 seconds.
    SystemStatsSettings();
    // An empty set becomes {cpu} alone; the interval is kept as given.
    SystemStatsSettings(std::set<SystemMetric> metrics, SystemStatsInterval interval);

    const std::set<SystemMetric>& metrics() const { return metrics_; }
    SystemStatsInterval interval() const { return interval_; }
    void setInterval(SystemStatsInterval interval) { interval_ = interval; }

    // The chosen metrics in canonical order.
    std::vector<SystemMetric> orderedMetrics() const;
    bool isVisible(SystemMetric metric) const { return metrics_.count(metric) != 0; }
    // Showing always inserts; hiding removes only while more than one metric is left.
    void setVisible(SystemMetric metric, bool visible);

    friend bool operator==(const SystemStatsSettings&, const SystemStatsSettings&) = default;

private:
    std::set<SystemMetric> metrics_;
    SystemStatsInterval interval_;
};

// Stored form: {"interval": 2, "metrics": ["cpu", ...]}. Reading is lenient:
// a missing or null "metrics" means all four, unknown names are skipped, a
// missing or null or unknown "interval" means 2 seconds; a value of the wrong
// JSON type (or a non-object) throws, and the settings store then uses the default.
void to_json(nlohmann::json& json, const SystemStatsSettings& settings);
void from_json(const nlohmann::json& json, SystemStatsSettings& settings);

}  // namespace perchlight
