/*
 * Checks which metrics are shown and how often they are read, and how both are stored. The metric
 * set can never be empty: the constructor, setVisible and the JSON reader each fall back to or
 * keep a metric. Reading replaces unknown values by defaults but throws on values of the wrong
 * type.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/system_stats_settings.h"

using namespace perchlight;

namespace {

using Metrics = std::set<SystemMetric>;
const Metrics allFour{SystemMetric::cpu, SystemMetric::memory, SystemMetric::disk, SystemMetric::network};

}  // namespace

TEST(SystemMetricTest, RawValuesTitlesAndOrder) {
    // Listed in display order, since the loop also compares each row's index with
    // allSystemMetrics.
    const std::tuple<SystemMetric, const char*, const char*> rows[] = {
        {SystemMetric::cpu, "cpu", "CPU"},
        {SystemMetric::memory, "memory", "RAM"},
        {SystemMetric::disk, "disk", "Disk"},
        {SystemMetric::network, "network", "Network"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [metric, raw, title] = rows[i];
        EXPECT_EQ(allSystemMetrics[i], metric);
        EXPECT_EQ(toString(metric), raw);
        EXPECT_EQ(systemMetricTitle(metric), title);
        EXPECT_EQ(systemMetricFromString(raw), metric);
    }
    EXPECT_EQ(systemMetricDetail(SystemMetric::memory),
              "Memory used by apps and the system, not counting cache it can free.");
    // Lookup goes by the raw value and minds case, so the title "CPU" finds nothing.
    EXPECT_FALSE(systemMetricFromString("CPU").has_value());
}

TEST(SystemStatsIntervalTest, SecondsAndTitles) {
    EXPECT_EQ(systemStatsIntervalTitle(SystemStatsInterval::one), "Every second");
    EXPECT_EQ(systemStatsIntervalTitle(SystemStatsInterval::five), "Every 5 seconds");
    EXPECT_EQ(systemStatsIntervalTitle(SystemStatsInterval::sixty), "Every 60 seconds");
    // These six are the accepted numbers of seconds; the neighbours 0, 3 and 61 below are refused,
    // not rounded to the nearest.
    for (const long long valid : {1, 2, 5, 10, 30, 60}) {
        ASSERT_TRUE(systemStatsIntervalFromSeconds(valid).has_value()) << valid;
        EXPECT_EQ(seconds(*systemStatsIntervalFromSeconds(valid)), valid);
    }
    for (const long long invalid : {0, 3, -1, 61}) EXPECT_FALSE(systemStatsIntervalFromSeconds(invalid)) << invalid;
}

TEST(SystemStatsSettingsTest, MetricSetNeverBecomesEmpty) {
    // An empty set is replaced by cpu alone, not by the default of all four, and the interval
    // given is kept.
    const SystemStatsSettings emptied({}, SystemStatsInterval::ten);
    EXPECT_EQ(emptied.metrics(), Metrics{SystemMetric::cpu});
    EXPECT_EQ(emptied.interval(), SystemStatsInterval::ten);

    SystemStatsSettings settings({SystemMetric::cpu}, SystemStatsInterval::two);
    // Hiding the last visible metric has no effect.
    settings.setVisible(SystemMetric::cpu, false);
    EXPECT_EQ(settings.metrics(), Metrics{SystemMetric::cpu});
    // Hiding a metric that is not shown changes nothing either.
    settings.setVisible(SystemMetric::memory, false);
    EXPECT_EQ(settings.metrics(), Metrics{SystemMetric::cpu});
    settings.setVisible(SystemMetric::disk, true);
    EXPECT_EQ(settings.metrics(), (Metrics{SystemMetric::cpu, SystemMetric::disk}));
    // With disk shown as well, cpu can now go: the rule protects the last metric left, not cpu
    // itself.
    settings.setVisible(SystemMetric::cpu, false);
    EXPECT_EQ(settings.metrics(), Metrics{SystemMetric::disk});

    const SystemStatsSettings unordered({SystemMetric::network, SystemMetric::memory}, SystemStatsInterval::one);
    // The order is the fixed one of the metrics, whatever order they were given in.
    EXPECT_EQ(unordered.orderedMetrics(), (std::vector{SystemMetric::memory, SystemMetric::network}));

    const SystemStatsSettings standard;
    EXPECT_EQ(standard.metrics(), allFour);
    EXPECT_EQ(standard.interval(), SystemStatsInterval::two);
}

TEST(SystemStatsSettingsTest, RoundTripsThroughItsStoredForm) {
    const SystemStatsSettings settings({SystemMetric::network, SystemMetric::cpu}, SystemStatsInterval::thirty);
    const nlohmann::json json = settings;
    // Metrics are stored by raw value in the fixed order, so equal settings give equal JSON; the
    // interval is stored as its number of seconds.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"metrics":["cpu","network"],"interval":30})"));
    EXPECT_EQ(nlohmann::json::parse(json.dump()).get<SystemStatsSettings>(), settings);
}

TEST(SystemStatsSettingsTest, ReadsLenientlyButRejectsWrongTypes) {
    struct Case {
        const char* json;
        Metrics metrics;
        SystemStatsInterval interval;
    };
    // A missing or null key takes the default, all four metrics or two seconds, while an empty
    // list means cpu alone. Unknown names are dropped: "gpu" with "disk" leaves disk, and "gpu" by
    // itself leaves nothing and so becomes cpu. An unknown interval such as 7 reads as two
    // seconds, and a whole number written as 30.0 counts as 30.
    const Case readable[] = {
        {R"({})", allFour, SystemStatsInterval::two},
        {R"({"metrics":null,"interval":null})", allFour, SystemStatsInterval::two},
        {R"({"metrics":[]})", {SystemMetric::cpu}, SystemStatsInterval::two},
        {R"({"metrics":["gpu","disk"],"interval":7})", {SystemMetric::disk}, SystemStatsInterval::two},
        {R"({"metrics":["cpu"],"interval":60})", {SystemMetric::cpu}, SystemStatsInterval::sixty},
        {R"({"metrics":["cpu","disk"],"interval":2.0})",
         {SystemMetric::cpu, SystemMetric::disk},
         SystemStatsInterval::two},
        {R"({"metrics":["cpu"],"interval":30.0})", {SystemMetric::cpu}, SystemStatsInterval::thirty},
        {R"({"metrics":["gpu"],"interval":1,"extra":true})", {SystemMetric::cpu}, SystemStatsInterval::one},
    };
    for (const auto& c : readable) {
        const auto settings = nlohmann::json::parse(c.json).get<SystemStatsSettings>();
        EXPECT_EQ(settings.metrics(), c.metrics) << c.json;
        EXPECT_EQ(settings.interval(), c.interval) << c.json;
    }
    // A wrong type throws instead of taking a default. 2.5 belongs here because it is not whole,
    // unlike 2.0 above.
    for (const char* unreadable : {R"("cpu")", R"([])", R"({"metrics":"cpu"})", R"({"metrics":[1]})",
                                   R"({"interval":"2"})", R"({"interval":2.5})", R"({"interval":true})"}) {
        EXPECT_THROW((void)nlohmann::json::parse(unreadable).get<SystemStatsSettings>(), nlohmann::json::exception)
            << unreadable;
    }
}
