/*
 * Runs the Linux counters against a temporary tree laid out like /proc and /sys, so that known
 * file contents give known figures. FixtureRoot writes the tree and builds counters that read from
 * it with a fixed uptime and date; the tests then replace or remove single files and look at what
 * a read makes of them. One test reads the running machine instead. Another hands the counters to
 * the reader with its own thread, whose completions share their results with the test under a
 * mutex.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "systemstats/linux_system_stats_reader.h"
#include "temporary_folder.h"

using namespace perchlight;
namespace fs = std::filesystem;

namespace {

const std::set<SystemMetric> allMetrics{allSystemMetrics.begin(), allSystemMetrics.end()};

// After two header lines, an interface has eight receive fields followed by eight transmit fields,
// and bytes come first in both groups. For eth0 that makes 1000 received and 2000 sent.
constexpr const char* netDevText =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier "
    "compressed\n"
    "    lo: 9000 90 0 0 0 0 0 0 9000 90 0 0 0 0 0 0\n"
    "  eth0: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
    " wlan0: 30 1 0 0 0 0 0 0 40 1 0 0 0 0 0 0\n"
    "   br0: 5000 50 0 0 0 0 0 0 6000 60 0 0 0 0 0 0\n"
    "  eth1: 7 1 0 0 0 0 0 0 8 1 0 0 0 0 0 0\n"
    "  tun0: 1 1 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n";

// A fixture tree of the kernel files the reader looks at.
class FixtureRoot {
public:
    // Of these interfaces, eth0 and wlan0 are both up and backed by a device. The others lack at
    // least one of the two and must be missing from a network reading, though all of them are
    // listed in net/dev.
    FixtureRoot() {
        write("proc/stat", "cpu  10 2 30 400 5 1 1 1 0 0\ncpu0 10 2 30 400 5 1 1 1 0 0\n");
        write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 400 kB\n");
        write("proc/net/dev", netDevText);
        interface("lo", "0x9", "unknown", false);
        interface("eth0", "0x1003", "up", true);
        interface("wlan0", "0x1003", "up", true);
        interface("br0", "0x1003", "up", false);  // software bridge
        interface("eth1", "0x1002", "down", true);  // unplugged, down
        interface("tun0", "0x1091", "unknown", false);  // VPN tunnel
    }

    const std::string& path() const { return folder_.path(); }

    // Opening the stream empties a file that already exists but keeps it the same file, so a
    // reader that holds it open can see the new text. The stream is a temporary and closes at the
    // end of its statement, so the text is written out before the caller reads.
    void write(const std::string& relative, const std::string& text) {
        const fs::path file = fs::path(folder_.path()) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Takes a single file or a whole directory, and a path that does not exist is no error.
    void remove(const std::string& relative) { fs::remove_all(fs::path(folder_.path()) / relative); }

    void interface(const std::string& name, const char* flags, const char* operState, bool physical) {
        write("sys/class/net/" + name + "/flags", std::string(flags) + "\n");
        write("sys/class/net/" + name + "/operstate", std::string(operState) + "\n");
        // The device entry marks an interface as physical. It is created here but not taken away,
        // so calling this again with false leaves an earlier entry in place.
        if (physical) fs::create_directories(fs::path(folder_.path()) / "sys/class/net" / name / "device");
    }

    // The two functions replace the clocks, so tests can compare uptime and date exactly.
    LinuxSystemCounters counters() const {
        return LinuxSystemCounters(
            path(), [] { return 42.5; }, [] { return Date{7}; });
    }

private:
    TemporaryFolder folder_;
};

}  // namespace

TEST(LinuxSystemCountersTest, ReadsEveryMetricFromTheFixtureTree) {
    FixtureRoot root;
    const SystemStatsReading reading = root.counters().read(allMetrics);

    // System is 30 plus the three single ticks for interrupts, soft interrupts and stolen time, 33
    // in all; idle is 400 plus 5 of waiting for input and output, 405. The cpu0 line repeats the
    // total and must not be added, as that would double the figures.
    EXPECT_EQ(reading.cpu, (SystemCPUTicks{.user = 10, .system = 33, .idle = 405, .nice = 2}));
    // Used memory is the total less what is available, 1000 - 400 = 600 kB, counted in bytes.
    // Going by MemFree would give 900.
    EXPECT_EQ(reading.memory, SystemCapacity(600 * 1024, 1000 * 1024));
    ASSERT_TRUE(reading.disk);  // statvfs of the fixture's own file system
    EXPECT_GT(reading.disk->total, 0u);
    const std::map<std::string, SystemNetworkCounters> physical = {{"eth0", {1000, 2000}}, {"wlan0", {30, 40}}};
    EXPECT_EQ(reading.network, physical);
    EXPECT_EQ(reading.uptime, 42.5);
    EXPECT_EQ(reading.date, Date{7});
}

TEST(LinuxSystemCountersTest, ReadsOnlyTheRequestedMetrics) {
    FixtureRoot root;
    const auto reading = root.counters().read({SystemMetric::cpu});
    EXPECT_TRUE(reading.cpu);
    EXPECT_FALSE(reading.memory);
    EXPECT_FALSE(reading.disk);
    EXPECT_FALSE(reading.network);
    // Uptime comes with a reading whatever metrics were asked for.
    EXPECT_EQ(reading.uptime, 42.5);
}

TEST(LinuxSystemCountersTest, EachBrokenFileFailsOnlyItsOwnMetric) {
    struct Case {
        const char* what;
        std::function<void(FixtureRoot&)> breakIt;
        SystemMetric failed;
    };
    // The truncated line is added to an otherwise good list, and still the whole network reading
    // fails instead of passing on part of the interfaces.
    const Case cases[] = {
        {"missing stat", [](FixtureRoot& r) { r.remove("proc/stat"); }, SystemMetric::cpu},
        {"garbled stat", [](FixtureRoot& r) { r.write("proc/stat", "cpu one two\n"); }, SystemMetric::cpu},
        {"missing meminfo", [](FixtureRoot& r) { r.remove("proc/meminfo"); }, SystemMetric::memory},
        {"meminfo without total", [](FixtureRoot& r) { r.write("proc/meminfo", "MemFree: 1 kB\n"); },
         SystemMetric::memory},
        {"missing net/dev", [](FixtureRoot& r) { r.remove("proc/net/dev"); }, SystemMetric::network},
        {"truncated net/dev line",
         [](FixtureRoot& r) { r.write("proc/net/dev", std::string(netDevText) + "  eth9: 1 2 3\n"); },
         SystemMetric::network},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case, so that one breakage does not carry over into the next.
        FixtureRoot root;
        c.breakIt(root);
        const auto reading = root.counters().read(allMetrics);
        // Compared in both directions: the named metric must be missing and the others must be
        // there.
        EXPECT_EQ(!reading.cpu, c.failed == SystemMetric::cpu) << c.what;
        EXPECT_EQ(!reading.memory, c.failed == SystemMetric::memory) << c.what;
        EXPECT_EQ(!reading.network, c.failed == SystemMetric::network) << c.what;
        EXPECT_TRUE(reading.disk) << c.what;
    }
}

TEST(LinuxSystemCountersTest, UnreadableInterfaceFactsLeaveTheInterfaceOut) {
    FixtureRoot root;
    root.remove("sys/class/net/wlan0");
    // Here eth0 loses just its flags, while wlan0 has lost its whole directory. Both are still
    // listed in net/dev, and they were the two that counted, so nothing remains.
    root.write("sys/class/net/eth0/flags", "garbage\n");
    const auto network = root.counters().readNetwork();
    ASSERT_TRUE(network);  // the list itself was read: present and empty
    EXPECT_TRUE(network->empty());
}

TEST(LinuxSystemCountersTest, ReadsTheRunningMachine) {
    const auto reading = LinuxSystemCounters().read(allMetrics);
    ASSERT_TRUE(reading.cpu);
    ASSERT_TRUE(reading.memory);
    // Actual figures vary from machine to machine, so the checks are limited to relations that
    // hold on any running system.
    EXPECT_GT(reading.memory->total, reading.memory->used);
    ASSERT_TRUE(reading.disk);
    EXPECT_GT(reading.disk->total, 0u);
    EXPECT_TRUE(reading.network);
    EXPECT_FALSE(reading.network->count("lo"));
    EXPECT_GT(reading.uptime, 0);
}

TEST(LinuxSystemStatsReaderTest, ReadsOnItsWorkerAndCompletesInOrder) {
    FixtureRoot root;
    LinuxSystemStatsReader reader(root.counters());
    std::mutex mutex;
    std::condition_variable done;
    std::vector<bool> hadCPU;
    std::thread::id readerThread;
    // The completions run on the reader's thread and write to locals of this test, so they take
    // the mutex first.
    reader.read({SystemMetric::cpu}, [&](SystemStatsReading reading) {
        std::lock_guard lock(mutex);
        readerThread = std::this_thread::get_id();
        hadCPU.push_back(reading.cpu.has_value());
        done.notify_all();
    });
    reader.read({SystemMetric::memory}, [&](SystemStatsReading reading) {
        std::lock_guard lock(mutex);
        hadCPU.push_back(reading.cpu.has_value());
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    // Waiting releases the mutex so that the completions can get in, and the condition also covers
    // those that finished before the wait began. The time limit turns a hang into a failure.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(5), [&] { return hadCPU.size() == 2; }));
    // The first request asked for the processor and the second did not, so true before false shows
    // that they were completed in order.
    EXPECT_EQ(hadCPU, (std::vector<bool>{true, false}));
    EXPECT_NE(readerThread, std::this_thread::get_id());
}

TEST(LinuxSystemCountersTest, FilesKeptOpenStillGiveFreshFigures) {
    FixtureRoot root;
    // One object serves all reads of this test, since files kept open between reads are what it is
    // about.
    auto counters = root.counters();
    EXPECT_EQ(counters.readCPU()->user, 10u);
    EXPECT_EQ(counters.readNetwork()->count("wlan0"), 1u);

    // Four figures are enough: the later columns may be missing without the line counting as
    // garbled.
    root.write("proc/stat", "cpu  99 2 30 400\n");
    // The flags and the device entry stay as they were, so the operating state alone is enough to
    // leave an interface out.
    root.write("sys/class/net/wlan0/operstate", "down\n");
    EXPECT_EQ(counters.readCPU()->user, 99u);
    EXPECT_EQ(counters.readNetwork()->count("wlan0"), 0u);

    // An interface that goes away and comes back is read from its new files.
    root.remove("sys/class/net/wlan0");
    EXPECT_EQ(counters.readNetwork()->count("wlan0"), 0u);
    // These are new files under the old names. A handle kept from before the removal would still
    // point at the deleted ones, so the counters have to open them again.
    root.interface("wlan0", "0x1003", "up", true);
    EXPECT_EQ(counters.readNetwork()->count("wlan0"), 1u);
}
