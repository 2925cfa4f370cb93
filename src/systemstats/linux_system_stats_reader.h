#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/clock.h"
#include "platform/executor.h"
#include "systemstats/system_stats_reading_source.h"

namespace perchlight {

// One kernel file kept open and read again from its start each time: the
// kernel regenerates it on every read, and the path lookup of opening it costs
// as much as the read itself.
class KernelFile {
public:
    explicit KernelFile(std::string path) : path_(std::move(path)) {}
    ~KernelFile();
    KernelFile(KernelFile&& other) noexcept;
    KernelFile& operator=(KernelFile&&) = delete;
    KernelFile(const KernelFile&) = delete;

    // Up to `limit` bytes from the start; false when it cannot be opened or read.
    bool read(std::string& contents, std::size_t limit);
    // One read of up to `limit` bytes from the start: enough for a first line
    // or a one-line attribute file, at half the system calls.
    bool readFirstChunk(std::string& contents, std::size_t limit);

private:
    bool readWith(std::string& contents, std::size_t limit, bool wholeFile);

    std::string path_;
    int fd_ = -1;
};

// Reads the host's counters from the kernel: the "cpu" line of /proc/stat,
// /proc/meminfo, statvfs of the root folder and /proc/net/dev with the
// interface facts of /sys/class/net. `root` is "/" in the app; tests point it
// at fixture trees. Each metric fails on its own. One thread at a time.
class LinuxSystemCounters {
public:
    explicit LinuxSystemCounters(std::string root = "/", UptimeClock uptime = systemUptimeClock(),
                                 WallClock now = systemWallClock());
    LinuxSystemCounters(LinuxSystemCounters&&) = default;

    // One reading of the requested metrics, on the calling thread.
    SystemStatsReading read(const std::set<SystemMetric>& metrics);

    std::optional<SystemCPUTicks> readCPU();
    std::optional<SystemCapacity> readMemory();
    std::optional<SystemCapacity> readDisk() const;
    std::optional<std::map<std::string, SystemNetworkCounters>> readNetwork();

private:
    std::string root_;  // ends with '/'
    UptimeClock uptime_;
    WallClock now_;
    KernelFile stat_;
    KernelFile meminfo_;
    KernelFile netDev_;
    // The attribute files of the physical interfaces, kept while they exist.
    struct InterfaceFiles {
        KernelFile flags;
        KernelFile operState;
    };
    std::map<std::string, InterfaceFiles> interfaceFiles_;
    std::string buffer_;
    // Which metrics failed last time, so that a failure is logged once, when
    // it begins, and not at every reading.
    mutable std::set<SystemMetric> failing_;
};

// The app's reading source: every reading runs on one worker thread
// ("app.perchlight.system-stats"), one at a time.
class LinuxSystemStatsReader final : public SystemStatsReadingSource {
public:
    explicit LinuxSystemStatsReader(LinuxSystemCounters counters = LinuxSystemCounters());
    ~LinuxSystemStatsReader() override;  // waits for a reading in progress

    void read(std::set<SystemMetric> metrics, Completion completion) override;

private:
    std::shared_ptr<LinuxSystemCounters> counters_;  // used on the worker only
    SerialExecutor worker_;
};

}  // namespace perchlight
