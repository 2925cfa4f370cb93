#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "systemstats/system_stats_records.h"

namespace perchlight {

// Pure parsers over the text of the kernel's counter files, so that every rule
// is tested on fixture text and the reader itself only opens files.

// The first line of /proc/stat ("cpu  user nice system idle iowait irq softirq
// steal guest guest_nice"). Busy kernel work (irq, softirq, steal) counts as
// system time and iowait as idle; guest time is already inside user and nice.
// Each counter is kept modulo 2^32 so that the accumulator's wrap-around
// arithmetic holds. None when the line is missing or malformed.
std::optional<SystemCPUTicks> parseProcStatCPU(std::string_view text);

// /proc/meminfo: total = MemTotal and used = MemTotal - MemAvailable (the
// kernel's own estimate). Kernels without MemAvailable get the classic
// estimate MemFree + Buffers + Cached + SReclaimable - Shmem. None when the
// total is missing or zero or a needed field is malformed.
std::optional<SystemCapacity> parseProcMeminfo(std::string_view text);

// One interface line of /proc/net/dev.
struct ProcNetDevEntry {
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    friend bool operator==(const ProcNetDevEntry&, const ProcNetDevEntry&) = default;
};

// All interface lines of /proc/net/dev after its two header lines. None when
// the header is missing or any interface line is malformed: a half-understood
// table is worse than none.
std::optional<std::vector<ProcNetDevEntry>> parseProcNetDev(std::string_view text);

// What /sys/class/net/<name> says about one interface.
struct NetworkInterfaceState {
    std::optional<unsigned> flags;  // "flags" (hex); none when unreadable
    std::string operState;  // "operstate", trimmed
    bool hasDevice = false;  // a "device" link: backed by hardware
};

// Interface flag bits as the kernel reports them.
inline constexpr unsigned interfaceFlagUp = 0x1;
inline constexpr unsigned interfaceFlagLoopback = 0x8;
inline constexpr unsigned interfaceFlagRunning = 0x40;

// "0x1003\n" -> 0x1003; none for anything that is not one hex number.
std::optional<unsigned> parseInterfaceFlags(std::string_view text);

// Counted interfaces are up, running (IFF_RUNNING is derived from the
// operational state, which sysfs "flags" leaves out, so "up" or "unknown"
// counts as running, as the kernel itself treats them), not loopback, and
// physical: bridges, veth pairs, tunnels and VPNs carry traffic that a physical
// interface already counted.
bool networkInterfaceCounts(const NetworkInterfaceState& state);

// Whether a name from /proc/net/dev is safe to use as one path component.
bool isPlainInterfaceName(std::string_view name);

// The counters of the interfaces that count, by name; a later line for the
// same name replaces the earlier one. Empty when none counts.
std::map<std::string, SystemNetworkCounters> selectNetworkInterfaces(
    const std::vector<ProcNetDevEntry>& entries,
    const std::function<NetworkInterfaceState(const std::string& name)>& stateOf);

// The disk use from statvfs figures: the total is the volume's size
// (blocks x fragment size) and used = total - min(available, total), where
// available is the space left to unprivileged users (f_bavail x fragment
// size); the blocks reserved for root thus count as used, as the space the
// user can no longer fill. None when the total is zero or overflows; an
// available figure that overflows counts as the whole volume.
std::optional<SystemCapacity> diskCapacityFromStatvfs(std::uint64_t blocks, std::uint64_t availableBlocks,
                                                      std::uint64_t fragmentSize);

}  // namespace perchlight
