/*
 * Turns the text of kernel counter files and the figures of statvfs into records, and decides
 * which network interfaces count. The text parsers work on views without copying: a line is split
 * off the front of the text, then fields off the front of the line, each helper shortening the
 * view it was given. A required value that is absent or malformed gives an empty result instead of
 * a guess. Nothing is kept between calls, and the state of an interface comes in through a
 * function, so no file is touched here.
 */
#include "systemstats/proc_counters.h"

#include <algorithm>
#include <charconv>

namespace perchlight {

namespace {

// Covers just the blanks between fields; a carriage return right after a digit therefore makes
// nextNumber fail.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isSpace(text.front()) || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Splits off the first line (without its newline) and advances `text`.
std::string_view nextLine(std::string_view& text) {
    // A last line without a newline is returned whole, and the text then becomes empty, which ends
    // the callers' loops.
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// Reads one unsigned decimal field after optional blanks; false at the end of
// the line, on anything but digits or on overflow.
bool nextNumber(std::string_view& line, std::uint64_t& value) {
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    if (line.empty()) return false;
    const char* begin = line.data();
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The number has to end at a blank or at the end of the line: "12 34" gives 12 and leaves "
    // 34", while "12x" fails. A refused field stays in the line, which lets callers tell a bad
    // field from a line that simply ended.
    if (error != std::errc() || (stop != end && !isSpace(*stop))) return false;
    line.remove_prefix(static_cast<std::size_t>(stop - begin));
    return true;
}

bool onlyBlanksLeft(std::string_view line) { return trimmed(line).empty(); }

}  // namespace

std::optional<SystemCPUTicks> parseProcStatCPU(std::string_view text) {
    std::string_view line = nextLine(text);
    // The blank belongs to the prefix so that a line for a single core, such as "cpu0 ...", does
    // not match.
    constexpr std::string_view prefix = "cpu ";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    line.remove_prefix(prefix.size());

    // user nice system idle are always there; iowait, irq, softirq and steal
    // arrived with later kernels and count as zero when absent.
    std::uint64_t fields[8] = {};
    // Fields are filled in order, so "cpu 10 2 5 83" gives a count of 4 and leaves iowait to steal
    // at zero.
    int count = 0;
    while (count < 8 && nextNumber(line, fields[count])) ++count;
    if (count < 4) return std::nullopt;
    // A short line is accepted only if it really ended there; leftover text means that a field was
    // not a number.
    if (count < 8 && !onlyBlanksLeft(line)) return std::nullopt;
    if (count == 8) {
        // guest and guest_nice may follow; anything else is malformed.
        std::uint64_t ignored = 0;
        while (nextNumber(line, ignored)) {}
        if (!onlyBlanksLeft(line)) return std::nullopt;
    }
    // For example, 10 2 5 83 4 1 1 0 gives user 10, nice 2, system 5 + 1 + 1 + 0 = 7 and idle 83 +
    // 4 = 87.
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = fields;
    // Truncation keeps each counter modulo 2^32; sums wrap the same way.
    return SystemCPUTicks{
        .user = static_cast<std::uint32_t>(user),
        .system = static_cast<std::uint32_t>(system + irq + softirq + steal),
        .idle = static_cast<std::uint32_t>(idle + iowait),
        .nice = static_cast<std::uint32_t>(nice),
    };
}

std::optional<SystemCapacity> parseProcMeminfo(std::string_view text) {
    // The enumerators index both names and values, so a new field needs its name at the same
    // position in the list below.
    enum Field { total, available, free, buffers, cached, reclaimable, shmem, fieldCount };
    constexpr std::string_view names[fieldCount] = {"MemTotal", "MemAvailable", "MemFree", "Buffers",
                                                    "Cached",   "SReclaimable", "Shmem"};
    // An empty entry means that the line never came, which is different from a value of zero and
    // decides whether the estimate is needed.
    std::optional<std::uint64_t> values[fieldCount];

    while (!text.empty()) {
        std::string_view line = nextLine(text);
        const auto colon = line.find(':');
        // Lines without a colon or with an unknown name are passed over, but a bad value behind a
        // known name rejects the whole text.
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        // Compares the whole key, so "SwapCached" is not taken for "Cached".
        int field = 0;
        while (field < fieldCount && names[field] != key) ++field;
        if (field == fieldCount) continue;
        std::string_view rest = line.substr(colon + 1);
        std::uint64_t kilobytes = 0;
        if (!nextNumber(rest, kilobytes)) return std::nullopt;
        rest = trimmed(rest);
        // The unit may be absent, and the number counts as kilobytes either way: 16 becomes 16384
        // bytes.
        if (!rest.empty() && rest != "kB") return std::nullopt;
        std::uint64_t bytes = 0;
        if (__builtin_mul_overflow(kilobytes, std::uint64_t{1024}, &bytes)) return std::nullopt;
        values[field] = bytes;
    }

    if (!values[total] || *values[total] == 0) return std::nullopt;
    std::uint64_t availableBytes = 0;
    if (values[available]) {
        availableBytes = *values[available];
    } else {
        // SReclaimable and Shmem may be absent and then count as zero, but the estimate needs the
        // other three.
        if (!values[free] || !values[buffers] || !values[cached]) return std::nullopt;
        const std::uint64_t reclaimable =
            *values[free] + *values[buffers] + *values[cached] + values[Field::reclaimable].value_or(0);
        const std::uint64_t shared = values[shmem].value_or(0);
        // Shmem is contained in Cached but cannot simply be dropped, so it is taken off again: 100
        // + 50 + 300 + 50 with 80 shared leaves 420. The comparison keeps the unsigned subtraction
        // from wrapping below zero.
        availableBytes = reclaimable > shared ? reclaimable - shared : 0;
    }
    const std::uint64_t totalBytes = *values[total];
    // An available figure at or above the total gives zero used instead of a huge wrapped number.
    const std::uint64_t usedBytes = availableBytes < totalBytes ? totalBytes - availableBytes : 0;
    return SystemCapacity(usedBytes, totalBytes);
}

std::optional<std::vector<ProcNetDevEntry>> parseProcNetDev(std::string_view text) {
    // Two header lines name the columns ("Inter-|   Receive ...", " face |bytes ...").
    for (int header = 0; header < 2; ++header) {
        if (text.empty()) return std::nullopt;
        // Just the column bar is checked, not the names. Text with both headers and no interface
        // is valid and gives an empty list.
        if (nextLine(text).find('|') == std::string_view::npos) return std::nullopt;
    }
    std::vector<ProcNetDevEntry> entries;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        if (onlyBlanksLeft(line)) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view name = trimmed(line.substr(0, colon));
        if (name.empty()) return std::nullopt;
        // Blanks after the colon are optional, so "eth0:123 4" is split like "eth0: 123 4".
        std::string_view rest = line.substr(colon + 1);
        // Receive: bytes packets errs drop fifo frame compressed multicast;
        // Transmit: bytes packets errs drop fifo colls carrier compressed.
        std::uint64_t fields[16] = {};
        for (auto& field : fields)
            if (!nextNumber(rest, field)) return std::nullopt;
        if (!onlyBlanksLeft(rest)) return std::nullopt;
        // Positions 0 and 8 are the byte counts that open the receive and transmit halves.
        entries.push_back({std::string(name), fields[0], fields[8]});
    }
    return entries;
}

std::optional<unsigned> parseInterfaceFlags(std::string_view text) {
    text = trimmed(text);
    // from_chars does not accept the "0x" prefix, so it is cut off first. A bare "0x" keeps it and
    // is refused below, because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    unsigned flags = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), flags, 16);
    if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return flags;
}

bool networkInterfaceCounts(const NetworkInterfaceState& state) {
    if (!state.flags || !state.hasDevice) return false;
    const unsigned flags = *state.flags;
    if ((flags & interfaceFlagUp) == 0 || (flags & interfaceFlagLoopback) != 0) return false;
    // Flags of 0x1003 have the running bit clear, so such an interface counts only if operState is
    // "up" or "unknown"; an empty one does not help it.
    const bool running = (flags & interfaceFlagRunning) != 0 || state.operState == "up" || state.operState == "unknown";
    return running;
}

bool isPlainInterfaceName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\0') return false;
    return true;
}

std::map<std::string, SystemNetworkCounters> selectNetworkInterfaces(
    const std::vector<ProcNetDevEntry>& entries,
    const std::function<NetworkInterfaceState(const std::string& name)>& stateOf) {
    std::map<std::string, SystemNetworkCounters> selected;
    for (const auto& entry : entries) {
        // Has to come before stateOf, which may build a path from the name: a slash or ".." would
        // lead to another folder.
        if (!isPlainInterfaceName(entry.name)) continue;
        if (!networkInterfaceCounts(stateOf(entry.name))) continue;
        selected[entry.name] = SystemNetworkCounters{entry.received, entry.sent};
    }
    return selected;
}

std::optional<SystemCapacity> diskCapacityFromStatvfs(std::uint64_t blocks, std::uint64_t availableBlocks,
                                                      std::uint64_t fragmentSize) {
    // With 1000 blocks, 300 of them available, and fragments of 4096 bytes, the used space is 700
    // x 4096 = 2867200 bytes.
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(blocks, fragmentSize, &total) || total == 0) return std::nullopt;
    std::uint64_t available = 0;
    if (__builtin_mul_overflow(availableBlocks, fragmentSize, &available)) available = total;
    // Odd file systems report more available blocks than they have.
    return SystemCapacity(total - std::min(available, total), total);
}

}  // namespace perchlight
