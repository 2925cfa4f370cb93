/*
 * Feeds literal text in the formats of /proc/stat, /proc/meminfo and /proc/net/dev, plus interface
 * flags and statvfs figures, to the parsing and arithmetic functions and compares the results with
 * numbers worked out by hand. The functions take their input as arguments, so no case depends on
 * the machine it runs on. Malformed text must give an empty optional rather than zeros, and the
 * tests assert that a value is there before they dereference it. Network data goes through two
 * steps: the table becomes entries, then entries and per-interface state become counters kept by
 * name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "systemstats/proc_counters.h"
#include "systemstats/system_stats_texts.h"

using namespace perchlight;

TEST(ProcStatTest, FoldsKernelColumnsIntoFourCounters) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    const auto ticks = parseProcStatCPU(
        "cpu  100 20 300 4000 50 6 7 8 90 10\n"
        "cpu0 50 10 150 2000 25 3 3 4 45 5\n"
        "intr 12345 0 0\n");
    ASSERT_TRUE(ticks);
    // Interrupt, softirq and steal time count as system (321 in all) and iowait counts as idle
    // (4000 + 50). The guest columns, 90 and 10, must not be added, because Linux already includes
    // them in user and nice. The cpu0 line must not add to the summary either.
    EXPECT_EQ(*ticks, (SystemCPUTicks{.user = 100, .system = 300 + 6 + 7 + 8, .idle = 4050, .nice = 20}));
}

TEST(ProcStatTest, AcceptsOldKernelsWithFewerColumns) {
    // Columns that an old kernel does not print count as zero, so four numbers are enough.
    EXPECT_EQ(parseProcStatCPU("cpu 1 2 3 4\n"), (SystemCPUTicks{.user = 1, .system = 3, .idle = 4, .nice = 2}));
    EXPECT_EQ(parseProcStatCPU("cpu 1 2 3 4 5 6 7\n"),
              (SystemCPUTicks{.user = 1, .system = 3 + 6 + 7, .idle = 4 + 5, .nice = 2}));
}

TEST(ProcStatTest, KeepsCountersModulo32Bits) {
    // Counters past 2^32 keep their low bits, so differences stay true across the wrap.
    const auto ticks = parseProcStatCPU("cpu 4294967306 0 4294967295 1 1 0 0 0\n");
    ASSERT_TRUE(ticks);
    // 4294967306 is 2^32 + 10, so 10 is left. The system value is the largest that fits in 32 bits
    // and must come through unchanged.
    EXPECT_EQ(ticks->user, 10u);
    EXPECT_EQ(ticks->system, 4294967295u);
    EXPECT_EQ(ticks->idle, 2u);
}

TEST(ProcStatTest, RejectsMalformedText) {
    const char* cases[] = {
        "",
        "\n",
        "cpu0 1 2 3 4\ncpu 1 2 3 4\n",  // the summary line must come first
        "cpu 1 2 3\n",  // too few columns
        "cpu 1 2 x 4\n",
        "cpu 1 2 3 4 5 6 7 8 9 10 oops\n",
        "cpu -1 2 3 4\n",
        "cpu 1 2 3 99999999999999999999999\n",  // beyond 64 bits
        "intr 1 2 3 4\n",
    };
    // The text is printed on failure because the rows have no names of their own.
    for (const char* text : cases) EXPECT_FALSE(parseProcStatCPU(text)) << text;
}

TEST(ProcMeminfoTest, UsedIsTotalMinusAvailable) {
    const auto memory = parseProcMeminfo(
        "MemTotal:       16000000 kB\n"
        "MemFree:         1000000 kB\n"
        "MemAvailable:    6000000 kB\n"
        "Buffers:          500000 kB\n"
        "Cached:          4000000 kB\n"
        "HugePages_Total:       0\n");
    ASSERT_TRUE(memory);
    // The kB of /proc/meminfo are 1024 bytes each, and the results are in bytes.
    EXPECT_EQ(memory->total, 16000000ull * 1024);
    // MemAvailable takes precedence over the estimate: free, buffers and cached add up to 5500000
    // kB here, which would give 10500000 kB used instead of 10000000.
    EXPECT_EQ(memory->used, 10000000ull * 1024);
}

TEST(ProcMeminfoTest, EstimatesAvailableOnKernelsWithoutIt) {
    // free + buffers + cached + reclaimable - shared = 1000 + 200 + 3000 + 300 - 500
    const auto memory = parseProcMeminfo(
        "MemTotal: 10000 kB\nMemFree: 1000 kB\nBuffers: 200 kB\nCached: 3000 kB\n"
        "SReclaimable: 300 kB\nShmem: 500 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->used, (10000ull - 4000) * 1024);
}

TEST(ProcMeminfoTest, NeverReportsMoreThanTotalOrLessThanZero) {
    auto memory = parseProcMeminfo("MemTotal: 1000 kB\nMemAvailable: 5000 kB\n");
    ASSERT_TRUE(memory);
    // 1000 - 5000 would wrap to a huge number in unsigned arithmetic, so used has to stop at 0.
    EXPECT_EQ(memory->used, 0u);
    memory = parseProcMeminfo("MemTotal: 1000 kB\nMemFree: 1 kB\nBuffers: 0 kB\nCached: 0 kB\nShmem: 900 kB\n");
    ASSERT_TRUE(memory);
    // The estimate is 1 + 0 + 0 - 900 = -899 kB, which counts as nothing available, so all 1000 kB
    // are used. SReclaimable is absent here and the text is still accepted, unlike a text without
    // Buffers.
    EXPECT_EQ(memory->used, 1000u * 1024);
}

TEST(ProcMeminfoTest, MissingOrMalformedFieldsMakeMemoryUnavailable) {
    const char* cases[] = {
        "",
        "MemAvailable: 100 kB\n",  // no total
        "MemTotal: 0 kB\nMemAvailable: 0 kB\n",  // zero total
        "MemTotal: 1000 kB\n",  // nothing to estimate from
        "MemTotal: 1000 kB\nMemFree: 10 kB\nCached: 10 kB\n",  // buffers missing
        "MemTotal: lots kB\nMemAvailable: 100 kB\n",
        "MemTotal: 1000 MB\nMemAvailable: 100 kB\n",  // unknown unit
        "MemTotal: 18446744073709551615 kB\nMemAvailable: 1 kB\n",  // bytes overflow
    };
    for (const char* text : cases) EXPECT_FALSE(parseProcMeminfo(text)) << text;
}

namespace {
// The two title lines that the kernel prints above the interfaces. The parser needs them: the same
// data without them is rejected below.
constexpr const char* netDevHeader =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier "
    "compressed\n";
}

TEST(ProcNetDevTest, ReadsReceivedAndSentBytesPerInterface) {
    // The rows differ in layout on purpose: leading spaces, and a first number that directly
    // follows the colon in wlan0. Splitting at white space alone would not separate that name from
    // its count. Received bytes are the first number after the colon and sent bytes the ninth.
    const std::string text = std::string(netDevHeader) +
                             "    lo: 5000 50 0 0 0 0 0 0 5000 50 0 0 0 0 0 0\n"
                             "enp3s0: 18446744073709551615 9 0 0 0 0 0 0 777 5 0 0 0 0 0 0\n"
                             "wlan0:123 1 0 0 0 0 0 0 456 2 0 0 0 0 0 0\n";
    const auto entries = parseProcNetDev(text);
    ASSERT_TRUE(entries);
    const std::vector<ProcNetDevEntry> expected = {
        {"lo", 5000, 5000}, {"enp3s0", 18446744073709551615ull, 777}, {"wlan0", 123, 456}};
    // Unlike the processor ticks, byte counters keep all 64 bits, so the largest value must come
    // back whole. The entries stay in table order.
    EXPECT_EQ(*entries, expected);
}

TEST(ProcNetDevTest, HeaderOnlyGivesNoInterfaces) {
    const auto entries = parseProcNetDev(netDevHeader);
    // An empty list means a readable table with no interfaces, which callers can tell apart from a
    // table that could not be read.
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
}

TEST(ProcNetDevTest, RejectsTheWholeTableWhenALineIsMalformed) {
    // A valid row placed before a bad one shows that entries already read are dropped too, instead
    // of being returned as a partial table.
    const std::string good = "eth0: 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0\n";
    const std::string cases[] = {
        "",
        "eth0: 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0\n",  // no header
        std::string(netDevHeader) + good + "eth1 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0\n",  // no colon
        std::string(netDevHeader) + good + "eth1: 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0\n",  // 15 columns
        std::string(netDevHeader) + good + "eth1: 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0 9\n",  // 17 columns
        std::string(netDevHeader) + ": 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0\n",  // no name
        std::string(netDevHeader) + "eth1: 1 1 0 0 0 0 0 0 2 -2 0 0 0 0 0 0\n",
    };
    for (const auto& text : cases) EXPECT_FALSE(parseProcNetDev(text)) << text;
}

TEST(NetworkInterfaceTest, CountsOnlyUpRunningPhysicalNonLoopbackInterfaces) {
    struct Case {
        const char* what;
        NetworkInterfaceState state;
        bool counts;
    };
    // The flags differ by single bits: 0x1002 lacks the up bit 0x1, 0x9 has the loopback bit 0x8,
    // and 0x1043 is 0x1003 plus the running bit 0x40. With that last bit an empty operational
    // state is enough. Without it the state must be "up" or "unknown", so "down" and "dormant" do
    // not count.
    const Case cases[] = {
        {"ethernet with carrier", {0x1003, "up", true}, true},
        {"driver without operational state", {0x1003, "unknown", true}, true},
        {"running flag itself", {0x1043, "", true}, true},
        {"administratively down", {0x1002, "down", true}, false},
        {"up without carrier", {0x1003, "down", true}, false},
        {"dormant wifi", {0x1003, "dormant", true}, false},
        {"loopback", {0x9, "unknown", true}, false},
        {"bridge or veth or tunnel (no device)", {0x1003, "up", false}, false},
        {"unreadable flags", {std::nullopt, "up", true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(networkInterfaceCounts(c.state), c.counts) << c.what;
}

TEST(NetworkInterfaceTest, SelectsCountersOfCountingInterfacesOnly) {
    const std::vector<ProcNetDevEntry> entries = {
        {"lo", 10, 10}, {"eth0", 100, 200}, {"br0", 100, 200}, {"../etc", 1, 1}, {"wlp2s0", 0, 0}, {"eth0", 150, 250},
    };
    std::vector<std::string> asked;
    // The callback stands in for the system lookup. It records each name it is asked about and
    // describes a normal connected interface, except that lo gets loopback flags and br0 has no
    // device.
    const auto selected = selectNetworkInterfaces(entries, [&](const std::string& name) {
        asked.push_back(name);
        NetworkInterfaceState state{0x1003, "up", true};
        if (name == "lo") state.flags = 0x9;
        if (name == "br0") state.hasDevice = false;
        return state;
    });
    // eth0 is listed twice and the later counters win, 150 and 250 over 100 and 200. An interface
    // that has carried no traffic still counts, so wlp2s0 stays with zeros.
    const std::map<std::string, SystemNetworkCounters> expected = {{"eth0", {150, 250}}, {"wlp2s0", {0, 0}}};
    EXPECT_EQ(selected, expected);
    // A name that could leave /sys/class/net is never looked up.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "../etc"), 0);
}

TEST(InterfaceFlagsTest, ParsesHexText) {
    // The line break at the end is accepted, but a prefix without digits or any other trailing
    // text is not, so a partly read number is never taken for flags.
    EXPECT_EQ(parseInterfaceFlags("0x1003\n"), 0x1003u);
    EXPECT_EQ(parseInterfaceFlags("0x9"), 0x9u);
    EXPECT_FALSE(parseInterfaceFlags(""));
    EXPECT_FALSE(parseInterfaceFlags("0x"));
    EXPECT_FALSE(parseInterfaceFlags("0x10zz"));
}

// From statvfs figures to the tile's percentage: the volume's size is the
// total, and what the user can no longer fill (root's reserve included) is used.
TEST(DiskCapacityTest, TotalIsTheVolumesSizeAndUsedIsWhatIsNotAvailable) {
    const std::uint64_t gigabyte = 1'000'000'000;
    struct Case {
        const char* name;
        std::uint64_t blocks, available, fragment;
        std::uint64_t used, total;
        const char* percent;
    };
    // Percentages are used / total: 5 of 1000 blocks is 0.5 %, shown as 1%, while 49 of 10000 is
    // 0.49 %, shown as 0%. In the last row 2^62 * 2^4 does not fit in 64 bits. It must count as
    // more than the 160 bytes of the volume and leave nothing used, not wrap to a small available
    // size.
    const Case cases[] = {
        // 100 GB, 5 % reserved, 23 GB written: 72 GB left to the user.
        {"a root volume with a reserve", 100 * gigabyte / 4096, 72 * gigabyte / 4096, 4096,
         100 * gigabyte / 4096 * 4096 - 72 * gigabyte / 4096 * 4096, 100 * gigabyte / 4096 * 4096, "28%"},
        {"no reserve", 1000, 250, 4096, 750u * 4096, 1000u * 4096, "75%"},
        {"a half rounds away from zero", 1000, 995, 512, 5u * 512, 1000u * 512, "1%"},
        {"just under a half rounds down", 10000, 9951, 512, 49u * 512, 10000u * 512, "0%"},
        {"more available than there are blocks", 10, 20, 512, 0, 10u * 512, "0%"},
        {"nothing available", 10, 0, 512, 10u * 512, 10u * 512, "100%"},
        {"an available product that overflows", 10, 1ull << 62, 1ull << 4, 0, 160, "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disk = diskCapacityFromStatvfs(c.blocks, c.available, c.fragment);
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->used, c.used);
        EXPECT_EQ(disk->total, c.total);
        SystemStatsSnapshot snapshot;
        snapshot.disk = disk;
        // Passing the result on to the tile's text checks the rounding together with the capacity.
        EXPECT_EQ(systemStatsValueText(SystemMetric::disk, snapshot), c.percent);
    }
    EXPECT_FALSE(diskCapacityFromStatvfs(0, 0, 4096)) << "a volume of no size";
    EXPECT_FALSE(diskCapacityFromStatvfs(1000, 10, 0));
    // The size itself would be 2^72 bytes. An available figure can be capped at the total, but an
    // overflowing total leaves nothing to cap to, so there is no result.
    EXPECT_FALSE(diskCapacityFromStatvfs(1ull << 62, 0, 1ull << 10)) << "a size beyond 64 bits";
}
