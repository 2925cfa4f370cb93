/*
 * Collects processor, memory, disk and network counters from the kernel and hands them over as one
 * reading. A request is posted to the worker, which runs the reader of each requested metric
 * there: raw text comes through a descriptor that stays open, goes to a parser, and the outcome is
 * noted so that the log shows changes between working and failing. The text buffer, the open files
 * and the failure set are shared between calls without a lock, so two readings must not overlap.
 */
#include "systemstats/linux_system_stats_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "systemstats/proc_counters.h"
#include "systemstats/systemstats_log.h"

namespace perchlight {

namespace {

// Fills `contents` with up to `limit` bytes read from the start of an open
// file. Kernel files may arrive in pieces, so read until the end. The buffer
// grows only as needed: clearing a megabyte for every reading would cost more
// than the reading itself.
bool readFromStart(int fd, std::size_t limit, std::string& contents) {
    std::size_t filled = 0;
    // Starts from the capacity the string already has, so a buffer that once grew for a long file
    // needs no growing again; a fresh string starts at 4096 bytes, or at the limit if that is
    // lower.
    contents.resize(std::min(limit, std::max<std::size_t>(contents.capacity(), 4096)));
    for (;;) {
        // A full buffer does not mean the end of the file. It doubles, 4096 to 8192 and so on, up
        // to the limit; text beyond that is left out and the call still succeeds.
        if (filled == contents.size()) {
            if (filled == limit) break;
            contents.resize(std::min(limit, contents.size() * 2));
        }
        // pread takes its own offset and leaves the file position alone, so the next reading needs
        // no seek back to the start.
        const ssize_t count =
            ::pread(fd, contents.data() + filled, contents.size() - filled, static_cast<off_t>(filled));
        if (count < 0) {
            // A signal only interrupted the call, so the same offset is tried again. Other errors
            // empty the string, so that no partial text remains.
            if (errno == EINTR) continue;
            contents.clear();
            return false;
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    contents.resize(filled);
    return true;
}

// Makes do with one pread, repeated only after a signal, so the text may stop short although the
// file goes on. An empty file counts as success, a failed read does not, and both leave the string
// empty.
bool readChunk(int fd, std::size_t limit, std::string& contents) {
    contents.resize(limit);
    ssize_t count = 0;
    do {
        count = ::pread(fd, contents.data(), limit, 0);
    } while (count < 0 && errno == EINTR);
    contents.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return count >= 0;
}

// The processor line comes first; a page holds it on any machine.
constexpr std::size_t statPrefixBytes = 4096;
// Generous bounds for the whole of meminfo and net/dev (hundreds of
// interfaces); a longer net/dev table counts as unreadable rather than cut.
constexpr std::size_t meminfoLimit = 64 * 1024;
constexpr std::size_t netDevLimit = 1024 * 1024;
constexpr std::size_t sysfsValueLimit = 64;

}  // namespace

KernelFile::~KernelFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is set to -1 because otherwise both destructors would close the same number, which by
// then might belong to another file.
KernelFile::KernelFile(KernelFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

bool KernelFile::read(std::string& contents, std::size_t limit) { return readWith(contents, limit, true); }

bool KernelFile::readFirstChunk(std::string& contents, std::size_t limit) { return readWith(contents, limit, false); }

// Opens the path lazily, on the first call or after a failure. The result must be checked before
// the contents are used: when opening fails, they still hold the text of an earlier read.
bool KernelFile::readWith(std::string& contents, std::size_t limit, bool wholeFile) {
    // A descriptor that stopped working (its interface went away and came
    // back) is opened once more before giving up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open ends the call at once. fd_ stays -1, so the next reading tries again.
        if (fd_ < 0) return false;
        if (wholeFile ? readFromStart(fd_, limit, contents) : readChunk(fd_, limit, contents)) return true;
        ::close(fd_);
        fd_ = -1;
    }
    return false;
}

namespace {
// Lets callers append "proc/stat" directly: "/tmp/x" becomes "/tmp/x/", and an empty root becomes
// "/".
std::string withSlash(std::string root) {
    if (root.empty() || root.back() != '/') root += '/';
    return root;
}

// Logs `metric`'s failure when it begins (what failed and why; errorNumber 0
// for contents that could not be read as expected) and its recovery.
template <typename Value>
std::optional<Value> noteSystemMetricReading(std::set<SystemMetric>& failing, SystemMetric metric,
                                             std::optional<Value> value, const std::string& source, int errorNumber) {
    // A metric that fails ten times in a row is logged at the first failure and again when a value
    // returns; the calls in between change nothing. The value passes through as it came.
    const bool wasFailing = failing.count(metric) > 0;
    if (value && wasFailing) {
        failing.erase(metric);
        qCDebug(systemStatsLog).noquote() << QString::fromStdString(source) << "reads again";
    } else if (!value && !wasFailing) {
        failing.insert(metric);
        const std::string why = errorNumber ? std::strerror(errorNumber) : "not in the expected form";
        qCWarning(systemStatsLog).noquote()
            << "cannot read" << QString::fromStdString(source) << ":" << QString::fromStdString(why);
    }
    return value;
}
}  // namespace

// The paths below use root_ with its slash already added, which relies on root_ being declared
// before the files in the class. Nothing is opened until the first reading.
LinuxSystemCounters::LinuxSystemCounters(std::string root, UptimeClock uptime, WallClock now)
    : root_(withSlash(std::move(root))),
      uptime_(std::move(uptime)),
      now_(std::move(now)),
      stat_(root_ + "proc/stat"),
      meminfo_(root_ + "proc/meminfo"),
      netDev_(root_ + "proc/net/dev") {}

// An unreadable file passes errno on to the log, while text that the parser refuses passes 0; the
// other readers keep to the same distinction.
std::optional<SystemCPUTicks> LinuxSystemCounters::readCPU() {
    const std::string source = root_ + "proc/stat";
    if (!stat_.readFirstChunk(buffer_, statPrefixBytes))
        return noteSystemMetricReading<SystemCPUTicks>(failing_, SystemMetric::cpu, std::nullopt, source, errno);
    return noteSystemMetricReading(failing_, SystemMetric::cpu, parseProcStatCPU(buffer_), source, 0);
}

// Reads the file to its end because the wanted lines are spread over it. buffer_ is shared with
// the other readers, so the text must be parsed before the next one runs.
std::optional<SystemCapacity> LinuxSystemCounters::readMemory() {
    const std::string source = root_ + "proc/meminfo";
    if (!meminfo_.read(buffer_, meminfoLimit))
        return noteSystemMetricReading<SystemCapacity>(failing_, SystemMetric::memory, std::nullopt, source, errno);
    return noteSystemMetricReading(failing_, SystemMetric::memory, parseProcMeminfo(buffer_), source, 0);
}

// Can be const although it records failures, because failing_ is mutable.
std::optional<SystemCapacity> LinuxSystemCounters::readDisk() const {
    struct statvfs figures {};
    const std::string source = "the file system at " + root_;
    if (::statvfs(root_.c_str(), &figures) != 0)
        return noteSystemMetricReading<SystemCapacity>(failing_, SystemMetric::disk, std::nullopt, source, errno);
    return noteSystemMetricReading(failing_, SystemMetric::disk,
                                   diskCapacityFromStatvfs(figures.f_blocks, figures.f_bavail, figures.f_frsize),
                                   source, 0);
}

// Works in two stages: the counter table is parsed first, then each interface in it is checked
// through sysfs. Trouble in the second stage drops just that interface, so the result may be an
// empty map without the metric counting as failed.
std::optional<std::map<std::string, SystemNetworkCounters>> LinuxSystemCounters::readNetwork() {
    using Interfaces = std::map<std::string, SystemNetworkCounters>;
    const std::string source = root_ + "proc/net/dev";
    if (!netDev_.read(buffer_, netDevLimit))
        return noteSystemMetricReading<Interfaces>(failing_, SystemMetric::network, std::nullopt, source, errno);
    // A size equal to the limit is the only sign that the text may have been cut, so a table of
    // exactly that size is refused too.
    const auto entries = buffer_.size() == netDevLimit ? std::nullopt : parseProcNetDev(buffer_);
    if (!entries) return noteSystemMetricReading<Interfaces>(failing_, SystemMetric::network, std::nullopt, source, 0);
    if (failing_.erase(SystemMetric::network) > 0) qCDebug(systemStatsLog) << "proc/net/dev reads again";

    const std::string classFolder = root_ + "sys/class/net/";
    std::string value;
    auto selected = selectNetworkInterfaces(*entries, [&](const std::string& name) {
        const std::string folder = classFolder + name + '/';
        NetworkInterfaceState state;
        // Cheapest test first: virtual interfaces end at the missing device link.
        struct stat link {};
        state.hasDevice = ::stat((folder + "device").c_str(), &link) == 0;
        // An interface without a device link cannot count, so files kept from a time when the same
        // name had one are closed.
        if (!state.hasDevice) {
            interfaceFiles_.erase(name);
            return state;
        }
        auto files = interfaceFiles_.find(name);
        if (files == interfaceFiles_.end())
            files = interfaceFiles_
                        .emplace(name, InterfaceFiles{KernelFile(folder + "flags"), KernelFile(folder + "operstate")})
                        .first;
        if (files->second.flags.readFirstChunk(value, sysfsValueLimit)) state.flags = parseInterfaceFlags(value);
        // Stops early when operstate cannot change the answer: flags that are unreadable, down as
        // in 0x1002, or loopback as in 0x9.
        if (!state.flags || (*state.flags & interfaceFlagUp) == 0 || (*state.flags & interfaceFlagLoopback) != 0)
            return state;
        // The newline has to go because the text is later compared with "up" exactly. If this read
        // fails, operState stays empty and only the running flag can make the interface count.
        if (files->second.operState.readFirstChunk(value, sysfsValueLimit)) {
            while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
            state.operState = value;
        }
        return state;
    });
    // Interfaces that went away release their files.
    std::erase_if(interfaceFiles_, [&](const auto& item) {
        // Compares with the whole table and not with the selected interfaces, so a physical
        // interface that is merely down keeps its files.
        return std::none_of(entries->begin(), entries->end(),
                            [&](const auto& entry) { return entry.name == item.first; });
    });
    return selected;
}

SystemStatsReading LinuxSystemCounters::read(const std::set<SystemMetric>& metrics) {
    SystemStatsReading reading;
    if (metrics.count(SystemMetric::cpu)) reading.cpu = readCPU();
    if (metrics.count(SystemMetric::memory)) reading.memory = readMemory();
    if (metrics.count(SystemMetric::disk)) reading.disk = readDisk();
    if (metrics.count(SystemMetric::network)) reading.network = readNetwork();
    // Taken right after the counters, because rates are later divided by the difference between
    // two of these times.
    reading.uptime = uptime_();
    reading.date = now_();
    return reading;
}

LinuxSystemStatsReader::LinuxSystemStatsReader(LinuxSystemCounters counters)
    : counters_(std::make_shared<LinuxSystemCounters>(std::move(counters))), worker_("app.perchlight.system-stats") {}

// worker_ is declared after counters_ and so is destroyed first, while the counters still exist.
LinuxSystemStatsReader::~LinuxSystemStatsReader() = default;

// The completion runs inside the posted job, on the worker thread, so one that touches widgets has
// to pass the result to the main thread itself. The job holds its own reference to the counters
// and does not use the reader object.
void LinuxSystemStatsReader::read(std::set<SystemMetric> metrics, Completion completion) {
    worker_.post([counters = counters_, metrics = std::move(metrics), completion = std::move(completion)] {
        completion(counters->read(metrics));
    });
}

}  // namespace perchlight
