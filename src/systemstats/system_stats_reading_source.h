#pragma once

#include <functional>
#include <set>

#include "systemstats/system_stats_records.h"

namespace perchlight {

// Where the stats monitor gets its raw readings. A reading never fails as a
// whole: a metric that cannot be read comes back as a missing field.
class SystemStatsReadingSource {
public:
    using Completion = std::function<void(SystemStatsReading)>;
    virtual ~SystemStatsReadingSource() = default;

    // Reads the given metrics away from the caller and hands the reading to
    // `completion`, possibly on another thread. Calls complete in order.
    virtual void read(std::set<SystemMetric> metrics, Completion completion) = 0;
};

}  // namespace perchlight
