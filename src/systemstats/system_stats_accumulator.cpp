/*
 * Computes processor share and network rates from the difference between two successive readings
 * and passes memory and disk figures through. The earlier reading is the only state: it is
 * compared first and replaced last, so readings must arrive in the order they were taken.
 */
#include "systemstats/system_stats_accumulator.h"

#include <cmath>
#include <cstdint>

namespace perchlight {

namespace {

std::optional<double> processorShare(const SystemCPUTicks& before, const SystemCPUTicks& after) {
    // Unsigned 32-bit differences give the true increase across a wrap.
    const std::uint32_t user = after.user - before.user;
    const std::uint32_t system = after.system - before.system;
    const std::uint32_t idle = after.idle - before.idle;
    const std::uint32_t nice = after.nice - before.nice;
    // Widened before adding, because the sum of three 32-bit increases may not fit in 32 bits.
    // With user 30, system 15, nice 5 and idle 150, the share is 50 / 200 = 0.25.
    const std::uint64_t busy = std::uint64_t{user} + system + nice;
    const std::uint64_t total = busy + idle;
    if (total == 0) return std::nullopt;
    return static_cast<double>(busy) / static_cast<double>(total);
}

SystemNetworkRate networkRate(const std::map<std::string, SystemNetworkCounters>& before,
                              const std::map<std::string, SystemNetworkCounters>& after, double elapsed) {
    double download = 0;
    double upload = 0;
    for (const auto& [name, current] : after) {
        const auto earlier = before.find(name);
        // A new interface has no earlier count, and taking its whole total as traffic of this
        // interval would show a false peak.
        if (earlier == before.end()) continue;
        const SystemNetworkCounters& old = earlier->second;
        // Counters that went down belong to an interface that was reset.
        if (current.received < old.received || current.sent < old.sent) continue;
        download += static_cast<double>(current.received - old.received) / elapsed;
        upload += static_cast<double>(current.sent - old.sent) / elapsed;
    }
    return SystemNetworkRate(download, upload, !after.empty());
}

}  // namespace

SystemStatsSnapshot SystemStatsAccumulator::consume(const SystemStatsReading& reading) {
    std::optional<double> elapsed;
    if (previous_) {
        const double difference = reading.uptime - previous_->uptime;
        // A clock that stood still or went back would mean dividing by zero or a negative rate, so
        // both figures wait.
        if (std::isfinite(difference) && difference > 0) elapsed = difference;
    }

    std::optional<double> cpu;
    if (elapsed && previous_->cpu && reading.cpu) cpu = processorShare(*previous_->cpu, *reading.cpu);

    std::optional<SystemNetworkRate> network;
    if (elapsed && previous_->network && reading.network)
        network = networkRate(*previous_->network, *reading.network, *elapsed);

    // A metric that was not requested is listed too, since its field is just as empty.
    std::set<SystemMetric> unavailable;
    if (!reading.cpu) unavailable.insert(SystemMetric::cpu);
    if (!reading.memory) unavailable.insert(SystemMetric::memory);
    if (!reading.disk) unavailable.insert(SystemMetric::disk);
    if (!reading.network) unavailable.insert(SystemMetric::network);

    SystemStatsSnapshot snapshot(cpu, reading.memory, reading.disk, network, reading.date, std::move(unavailable));
    previous_ = reading;
    return snapshot;
}

}  // namespace perchlight
