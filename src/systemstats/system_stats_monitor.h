#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include <QObject>

#include "core/system_stats_settings.h"
#include "systemstats/sample_scheduler.h"
#include "systemstats/system_stats_accumulator.h"
#include "systemstats/system_stats_reading_source.h"

namespace perchlight {

// The feature's model on the main thread. It samples only while enabled (the
// card is among the corner's apps), awake (not suspended) and visible (the
// corner shows the card, expanded or minimised), publishing one snapshot per
// interval. A sample that needs two readings (processor share, network rates)
// is primed by an unpublished reading 0.2 seconds earlier, so the first
// snapshot after a restart already carries them.
class SystemStatsMonitor final : public QObject {
    Q_OBJECT

public:
    // A preview snapshot makes a monitor that never samples and always shows it.
    // The reader is owned; destroying it must wait for a reading in progress.
    SystemStatsMonitor(SystemStatsSettings settings, std::unique_ptr<SystemStatsReadingSource> reader,
                       std::optional<SystemStatsSnapshot> preview = std::nullopt,
                       std::unique_ptr<SampleScheduler> scheduler = std::make_unique<QtSampleScheduler>(),
                       QObject* parent = nullptr);
    ~SystemStatsMonitor() override;

    const SystemStatsSnapshot& snapshot() const { return snapshot_; }
    const SystemStatsSettings& settings() const { return settings_; }
    bool isEnabled() const { return enabled_; }
    bool isSuspended() const { return suspended_; }
    bool isVisible() const { return visible_; }
    bool isPreview() const { return preview_; }
    // A sampling run is active.
    bool isSampling() const { return run_.has_value(); }

    // Each setter does nothing when the value is unchanged. Enabling,
    // suspending, waking and new settings empty the snapshot; hiding and
    // showing keep it on screen until the next publication.
    void setEnabled(bool enabled);
    void setSuspended(bool suspended);
    void setVisible(bool visible);
    void configure(const SystemStatsSettings& settings);

    static constexpr double baselineDelay = 0.2;

signals:
    void snapshotChanged();

private:
    struct Run {
        std::uint64_t generation = 0;
        std::set<SystemMetric> metrics;
        double interval = 2;
        SystemStatsAccumulator accumulator;
        bool needsBaseline = false;
    };

    void restartSampling(bool clearingSnapshot);
    void readNext(std::uint64_t generation);
    void receive(std::uint64_t generation, SystemStatsReading reading);
    bool isCurrent(std::uint64_t generation) const { return run_ && run_->generation == generation; }
    void setSnapshot(SystemStatsSnapshot snapshot);

    SystemStatsSnapshot snapshot_;
    SystemStatsSettings settings_;
    bool enabled_ = false;
    bool suspended_ = false;
    bool visible_ = true;
    bool preview_ = false;
    // Supersession: a restart renews the generation, so a reading that was in
    // flight is dropped when it arrives.
    std::uint64_t generation_ = 0;
    std::optional<Run> run_;
    std::unique_ptr<SampleScheduler> scheduler_;
    // Declared last so that it is destroyed first, while the monitor is
    // still whole for any completion it delivers on the way out.
    std::unique_ptr<SystemStatsReadingSource> reader_;
};

}  // namespace perchlight
