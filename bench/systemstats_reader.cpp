// One full reading of the host's counters against the cost of merely reading
// the same kernel files, which is the floor no parser can go below.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "systemstats/linux_system_stats_reader.h"
#include "systemstats/proc_counters.h"

using namespace perchlight;

namespace {

const std::set<SystemMetric> allMetrics{allSystemMetrics.begin(), allSystemMetrics.end()};

std::size_t readRaw(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t filled = 0;
    for (ssize_t count; filled < size && (count = ::read(fd, buffer + filled, size - filled)) > 0;)
        filled += static_cast<std::size_t>(count);
    ::close(fd);
    return filled;
}

std::size_t preadAll(int fd, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    for (ssize_t count;
         filled < size && (count = ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(filled))) > 0;)
        filled += static_cast<std::size_t>(count);
    return filled;
}

std::vector<std::string> interfaceNames() {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir("/sys/class/net")) {
        while (const dirent* entry = ::readdir(folder))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    return names;
}

std::string fileText(const char* path) {
    std::string text(1 << 20, '\0');
    text.resize(readRaw(path, text.data(), text.size()));
    return text;
}

}  // namespace

static void BM_FullReading(benchmark::State& state) {
    LinuxSystemCounters counters;
    for (auto _ : state) benchmark::DoNotOptimize(counters.read(allMetrics));
}
BENCHMARK(BM_FullReading);

// The floor: the reader's own system calls without parsing or selection.
// The /proc files and the physical interfaces' flags and operstate are held
// open and read again from their start (the first chunk of /proc/stat and of
// the attributes, all of meminfo and net/dev), the root is statvfs'ed and
// every interface's device link is looked up.
static void BM_ReadingTheFilesOnly(benchmark::State& state) {
    std::vector<std::string> deviceLinks;
    std::vector<int> attributes;
    struct stat link {};
    for (const auto& name : interfaceNames()) {
        const std::string folder = "/sys/class/net/" + name + "/";
        deviceLinks.push_back(folder + "device");
        if (::stat((folder + "device").c_str(), &link) == 0) {
            attributes.push_back(::open((folder + "flags").c_str(), O_RDONLY | O_CLOEXEC));
            attributes.push_back(::open((folder + "operstate").c_str(), O_RDONLY | O_CLOEXEC));
        }
    }
    const int stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    const int meminfo = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    const int netDev = ::open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
    static char buffer[64 * 1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pread(stat, buffer, 4096, 0));
        benchmark::DoNotOptimize(preadAll(meminfo, buffer, sizeof buffer));
        benchmark::DoNotOptimize(preadAll(netDev, buffer, sizeof buffer));
        struct statvfs figures {};
        benchmark::DoNotOptimize(::statvfs("/", &figures));
        for (const auto& file : deviceLinks) benchmark::DoNotOptimize(::stat(file.c_str(), &link));
        for (const int fd : attributes) benchmark::DoNotOptimize(::pread(fd, buffer, 64, 0));
    }
    for (const int fd : attributes) ::close(fd);
    ::close(stat);
    ::close(meminfo);
    ::close(netDev);
}
BENCHMARK(BM_ReadingTheFilesOnly);

// For comparison: opening the three /proc files afresh for every reading.
static void BM_OpeningProcFilesEachTime(benchmark::State& state) {
    static char buffer[64 * 1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRaw("/proc/stat", buffer, 4096));
        benchmark::DoNotOptimize(readRaw("/proc/meminfo", buffer, sizeof buffer));
        benchmark::DoNotOptimize(readRaw("/proc/net/dev", buffer, sizeof buffer));
    }
}
BENCHMARK(BM_OpeningProcFilesEachTime);

// Parsing alone, on text captured once.
static void BM_ParsingOnly(benchmark::State& state) {
    const std::string stat = fileText("/proc/stat");
    const std::string meminfo = fileText("/proc/meminfo");
    const std::string netDev = fileText("/proc/net/dev");
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseProcStatCPU(stat));
        benchmark::DoNotOptimize(parseProcMeminfo(meminfo));
        benchmark::DoNotOptimize(parseProcNetDev(netDev));
    }
}
BENCHMARK(BM_ParsingOnly);
