/*
 * Keeps the chosen metrics and interval, and converts both to and from text and JSON. The
 * constructor and setVisible each see to it that at least one metric remains. from_json builds its
 * result through that constructor, so stored data obeys the same rule. It tolerates unknown metric
 * names and intervals, while wrong JSON types throw.
 */
#include "core/system_stats_settings.h"

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"
#include "core/json_numbers.h"

namespace perchlight {

namespace {

struct MetricInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
};

// Rows must follow the order of SystemMetric, because info indexes this table by the enum value.
constexpr std::array<MetricInfo, 4> metricInfos{{
    {"cpu", "CPU", "Processor usage across all cores."},
    {"memory", "RAM", "Memory used by apps and the system, not counting cache it can free."},
    {"disk", "Disk", "Space used on the root file system."},
    {"network", "Network", "Download and upload rates over Wi-Fi and Ethernet."},
}};

constexpr auto systemMetricTexts = enumTextsOfInfos<SystemMetric>(metricInfos);

const MetricInfo& info(SystemMetric metric) { return metricInfos[static_cast<std::size_t>(metric)]; }

}  // namespace

std::string_view toString(SystemMetric metric) { return enumText(systemMetricTexts, metric); }

std::optional<SystemMetric> systemMetricFromString(std::string_view text) {
    return enumFromText(systemMetricTexts, text);
}

std::string_view systemMetricTitle(SystemMetric metric) { return info(metric).title; }
std::string_view systemMetricDetail(SystemMetric metric) { return info(metric).detail; }

void to_json(nlohmann::json& json, SystemMetric metric) { enumToJson(systemMetricTexts, json, metric); }

void from_json(const nlohmann::json& json, SystemMetric& metric) {
    metric = enumFromJson(systemMetricTexts, json, "unknown system metric");
}

std::optional<SystemStatsInterval> systemStatsIntervalFromSeconds(long long value) {
    for (const SystemStatsInterval interval : allSystemStatsIntervals) {
        if (seconds(interval) == value) return interval;
    }
    return std::nullopt;
}

std::string systemStatsIntervalTitle(SystemStatsInterval interval) {
    // One second is worded apart, as the general form would give "Every 1 seconds".
    if (interval == SystemStatsInterval::one) return "Every second";
    return "Every " + std::to_string(seconds(interval)) + " seconds";
}

SystemStatsSettings::SystemStatsSettings()
    : SystemStatsSettings({allSystemMetrics.begin(), allSystemMetrics.end()}, SystemStatsInterval::two) {}

SystemStatsSettings::SystemStatsSettings(std::set<SystemMetric> metrics, SystemStatsInterval interval)
    : metrics_(std::move(metrics)), interval_(interval) {
    if (metrics_.empty()) metrics_ = {SystemMetric::cpu};
}

// The set sorts by enum value, so the result does not depend on the order in which metrics were
// added.
std::vector<SystemMetric> SystemStatsSettings::orderedMetrics() const { return {metrics_.begin(), metrics_.end()}; }

// With only cpu visible, hiding cpu leaves the set as it was, and the caller gets no sign of it.
void SystemStatsSettings::setVisible(SystemMetric metric, bool visible) {
    if (visible) {
        metrics_.insert(metric);
    } else if (metrics_.size() > 1) {
        metrics_.erase(metric);
    }
}

void to_json(nlohmann::json& json, const SystemStatsSettings& settings) {
    json = nlohmann::json::object();
    json["metrics"] = settings.orderedMetrics();
    json["interval"] = seconds(settings.interval());
}

void from_json(const nlohmann::json& json, SystemStatsSettings& settings) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "system stats settings must be an object", &json);

    std::set<SystemMetric> metrics;
    const auto storedMetrics = json.find("metrics");
    // A missing or null list means all metrics, but an empty list stays empty here and becomes cpu
    // alone in the constructor.
    if (storedMetrics == json.end() || storedMetrics->is_null()) {
        metrics = {allSystemMetrics.begin(), allSystemMetrics.end()};
    } else {
        if (!storedMetrics->is_array())
            throw nlohmann::json::type_error::create(302, "metrics must be an array", &json);
        for (const auto& name : *storedMetrics) {
            if (!name.is_string()) throw nlohmann::json::type_error::create(302, "metric names must be strings", &json);
            // Unknown names are skipped, not rejected: a list of "cpu" and "other" keeps cpu, and
            // a list with only unknown names ends as cpu alone.
            if (const auto metric = systemMetricFromString(name.get<std::string>())) metrics.insert(*metric);
        }
    }

    SystemStatsInterval interval = SystemStatsInterval::two;
    const auto storedInterval = json.find("interval");
    if (storedInterval != json.end() && !storedInterval->is_null()) {
        // A whole number, also when written with a fraction part ("2.0").
        const auto seconds = jsonWholeNumber(*storedInterval);
        if (!seconds) throw nlohmann::json::type_error::create(302, "interval must be a whole number", &json);
        // A whole number that is not an offered interval falls back to two, unlike a value of the
        // wrong type, which throws above.
        interval = systemStatsIntervalFromSeconds(*seconds).value_or(SystemStatsInterval::two);
    }

    // Assigned only after the checks above have passed, so a throw there leaves settings
    // unchanged.
    settings = SystemStatsSettings(std::move(metrics), interval);
}

}  // namespace perchlight
