/*
 * Brings raw figures into the ranges the records promise, so that drawing code need not check them
 * again.
 */
#include "systemstats/system_stats_records.h"

#include <algorithm>
#include <cmath>

namespace perchlight {

std::optional<double> SystemCapacity::fraction() const {
    if (total == 0) return std::nullopt;
    // Both operands are converted before dividing, since integer division would turn 3 of 4 into 0
    // instead of 0.75.
    return static_cast<double>(used) / static_cast<double>(total);
}

namespace {
// NaN, infinities and negative rates all become 0.
double validRate(double rate) { return std::isfinite(rate) && rate > 0 ? rate : 0; }
}  // namespace

SystemNetworkRate::SystemNetworkRate(double downloadRate, double uploadRate, bool active)
    : download(validRate(downloadRate)), upload(validRate(uploadRate)), hasActiveInterface(active) {}

SystemStatsSnapshot::SystemStatsSnapshot(std::optional<double> cpuShare, std::optional<SystemCapacity> memoryCapacity,
                                         std::optional<SystemCapacity> diskCapacity,
                                         std::optional<SystemNetworkRate> networkRate, std::optional<Date> date,
                                         std::set<SystemMetric> unavailableMetrics)
    : memory(memoryCapacity),
      disk(diskCapacity),
      network(networkRate),
      updatedAt(date),
      unavailable(std::move(unavailableMetrics)) {
    // The finite check comes first because a clamp would turn infinity into a full 1; a rejected
    // share leaves cpu missing.
    if (cpuShare && std::isfinite(*cpuShare)) cpu = std::clamp(*cpuShare, 0.0, 1.0);
}

}  // namespace perchlight
