#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "systemstats/system_stats_records.h"

namespace perchlight {

// What people see of a snapshot: bar fills, tile values, the network line and
// the help sentences. Pure, so the card and the minimised corner agree.

// The filled part of a metric's bar, 0...1; none while there is no reading
// and always for the network (its tile has no bar).
std::optional<double> systemStatsFraction(SystemMetric metric, const SystemStatsSnapshot& snapshot);

// The short value of a metric's tile: a percentage, "—" without a reading,
// empty for the network once a rate exists (the rates have their own line).
std::string systemStatsValueText(SystemMetric metric, const SystemStatsSnapshot& snapshot);

// The network line of the card.
std::string systemStatsNetworkText(const std::optional<SystemNetworkRate>& rate, bool unavailable);

// The help and accessibility sentence of a metric.
std::string systemStatsDetailText(SystemMetric metric, const SystemStatsSnapshot& snapshot);

// Bytes per second with a decimal unit, "B/s" up to "TB/s".
std::string systemStatsRateText(double bytesPerSecond);

// A fraction as a whole percentage, halves rounded away from zero ("37%").
std::string systemStatsPercentText(double fraction);

// The card footer's refresh text ("2s refresh").
std::string systemStatsRefreshText(SystemStatsInterval interval);

// Byte counts the way people read them: memory in binary units (1 GB =
// 1024^3 bytes, as RAM is sold), files and disks in decimal units (1 GB =
// 10^9 bytes, as drives are sold). Whole bytes and kilobytes, one decimal for
// megabytes, two from gigabytes on, trailing zeros dropped.
enum class ByteCountStyle { memory, file };
std::string byteCountText(std::uint64_t bytes, ByteCountStyle style);

}  // namespace perchlight
