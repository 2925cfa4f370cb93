#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/date.h"
#include "core/system_stats_settings.h"

namespace perchlight {

// An amount of storage in bytes. `used` never exceeds `total`.
struct SystemCapacity {
    std::uint64_t used = 0;
    std::uint64_t total = 0;

    SystemCapacity() = default;
    SystemCapacity(std::uint64_t usedBytes, std::uint64_t totalBytes)
        : used(usedBytes < totalBytes ? usedBytes : totalBytes), total(totalBytes) {}

    // used / total, none for a zero total.
    std::optional<double> fraction() const;

    friend bool operator==(const SystemCapacity&, const SystemCapacity&) = default;
};

// Download and upload in bytes per second; never negative or non-finite.
struct SystemNetworkRate {
    double download = 0;
    double upload = 0;
    // At least one counted interface was present in the latest reading.
    bool hasActiveInterface = false;

    SystemNetworkRate() = default;
    SystemNetworkRate(double downloadRate, double uploadRate, bool active);

    friend bool operator==(const SystemNetworkRate&, const SystemNetworkRate&) = default;
};

// What the feature publishes after each sample. A metric whose field is
// missing and that is not in `unavailable` is still waiting for its sample.
struct SystemStatsSnapshot {
    std::optional<double> cpu;  // busy share of all processor time, 0...1
    std::optional<SystemCapacity> memory;
    std::optional<SystemCapacity> disk;
    std::optional<SystemNetworkRate> network;
    std::optional<Date> updatedAt;
    std::set<SystemMetric> unavailable;

    SystemStatsSnapshot() = default;  // the empty snapshot
    // A non-finite share becomes missing; any other is clamped into 0...1.
    SystemStatsSnapshot(std::optional<double> cpuShare, std::optional<SystemCapacity> memoryCapacity,
                        std::optional<SystemCapacity> diskCapacity, std::optional<SystemNetworkRate> networkRate,
                        std::optional<Date> date, std::set<SystemMetric> unavailableMetrics);

    static SystemStatsSnapshot empty() { return {}; }

    friend bool operator==(const SystemStatsSnapshot&, const SystemStatsSnapshot&) = default;
};

// Cumulative processor ticks over all processors. They only grow, modulo 2^32.
struct SystemCPUTicks {
    std::uint32_t user = 0;
    std::uint32_t system = 0;
    std::uint32_t idle = 0;
    std::uint32_t nice = 0;
    friend bool operator==(const SystemCPUTicks&, const SystemCPUTicks&) = default;
};

// Cumulative byte counters of one interface since it came up.
struct SystemNetworkCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    friend bool operator==(const SystemNetworkCounters&, const SystemNetworkCounters&) = default;
};

// One raw sample of the host. A field is missing when its metric was not
// requested or could not be read; `network` is present and empty when the
// interface list was read but no interface counted.
struct SystemStatsReading {
    std::optional<SystemCPUTicks> cpu;
    std::optional<SystemCapacity> memory;
    std::optional<SystemCapacity> disk;
    std::optional<std::map<std::string, SystemNetworkCounters>> network;
    double uptime = 0;  // monotonic seconds; only differences matter
    Date date;
    friend bool operator==(const SystemStatsReading&, const SystemStatsReading&) = default;
};

}  // namespace perchlight
