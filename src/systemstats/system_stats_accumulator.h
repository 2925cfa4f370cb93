#pragma once

#include <optional>

#include "systemstats/system_stats_records.h"

namespace perchlight {

// Turns the readings of one sampling run into snapshots. Processor share and
// network rates are differences between two readings, so the previous
// reading is kept; capacities are copied through. A new run starts with a new
// accumulator, so its first snapshot waits for those two figures.
class SystemStatsAccumulator {
public:
    // Every reading becomes `previous`, whatever it holds: after a failed
    // processor or network read the next share or rate waits once more.
    SystemStatsSnapshot consume(const SystemStatsReading& reading);

    const std::optional<SystemStatsReading>& previous() const { return previous_; }

private:
    std::optional<SystemStatsReading> previous_;
};

}  // namespace perchlight
