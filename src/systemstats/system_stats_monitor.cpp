/*
 * Runs a repeating cycle on the main thread: ask the reader for a reading, feed it to the run's
 * accumulator, publish the snapshot, then schedule the next read. Every effective setter ends the
 * current run and may start a new one under a fresh generation number. Readings and timers carry
 * the number they were started with, and those of an older run are ignored.
 */
#include "systemstats/system_stats_monitor.h"

#include "platform/main_thread.h"

namespace perchlight {

SystemStatsMonitor::SystemStatsMonitor(SystemStatsSettings settings, std::unique_ptr<SystemStatsReadingSource> reader,
                                       std::optional<SystemStatsSnapshot> preview,
                                       std::unique_ptr<SampleScheduler> scheduler, QObject* parent)
    : QObject(parent),
      snapshot_(preview.value_or(SystemStatsSnapshot::empty())),
      settings_(std::move(settings)),
      preview_(preview.has_value()),
      scheduler_(std::move(scheduler)),
      reader_(std::move(reader)) {}

// The run ends first, so a completion delivered while the reader is being destroyed finds no
// current run and does nothing.
SystemStatsMonitor::~SystemStatsMonitor() {
    run_.reset();
    if (scheduler_) scheduler_->cancel();
    reader_.reset();
}

void SystemStatsMonitor::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restartSampling(true);
}

void SystemStatsMonitor::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    restartSampling(true);
}

void SystemStatsMonitor::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    // The snapshot stays, but the new run still starts with an empty accumulator and primes itself
    // again.
    restartSampling(false);
}

void SystemStatsMonitor::configure(const SystemStatsSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    restartSampling(true);
}

void SystemStatsMonitor::restartSampling(bool clearingSnapshot) {
    run_.reset();
    scheduler_->cancel();
    ++generation_;
    // Returning before the clearing below is what preserves a preview's snapshot.
    if (preview_) return;
    if (clearingSnapshot) setSnapshot(SystemStatsSnapshot::empty());
    if (!enabled_ || suspended_ || !visible_) return;

    Run run;
    run.generation = generation_;
    run.metrics = settings_.metrics();
    run.interval = seconds(settings_.interval());
    run.needsBaseline = run.metrics.count(SystemMetric::cpu) || run.metrics.count(SystemMetric::network);
    run_ = std::move(run);
    // A reading of the previous run may still be in progress; the reader
    // completes calls in order, so two runs never read at once.
    readNext(generation_);
}

void SystemStatsMonitor::readNext(std::uint64_t generation) {
    if (!isCurrent(generation)) return;
    reader_->read(run_->metrics, [this, generation](SystemStatsReading reading) {
        // The completion may run on another thread, so it touches no run state and leaves the
        // generation check to the main thread.
        postToMain(this, [this, generation, reading = std::move(reading)]() mutable {
            receive(generation, std::move(reading));
        });
    });
}

void SystemStatsMonitor::receive(std::uint64_t generation, SystemStatsReading reading) {
    // This also guarantees that run_ holds a value for the dereferences below.
    if (!isCurrent(generation)) return;
    SystemStatsSnapshot next = run_->accumulator.consume(reading);
    if (run_->needsBaseline) {
        run_->needsBaseline = false;
        scheduler_->schedule(baselineDelay, [this, generation] { readNext(generation); });
        return;
    }
    if (!enabled_ || suspended_ || !visible_) return;
    setSnapshot(std::move(next));
    // The interval counts from the arrival of a reading, so the time a read takes adds to the
    // period.
    scheduler_->schedule(run_->interval, [this, generation] { readNext(generation); });
}

void SystemStatsMonitor::setSnapshot(SystemStatsSnapshot snapshot) {
    // The comparison includes updatedAt, so equal figures with a new date still emit the signal.
    if (snapshot == snapshot_) return;
    snapshot_ = std::move(snapshot);
    emit snapshotChanged();
}

}  // namespace perchlight
