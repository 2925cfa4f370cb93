/*
 * Checks the words and numbers shown for each metric: the fraction for the bar, the short value,
 * the detail sentence, and the rate and byte texts beneath them. Snapshots are built by hand, and
 * each figure can be present, not yet sampled or marked unavailable. The last two both lack a
 * usable value, and the detail sentence tells them apart. Rates and byte counts have separate
 * rounding rules, so each has a table of its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "systemstats/system_stats_texts.h"

using namespace perchlight;

namespace {

// The arguments go by position, and {} stands for a figure that has no sample yet. The date is
// fixed, so no text can depend on the clock.
SystemStatsSnapshot snapshotWith(std::optional<double> cpu = std::nullopt,
                                 std::optional<SystemCapacity> memory = std::nullopt,
                                 std::optional<SystemCapacity> disk = std::nullopt,
                                 std::optional<SystemNetworkRate> network = std::nullopt,
                                 std::set<SystemMetric> unavailable = {}) {
    return SystemStatsSnapshot(cpu, memory, disk, network, Date{1}, std::move(unavailable));
}

}  // namespace

TEST(SystemStatsTextsTest, PercentRoundsHalvesAwayFromZero) {
    // 0.125 is 12.5 %, which gives 13, where rounding halves to even would give 12. 0.995 is 99.5
    // % and reaches 100% before the fraction is full.
    const std::pair<double, const char*> cases[] = {
        {0.374, "37%"}, {0.005, "1%"}, {0.004, "0%"}, {0.125, "13%"}, {0.0, "0%"}, {1.0, "100%"}, {0.995, "100%"},
    };
    for (const auto& [fraction, text] : cases) EXPECT_EQ(systemStatsPercentText(fraction), text) << fraction;
}

TEST(SystemStatsTextsTest, ProcessorFigures) {
    const auto snapshot = snapshotWith(0.374);
    // The fraction stays unrounded for the bar, while the texts round 37.4 to 37.
    EXPECT_EQ(systemStatsFraction(SystemMetric::cpu, snapshot), 0.374);
    EXPECT_EQ(systemStatsValueText(SystemMetric::cpu, snapshot), "37%");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::cpu, snapshot), "37% CPU usage across all cores");

    const auto waiting = snapshotWith();
    EXPECT_FALSE(systemStatsFraction(SystemMetric::cpu, waiting));
    EXPECT_EQ(systemStatsValueText(SystemMetric::cpu, waiting), "—");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::cpu, waiting), "Waiting for CPU sample");
    // The metric has no figure, as in the waiting case. Being in the unavailable set is what
    // changes the sentence.
    EXPECT_EQ(systemStatsDetailText(SystemMetric::cpu, snapshotWith({}, {}, {}, {}, {SystemMetric::cpu})),
              "CPU reading unavailable");
}

TEST(SystemStatsTextsTest, CapacityFigures) {
    struct Case {
        SystemMetric metric;
        SystemStatsSnapshot snapshot;
        std::optional<double> fraction;
        const char* value;
        const char* detail;
    };
    const std::uint64_t gib = 1ull << 30;
    // A total of zero must give 0 rather than the result of 0 / 0. Memory counts in steps of 1024,
    // so 6 * 2^30 bytes is 6 GB, while disk counts in steps of 1000, so 250'000'000'000 bytes is
    // 250 GB. 6 of 16 is 37.5 %, shown as 38%.
    const Case cases[] = {
        {SystemMetric::memory, snapshotWith({}, SystemCapacity(0, 0)), 0.0, "0%", "0 bytes of 0 bytes used"},
        {SystemMetric::memory, snapshotWith(), std::nullopt, "—", "Waiting for RAM sample"},
        {SystemMetric::memory, snapshotWith({}, {}, {}, {}, {SystemMetric::memory}), std::nullopt, "—",
         "RAM reading unavailable"},
        {SystemMetric::memory, snapshotWith({}, SystemCapacity(6 * gib, 16 * gib)), 0.375, "38%", "6 GB of 16 GB used"},
        {SystemMetric::disk, snapshotWith({}, {}, SystemCapacity(250'000'000'000, 500'000'000'000)), 0.5, "50%",
         "250 GB of 500 GB used"},
        {SystemMetric::disk, snapshotWith(), std::nullopt, "—", "Waiting for Disk sample"},
        {SystemMetric::disk, snapshotWith({}, {}, {}, {}, {SystemMetric::disk}), std::nullopt, "—",
         "Disk reading unavailable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(systemStatsFraction(c.metric, c.snapshot), c.fraction) << c.detail;
        EXPECT_EQ(systemStatsValueText(c.metric, c.snapshot), c.value) << c.detail;
        EXPECT_EQ(systemStatsDetailText(c.metric, c.snapshot), c.detail);
    }
}

TEST(SystemStatsTextsTest, NetworkFigures) {
    const SystemNetworkRate rate(1530, 200, true);
    // The third argument tells whether a connection is active. Without one the text says so
    // instead of showing two zero rates.
    const SystemNetworkRate idle(0, 0, false);
    EXPECT_EQ(systemStatsNetworkText(std::nullopt, false), "Waiting for sample");
    EXPECT_EQ(systemStatsNetworkText(rate, true), "Reading unavailable");  // even with a stale rate
    EXPECT_EQ(systemStatsNetworkText(idle, false), "No active connection");
    EXPECT_EQ(systemStatsNetworkText(rate, false), "↓ 1.5 KB/s   ↑ 200 B/s");

    // With a sample the short value is empty, because two rates do not fit one figure. The dash is
    // kept for a missing sample.
    EXPECT_EQ(systemStatsValueText(SystemMetric::network, snapshotWith({}, {}, {}, rate)), "");
    EXPECT_EQ(systemStatsValueText(SystemMetric::network, snapshotWith()), "—");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::network, snapshotWith({}, {}, {}, rate)),
              "Download 1.5 KB/s, upload 200 B/s");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::network, snapshotWith({}, {}, {}, idle)),
              "No active Wi-Fi or Ethernet connection");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::network, snapshotWith()), "Waiting for network sample");
    EXPECT_EQ(systemStatsDetailText(SystemMetric::network, snapshotWith({}, {}, {}, rate, {SystemMetric::network})),
              "Network reading unavailable");
    // The network tile never has a bar.
    EXPECT_FALSE(systemStatsFraction(SystemMetric::network, snapshotWith(0.5, {}, {}, rate)));
}

TEST(SystemStatsTextsTest, RateUnitsStepByThousands) {
    // The unit is chosen before rounding, and values below ten in that unit keep one decimal. So
    // 999'999 stays in KB/s and rounds to 1000, and 9'960 is 9.96, still below ten, which prints
    // as 10.0. 12'400 is above ten and loses its decimal.
    const std::pair<double, const char*> cases[] = {
        {0, "0 B/s"},         {999, "999 B/s"},        {1000, "1.0 KB/s"},     {1530, "1.5 KB/s"},
        {12'400, "12 KB/s"},  {2'500'000, "2.5 MB/s"}, {999'999, "1000 KB/s"},  // no carry into the next unit
        {9'960, "10.0 KB/s"}, {5e15, "5000 TB/s"},  // nothing beyond TB/s
        {3e9, "3.0 GB/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(systemStatsRateText(rate), text) << rate;
}

TEST(SystemStatsTextsTest, ByteCountsInMemoryAndFileStyles) {
    struct Case {
        std::uint64_t bytes;
        ByteCountStyle style;
        const char* text;
    };
    // The decimals grow with the unit: 1536 bytes is 1.5 KB and shows as 2, 1'500'000 keeps one
    // decimal, and 16.384 GB keeps two. Unlike a rate, a count that rounds up to a full unit moves
    // on to the next one.
    const Case cases[] = {
        {0, ByteCountStyle::file, "0 bytes"},
        {1, ByteCountStyle::memory, "1 byte"},
        {999, ByteCountStyle::file, "999 bytes"},
        {1000, ByteCountStyle::file, "1 KB"},
        {1000, ByteCountStyle::memory, "1000 bytes"},
        {1536, ByteCountStyle::memory, "2 KB"},
        {1'500'000, ByteCountStyle::file, "1.5 MB"},
        {(1ull << 30) * 15 / 2, ByteCountStyle::memory, "7.5 GB"},
        {16'384'000'000, ByteCountStyle::file, "16.38 GB"},
        {1'048'575, ByteCountStyle::memory, "1 MB"},  // 1023.999 KB rounds into the next unit
        {~0ull, ByteCountStyle::file, "9.22 EB"},  // capped at the largest signed 64-bit count
    };
    for (const auto& c : cases) EXPECT_EQ(byteCountText(c.bytes, c.style), c.text) << c.bytes;
}

TEST(SystemStatsTextsTest, RefreshTextNamesTheIntervalInSeconds) {
    // The number in the text is the interval in seconds, also at sixty, which does not turn into a
    // minute.
    EXPECT_EQ(systemStatsRefreshText(SystemStatsInterval::two), "2s refresh");
    EXPECT_EQ(systemStatsRefreshText(SystemStatsInterval::sixty), "60s refresh");
}
