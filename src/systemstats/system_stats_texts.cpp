/*
 * Turns the numbers of a snapshot into bar fractions and display strings, keeping no state between
 * calls. A missing reading becomes a dash, a waiting sentence or an empty fraction, so it stays
 * distinct from a reading of zero. Readings that do exist end in the percent, rate or byte count
 * formatter, each of which first replaces or caps values it could not show.
 */
#include "systemstats/system_stats_texts.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace perchlight {

namespace {

constexpr const char* noValue = "—";

// `format` must take exactly one double. Output longer than 63 characters is cut rather than
// written past the buffer.
std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Every metric other than memory gets the disk reading, so callers pick out memory and disk first.
// The result refers into `snapshot` and is valid only as long as that lives.
const std::optional<SystemCapacity>& capacity(SystemMetric metric, const SystemStatsSnapshot& snapshot) {
    return metric == SystemMetric::memory ? snapshot.memory : snapshot.disk;
}

// A zero total shows as an empty bar rather than no bar.
double capacityFraction(const SystemCapacity& capacity) { return capacity.fraction().value_or(0); }

std::string titleOf(SystemMetric metric) { return std::string(systemMetricTitle(metric)); }

}  // namespace

std::string systemStatsPercentText(double fraction) {
    // NaN and infinity become 0 because converting them to an integer is undefined. There is no
    // clamping: 0.375 gives 37.5 and reads "38%", while 1.2 reads "120%".
    const double percent = std::isfinite(fraction) ? std::round(fraction * 100) : 0;
    return std::to_string(static_cast<long long>(percent)) + "%";
}

std::optional<double> systemStatsFraction(SystemMetric metric, const SystemStatsSnapshot& snapshot) {
    switch (metric) {
    case SystemMetric::cpu: return snapshot.cpu;
    case SystemMetric::memory:
    case SystemMetric::disk:
        if (const auto& value = capacity(metric, snapshot)) return capacityFraction(*value);
        return std::nullopt;
    case SystemMetric::network: return std::nullopt;
    }
    return std::nullopt;
}

std::string systemStatsValueText(SystemMetric metric, const SystemStatsSnapshot& snapshot) {
    switch (metric) {
    case SystemMetric::cpu: return snapshot.cpu ? systemStatsPercentText(*snapshot.cpu) : noValue;
    case SystemMetric::memory:
    case SystemMetric::disk:
        if (const auto& value = capacity(metric, snapshot)) return systemStatsPercentText(capacityFraction(*value));
        return noValue;
    case SystemMetric::network: return snapshot.network ? "" : noValue;
    }
    return noValue;
}

std::string systemStatsNetworkText(const std::optional<SystemNetworkRate>& rate, bool unavailable) {
    // Checked first, so a failed reading is reported even if an earlier rate is still passed in.
    if (unavailable) return "Reading unavailable";
    if (!rate) return "Waiting for sample";
    if (!rate->hasActiveInterface) return "No active connection";
    return "↓ " + systemStatsRateText(rate->download) + "   ↑ " + systemStatsRateText(rate->upload);
}

std::string systemStatsDetailText(SystemMetric metric, const SystemStatsSnapshot& snapshot) {
    // Being listed as unavailable outranks any value the snapshot still holds for the metric, and
    // it also keeps a failed reading from being described as waiting.
    if (snapshot.unavailable.count(metric)) return titleOf(metric) + " reading unavailable";
    switch (metric) {
    case SystemMetric::cpu:
        if (!snapshot.cpu) return "Waiting for CPU sample";
        return systemStatsPercentText(*snapshot.cpu) + " CPU usage across all cores";
    case SystemMetric::memory:
    case SystemMetric::disk: {
        const auto& value = capacity(metric, snapshot);
        if (!value) return "Waiting for " + titleOf(metric) + " sample";
        const ByteCountStyle style = metric == SystemMetric::memory ? ByteCountStyle::memory : ByteCountStyle::file;
        return byteCountText(value->used, style) + " of " + byteCountText(value->total, style) + " used";
    }
    case SystemMetric::network:
        if (!snapshot.network) return "Waiting for network sample";
        if (!snapshot.network->hasActiveInterface) return "No active Wi-Fi or Ethernet connection";
        return "Download " + systemStatsRateText(snapshot.network->download) + ", upload " +
               systemStatsRateText(snapshot.network->upload);
    }
    return {};
}

std::string systemStatsRateText(double bytesPerSecond) {
    static constexpr const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    // NaN, infinite and negative rates are shown as 0 B/s.
    double value = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond : 0;
    int unit = 0;
    // Stops at the last unit, so larger rates just grow in digits. 1,536,000 is divided twice to
    // 1.536 and reads "1.5 MB/s"; 45,000 becomes 45 and, being 10 or more, reads "45 KB/s" without
    // a decimal.
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    const char* format = unit > 0 && value < 10 ? "%.1f" : "%.0f";
    return formatted(format, value) + " " + units[unit];
}

std::string systemStatsRefreshText(SystemStatsInterval interval) {
    return std::to_string(seconds(interval)) + "s refresh";
}

std::string byteCountText(std::uint64_t bytes, ByteCountStyle style) {
    // Byte counts above the largest signed 64-bit value are shown as that value.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (bytes > largest) bytes = largest;
    if (bytes == 1) return "1 byte";
    const double base = style == ByteCountStyle::memory ? 1024.0 : 1000.0;
    static constexpr const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Indexed by the same `unit` as the names above. The limit of 6 in the loop and in the step up
    // is the last index of both arrays, so they must keep the same length.
    static constexpr int decimals[] = {0, 0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= base && unit < 6) {
        value /= base;
        ++unit;
    }
    // Rounding may reach the next unit (1023.99 KB): step up instead of "1024 KB".
    const double scale = std::pow(10.0, decimals[unit]);
    // Compares the value as it will be printed. In memory style 1,048,570 bytes is 1023.99 KB,
    // which rounds to 1024 with no decimals, so it is divided once more and ends as "1 MB". At the
    // last unit there is nothing to step up to.
    if (unit < 6 && std::round(value * scale) / scale >= base) {
        value /= base;
        ++unit;
    }
    std::string text = formatted(decimals[unit] == 0 ? "%.0f" : (decimals[unit] == 1 ? "%.1f" : "%.2f"), value);
    // Only text with a decimal point is trimmed, otherwise "500" would shrink to "5". "1.50"
    // becomes "1.5", and "2.00" loses its zeros and then the point left at the end.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + units[unit];
}

}  // namespace perchlight
