#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/clock.h"
#include "platform/executor.h"
#include "systemstats/system_stats_reading_source.h"

namespace perchlight {

// Reads the host's counters from the kernel: the "cpu" line of /proc/stat,
// /proc/meminfo, statvfs of the root folder and /proc/net/dev with the
// interface facts of /sys/class/net. `root` is "/" in the app; tests point it
// at fixture trees. Each metric fails on its own.
class LinuxSystemCounters {
public:
    explicit LinuxSystemCounters(std::string root = "/", UptimeClock uptime = systemUptimeClock(),
                                 WallClock now = systemWallClock());

    // One reading of the requested metrics, on the calling thread.
    SystemStatsReading read(const std::set<SystemMetric>& metrics) const;

    std::optional<SystemCPUTicks> readCPU() const;
    std::optional<SystemCapacity> readMemory() const;
    std::optional<SystemCapacity> readDisk() const;
    std::optional<std::map<std::string, SystemNetworkCounters>> readNetwork() const;

private:
    std::string root_;  // ends with '/'
    UptimeClock uptime_;
    WallClock now_;
};

// The app's reading source: every reading runs on one worker thread
// ("app.perchlight.system-stats"), one at a time.
class LinuxSystemStatsReader final : public SystemStatsReadingSource {
public:
    explicit LinuxSystemStatsReader(LinuxSystemCounters counters = LinuxSystemCounters());
    ~LinuxSystemStatsReader() override;  // waits for a reading in progress

    void read(std::set<SystemMetric> metrics, Completion completion) override;

private:
    std::shared_ptr<const LinuxSystemCounters> counters_;
    SerialExecutor worker_;
};

}  // namespace perchlight
