#include "systemstats/linux_system_stats_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "systemstats/proc_counters.h"

namespace perchlight {

namespace {

// Reads up to `limit` bytes of a file into `contents`. Kernel files are
// generated on each read and may arrive in pieces, so read until the end.
bool readFilePrefix(const std::string& path, std::size_t limit, std::string& contents) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents.resize(limit);
    std::size_t filled = 0;
    bool ok = true;
    while (filled < limit) {
        const ssize_t count = ::read(fd, contents.data() + filled, limit - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    contents.resize(filled);
    return ok;
}

// The processor line comes first; a page holds it on any machine.
constexpr std::size_t statPrefixBytes = 4096;
// Generous bounds for the whole of meminfo and net/dev (hundreds of
// interfaces); a longer file is cut and, for net/dev, may fail to parse.
constexpr std::size_t meminfoLimit = 64 * 1024;
constexpr std::size_t netDevLimit = 1024 * 1024;
constexpr std::size_t sysfsValueLimit = 64;

}  // namespace

LinuxSystemCounters::LinuxSystemCounters(std::string root, UptimeClock uptime, WallClock now)
    : root_(std::move(root)), uptime_(std::move(uptime)), now_(std::move(now)) {
    if (root_.empty() || root_.back() != '/') root_ += '/';
}

std::optional<SystemCPUTicks> LinuxSystemCounters::readCPU() const {
    std::string text;
    if (!readFilePrefix(root_ + "proc/stat", statPrefixBytes, text)) return std::nullopt;
    return parseProcStatCPU(text);
}

std::optional<SystemCapacity> LinuxSystemCounters::readMemory() const {
    std::string text;
    if (!readFilePrefix(root_ + "proc/meminfo", meminfoLimit, text)) return std::nullopt;
    return parseProcMeminfo(text);
}

std::optional<SystemCapacity> LinuxSystemCounters::readDisk() const {
    struct statvfs figures {};
    if (::statvfs(root_.c_str(), &figures) != 0) return std::nullopt;
    return diskCapacityFromStatvfs(figures.f_blocks, figures.f_bavail, figures.f_frsize);
}

std::optional<std::map<std::string, SystemNetworkCounters>> LinuxSystemCounters::readNetwork() const {
    std::string text;
    if (!readFilePrefix(root_ + "proc/net/dev", netDevLimit, text) || text.size() == netDevLimit)
        return std::nullopt;
    const auto entries = parseProcNetDev(text);
    if (!entries) return std::nullopt;

    const std::string classFolder = root_ + "sys/class/net/";
    std::string value;
    return selectNetworkInterfaces(*entries, [&](const std::string& name) {
        const std::string folder = classFolder + name + '/';
        NetworkInterfaceState state;
        if (readFilePrefix(folder + "flags", sysfsValueLimit, value)) state.flags = parseInterfaceFlags(value);
        // Loopback and interfaces that are down need nothing more.
        if (!state.flags || (*state.flags & interfaceFlagUp) == 0 || (*state.flags & interfaceFlagLoopback) != 0)
            return state;
        if (readFilePrefix(folder + "operstate", sysfsValueLimit, value)) {
            while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
            state.operState = value;
        }
        struct stat link {};
        state.hasDevice = ::stat((folder + "device").c_str(), &link) == 0;
        return state;
    });
}

SystemStatsReading LinuxSystemCounters::read(const std::set<SystemMetric>& metrics) const {
    SystemStatsReading reading;
    if (metrics.count(SystemMetric::cpu)) reading.cpu = readCPU();
    if (metrics.count(SystemMetric::memory)) reading.memory = readMemory();
    if (metrics.count(SystemMetric::disk)) reading.disk = readDisk();
    if (metrics.count(SystemMetric::network)) reading.network = readNetwork();
    reading.uptime = uptime_();
    reading.date = now_();
    return reading;
}

LinuxSystemStatsReader::LinuxSystemStatsReader(LinuxSystemCounters counters)
    : counters_(std::make_shared<const LinuxSystemCounters>(std::move(counters))),
      worker_("app.perchlight.system-stats") {}

LinuxSystemStatsReader::~LinuxSystemStatsReader() = default;

void LinuxSystemStatsReader::read(std::set<SystemMetric> metrics, Completion completion) {
    worker_.post([counters = counters_, metrics = std::move(metrics), completion = std::move(completion)] {
        completion(counters->read(metrics));
    });
}

}  // namespace perchlight
