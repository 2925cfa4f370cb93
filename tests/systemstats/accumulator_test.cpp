/*
 * Checks how pairs of raw counter readings become a processor share and network rates, and how the
 * value records bound their input. Most accumulator tests feed a fresh accumulator a baseline
 * reading and then look at the snapshot of the next one. Throughout, a missing value has two
 * meanings: a metric absent from the reading is listed in `unavailable`, while one that was read
 * but has no usable baseline is merely waiting and is not listed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "systemstats/system_stats_accumulator.h"

using namespace perchlight;

namespace {

using Interfaces = std::map<std::string, SystemNetworkCounters>;

// Memory and disk are always filled in, so in the tests built on this only the processor and the
// network can turn up in `unavailable`, unless a test resets another metric. The date follows the
// uptime: 10 gives Date{1010}.
SystemStatsReading reading(double uptime, std::optional<SystemCPUTicks> cpu = std::nullopt,
                           std::optional<Interfaces> network = std::nullopt) {
    SystemStatsReading r;
    r.uptime = uptime;
    r.date = Date{1000 + uptime};
    r.cpu = cpu;
    r.network = std::move(network);
    r.memory = SystemCapacity(4, 8);
    r.disk = SystemCapacity(1, 2);
    return r;
}

SystemCPUTicks ticks(std::uint32_t user, std::uint32_t system, std::uint32_t idle, std::uint32_t nice) {
    return {user, system, idle, nice};
}

}  // namespace

// Use above the total is cut to it, so 10 of 5 is held as 5. A total of zero has no fraction at
// all, whatever the use, rather than 0 or 1.
TEST(SystemStatsRecordsTest, CapacityNeverExceedsTotal) {
    const SystemCapacity over(10, 5);
    EXPECT_EQ(over.used, 5u);
    EXPECT_EQ(over.fraction(), 1.0);
    EXPECT_FALSE(SystemCapacity(0, 0).fraction());
    EXPECT_FALSE(SystemCapacity(7, 0).fraction());
    EXPECT_DOUBLE_EQ(*SystemCapacity(1, 4).fraction(), 0.25);
}

// A negative, infinite or NaN rate becomes 0 by itself; the interface flag is kept as given.
TEST(SystemStatsRecordsTest, NetworkRateDropsInvalidRates) {
    const SystemNetworkRate rate(-1, std::numeric_limits<double>::infinity(), true);
    EXPECT_EQ(rate.download, 0);
    EXPECT_EQ(rate.upload, 0);
    EXPECT_TRUE(rate.hasActiveInterface);
    EXPECT_EQ(SystemNetworkRate(std::nan(""), 5, false).download, 0);
}

// Finite shares are clamped to 0...1, but NaN and infinity have no nearest bound and leave the
// share empty.
TEST(SystemStatsRecordsTest, SnapshotClampsTheProcessorShare) {
    const std::pair<std::optional<double>, std::optional<double>> cases[] = {
        {1.7, 1.0},
        {-0.2, 0.0},
        {0.5, 0.5},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [given, held] : cases) {
        EXPECT_EQ(SystemStatsSnapshot(given, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}).cpu, held);
    }
    EXPECT_EQ(SystemStatsSnapshot::empty(), SystemStatsSnapshot());
}

TEST(SystemStatsAccumulatorTest, FirstReadingWaitsForShareAndRates) {
    SystemStatsAccumulator accumulator;
    auto first = reading(10, ticks(1, 1, 1, 1), Interfaces{{"eth0", {1, 1}}});
    // Disk is the one metric missing here, which sets it apart from the processor and network that
    // were read but still lack a baseline.
    first.disk.reset();
    const auto snapshot = accumulator.consume(first);
    EXPECT_FALSE(snapshot.cpu);
    EXPECT_FALSE(snapshot.network);
    EXPECT_EQ(snapshot.memory, SystemCapacity(4, 8));
    EXPECT_EQ(snapshot.unavailable, std::set<SystemMetric>{SystemMetric::disk});
    EXPECT_EQ(snapshot.updatedAt, Date{1010});
    // The reading is kept whole as the baseline for the next one.
    EXPECT_EQ(accumulator.previous(), first);
}

// The share is the increase of user, system and nice over the increase of all four counters. In
// the first case that is 20 + 10 + 0 busy and 50 idle, so 30 / 80 = 0.375.
TEST(SystemStatsAccumulatorTest, ProcessorShareTable) {
    struct Case {
        const char* what;
        SystemCPUTicks before, after;
        std::optional<double> share;
    };
    // Going from here to 4 is an increase of 10 modulo 2^32: 6 to reach zero, then 4 more.
    const std::uint32_t nearTop = std::numeric_limits<std::uint32_t>::max() - 5;  // 2^32 - 6
    // In the last case user falls by 50, which reads as 2^32 - 50 = 4294967246, and idle rises by
    // 50. The increases add up to exactly 2^32, so the sum needs more than 32 bits: in 32 it would
    // wrap to 0 and give no share.
    const Case cases[] = {
        {"busy 30 of 80", ticks(10, 10, 80, 0), ticks(30, 20, 130, 0), 0.375},
        {"nice counts as busy", ticks(0, 0, 0, 0), ticks(0, 0, 10, 10), 0.5},
        {"user wraps past 2^32 (increase of 10)", ticks(nearTop, 0, 0, 0), ticks(4, 0, 10, 0), 0.5},
        {"idle wraps too", ticks(0, 0, nearTop, 0), ticks(10, 0, 4, 0), 0.5},
        {"identical ticks: zero total", ticks(5, 5, 5, 5), ticks(5, 5, 5, 5), std::nullopt},
        {"all idle", ticks(5, 5, 5, 5), ticks(5, 5, 25, 5), 0.0},
        // A counter that went backwards reads as a huge increase; the share
        // stays a valid fraction, never outside 0...1.
        {"counter going down", ticks(100, 0, 100, 0), ticks(50, 0, 150, 0), 4294967246.0 / 4294967296.0},
    };
    for (const auto& c : cases) {
        SystemStatsAccumulator accumulator;
        accumulator.consume(reading(1, c.before));
        const auto snapshot = accumulator.consume(reading(2, c.after));
        ASSERT_EQ(snapshot.cpu.has_value(), c.share.has_value()) << c.what;
        if (c.share) {
            EXPECT_DOUBLE_EQ(*snapshot.cpu, *c.share) << c.what;
        }
        // Holds for identical ticks too: they give no share, yet the processor was read.
        EXPECT_FALSE(snapshot.unavailable.count(SystemMetric::cpu)) << c.what;
    }
}

TEST(SystemStatsAccumulatorTest, UntimedPairsGiveNoShareOrRate) {
    // Against the baseline at 5 these are no time passed, time running backwards, and two uptimes
    // that give no finite interval.
    const double untimed[] = {5, 4, std::nan(""), std::numeric_limits<double>::infinity()};
    for (const double second : untimed) {
        SystemStatsAccumulator accumulator;
        accumulator.consume(reading(5, ticks(0, 0, 0, 0), Interfaces{{"eth0", {0, 0}}}));
        const auto snapshot = accumulator.consume(reading(second, ticks(10, 0, 10, 0), Interfaces{{"eth0", {9, 9}}}));
        EXPECT_FALSE(snapshot.cpu) << second;
        EXPECT_FALSE(snapshot.network) << second;
        EXPECT_TRUE(snapshot.unavailable.empty()) << second;  // waiting, not unavailable
    }
}

// Each rate is the summed increase of the interfaces present in both readings, divided by the
// seconds between them. In the last case that is (300 + 100) / 4 = 100 down and (30 + 10) / 4 = 10
// up.
TEST(SystemStatsAccumulatorTest, NetworkRateTable) {
    struct Case {
        const char* what;
        Interfaces before, after;
        double seconds;
        double download, upload;
        bool active;
    };
    // When either counter of an interface falls, both its directions are left out: eth0's 100 more
    // sent bytes in the reset case do not count, and only wlan0's 400 received remain. The active
    // flag follows the later reading alone, so a newly appeared eth1 sets it while adding no
    // bytes.
    const Case cases[] = {
        {"one interface over 2 s", {{"eth0", {1000, 500}}}, {{"eth0", {3000, 700}}}, 2, 1000, 100, true},
        {"reset interface adds nothing",
         {{"eth0", {5000, 100}}, {"wlan0", {100, 100}}},
         {{"eth0", {10, 200}}, {"wlan0", {500, 100}}},
         1,
         400,
         0,
         true},
        {"only sent went down", {{"eth0", {0, 100}}}, {{"eth0", {100, 50}}}, 1, 0, 0, true},
        {"interfaces in only one reading add nothing", {{"eth0", {0, 0}}}, {{"eth1", {900, 900}}}, 1, 0, 0, true},
        {"no current interface", {{"eth0", {0, 0}}}, {}, 1, 0, 0, false},
        {"full 64-bit counters", {{"eth0", {0, 0}}}, {{"eth0", {~0ull, 0}}}, 1, 18446744073709551615.0, 0, true},
        {"sums across interfaces",
         {{"eth0", {0, 0}}, {"wlan0", {0, 0}}},
         {{"eth0", {300, 30}}, {"wlan0", {100, 10}}},
         4,
         100,
         10,
         true},
    };
    for (const auto& c : cases) {
        SystemStatsAccumulator accumulator;
        accumulator.consume(reading(10, std::nullopt, c.before));
        const auto snapshot = accumulator.consume(reading(10 + c.seconds, std::nullopt, c.after));
        // An empty map is still a successful read, so it gives a rate of zero, not a missing one.
        ASSERT_TRUE(snapshot.network) << c.what;
        EXPECT_DOUBLE_EQ(snapshot.network->download, c.download) << c.what;
        EXPECT_DOUBLE_EQ(snapshot.network->upload, c.upload) << c.what;
        EXPECT_EQ(snapshot.network->hasActiveInterface, c.active) << c.what;
    }
}

TEST(SystemStatsAccumulatorTest, AFailedReadLeavesTheNextSampleWaiting) {
    SystemStatsAccumulator accumulator;
    accumulator.consume(reading(1, ticks(0, 0, 0, 0), Interfaces{}));

    // Neither ticks nor interfaces are given, which stands for a read that failed.
    auto failed = accumulator.consume(reading(2));
    EXPECT_FALSE(failed.cpu);
    EXPECT_FALSE(failed.network);
    EXPECT_EQ(failed.unavailable, (std::set<SystemMetric>{SystemMetric::cpu, SystemMetric::network}));

    // The failed reading has replaced the first as baseline. Pairing with reading 1 across the gap
    // would give a share of 0.5 here instead of none.
    auto waiting = accumulator.consume(reading(3, ticks(10, 0, 10, 0), Interfaces{}));
    EXPECT_FALSE(waiting.cpu);
    EXPECT_FALSE(waiting.network);
    EXPECT_TRUE(waiting.unavailable.empty());

    // Reading 3 now serves as baseline: 10 busy of 20 ticks.
    auto back = accumulator.consume(reading(4, ticks(20, 0, 20, 0), Interfaces{}));
    EXPECT_EQ(back.cpu, 0.5);
    ASSERT_TRUE(back.network);
    EXPECT_FALSE(back.network->hasActiveInterface);
}

// A metric left unset is reported the same way as a failed read; the reading itself does not tell
// the two apart.
TEST(SystemStatsAccumulatorTest, UnrequestedMetricsAreUnavailable) {
    SystemStatsAccumulator accumulator;
    SystemStatsReading onlyDisk;
    onlyDisk.disk = SystemCapacity(1, 2);
    const auto snapshot = accumulator.consume(onlyDisk);
    EXPECT_EQ(snapshot.unavailable,
              (std::set<SystemMetric>{SystemMetric::cpu, SystemMetric::memory, SystemMetric::network}));
    EXPECT_EQ(snapshot.disk, SystemCapacity(1, 2));
}
