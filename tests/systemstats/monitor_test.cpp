/*
 * Drives the monitor with a fake source and a fake scheduler, so no test depends on real counters
 * or on time passing. The monitor owns both fakes, but they keep their state in shared structures
 * that the fixture holds as well: the list of requests and the one pending wake-up. A test enables
 * the monitor, answers a request with complete(), lets the interval run out with fireWakeUp(), and
 * then looks at the snapshot, the requests and the schedule. Requests are addressed by their
 * index, in the order in which the monitor made them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "qt_test_application.h"
#include "systemstats/system_stats_monitor.h"

using namespace perchlight;

namespace {

// Records each read; the test completes them with readings of its choice.
struct FakeReads {
    // The completion is stored and not called, so a test can answer late, after the monitor has
    // already moved on.
    struct Request {
        std::set<SystemMetric> metrics;
        SystemStatsReadingSource::Completion completion;
    };
    std::vector<Request> requests;
};

class FakeReadingSource final : public SystemStatsReadingSource {
public:
    explicit FakeReadingSource(std::shared_ptr<FakeReads> reads) : reads_(std::move(reads)) {}
    void read(std::set<SystemMetric> metrics, Completion completion) override {
        reads_->requests.push_back({std::move(metrics), std::move(completion)});
    }

private:
    std::shared_ptr<FakeReads> reads_;
};

// Both members are set while a wake-up is pending and both are empty otherwise. There is room for
// one, so scheduling again replaces the earlier call.
struct FakeWakeUp {
    std::optional<double> delay;
    std::function<void()> fire;
};

class FakeScheduler final : public SampleScheduler {
public:
    explicit FakeScheduler(std::shared_ptr<FakeWakeUp> wakeUp) : wakeUp_(std::move(wakeUp)) {}
    void schedule(double seconds, std::function<void()> fire) override {
        wakeUp_->delay = seconds;
        wakeUp_->fire = std::move(fire);
    }
    void cancel() override {
        wakeUp_->delay.reset();
        wakeUp_->fire = nullptr;
    }

private:
    std::shared_ptr<FakeWakeUp> wakeUp_;
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    std::unique_ptr<SystemStatsMonitor> makeMonitor(std::set<SystemMetric> metrics,
                                                    std::optional<SystemStatsSnapshot> preview = std::nullopt) {
        auto monitor = std::make_unique<SystemStatsMonitor>(
            SystemStatsSettings(std::move(metrics), SystemStatsInterval::five),
            std::make_unique<FakeReadingSource>(reads), preview, std::make_unique<FakeScheduler>(wakeUp));
        // Counts announcements, which the snapshot alone does not reveal. The lambda uses the
        // fixture, so the monitor must not outlive it; the tests keep theirs in a local variable.
        QObject::connect(monitor.get(), &SystemStatsMonitor::snapshotChanged, [this] { ++changes; });
        return monitor;
    }

    // Completes the given read with a reading taken at `uptime` and delivers it.
    void complete(std::size_t index, double uptime, std::uint32_t busyTicks = 0) {
        SystemStatsReading reading;
        reading.uptime = uptime;
        reading.date = Date{uptime};
        // Just the requested metrics are filled in, as the Linux counters do it.
        const auto& metrics = reads->requests.at(index).metrics;
        // Both counts are running totals, not differences. Idle is 100 for request 0 and 200 for
        // request 1, so with busy ticks going from 0 to 100 the share is 100 / (100 + 100) = 0.5.
        if (metrics.count(SystemMetric::cpu))
            reading.cpu = SystemCPUTicks{busyTicks, 0, static_cast<std::uint32_t>(100 * (index + 1)), 0};
        if (metrics.count(SystemMetric::memory)) reading.memory = SystemCapacity(1, 4);
        if (metrics.count(SystemMetric::disk)) reading.disk = SystemCapacity(3, 4);
        // An empty map is still a reading: it says that there are no interfaces, not that reading
        // failed.
        if (metrics.count(SystemMetric::network)) reading.network = std::map<std::string, SystemNetworkCounters>{};
        reads->requests.at(index).completion(reading);
        // Without this turn of the event loop, a delivery still in the queue would not have
        // reached the monitor when the test looks.
        QCoreApplication::processEvents();
    }

    void fireWakeUp() {
        ASSERT_TRUE(wakeUp->fire);
        // The call is taken out and the slot emptied before it runs, because the monitor may
        // schedule its next wake-up from inside it. Emptying the slot afterwards would wipe that
        // one out.
        auto fire = std::move(wakeUp->fire);
        wakeUp->fire = nullptr;
        wakeUp->delay.reset();
        fire();
    }

    std::shared_ptr<FakeReads> reads = std::make_shared<FakeReads>();
    std::shared_ptr<FakeWakeUp> wakeUp = std::make_shared<FakeWakeUp>();
    int changes = 0;
};

const std::set<SystemMetric> capacities{SystemMetric::memory, SystemMetric::disk};

}  // namespace

TEST_F(MonitorTest, ANewMonitorIsVisibleButReadsNothingUntilEnabled) {
    auto monitor = makeMonitor(capacities);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_FALSE(monitor->isSuspended());
    EXPECT_TRUE(reads->requests.empty());
    EXPECT_EQ(monitor->snapshot(), SystemStatsSnapshot::empty());

    // Enabling reads at once, without a wake-up first, and asks for exactly the configured
    // metrics.
    monitor->setEnabled(true);
    ASSERT_EQ(reads->requests.size(), 1u);
    EXPECT_EQ(reads->requests[0].metrics, capacities);
}

TEST_F(MonitorTest, CapacitiesArePublishedAfterTheFirstReadingThenEveryInterval) {
    auto monitor = makeMonitor(capacities);
    monitor->setEnabled(true);
    complete(0, 10);
    EXPECT_EQ(monitor->snapshot().memory, SystemCapacity(1, 4));
    EXPECT_EQ(monitor->snapshot().updatedAt, Date{10});
    // The next reading is scheduled when one has arrived, with the five seconds that makeMonitor
    // configures.
    EXPECT_EQ(wakeUp->delay, 5.0);

    fireWakeUp();
    ASSERT_EQ(reads->requests.size(), 2u);
    complete(1, 15);
    EXPECT_EQ(monitor->snapshot().updatedAt, Date{15});
}

TEST_F(MonitorTest, ProcessorShareIsPrimedByAnUnpublishedBaseline) {
    auto monitor = makeMonitor({SystemMetric::cpu});
    monitor->setEnabled(true);
    // Ticks are running totals, so a share needs two readings and the first can do no more than
    // set the starting point. The second follows after the short baseline delay instead of a full
    // interval.
    complete(0, 10, 0);
    EXPECT_EQ(changes, 0);  // the baseline is not published
    EXPECT_EQ(wakeUp->delay, SystemStatsMonitor::baselineDelay);

    fireWakeUp();
    complete(1, 10.2, 100);  // 100 busy of 200 ticks
    EXPECT_EQ(monitor->snapshot().cpu, 0.5);
    EXPECT_EQ(changes, 1);
    // With the baseline in place, the schedule goes over to the configured interval.
    EXPECT_EQ(wakeUp->delay, 5.0);
}

TEST_F(MonitorTest, UnchangedValuesDoNothing) {
    auto monitor = makeMonitor(capacities);
    monitor->setEnabled(true);
    complete(0, 1);
    const auto published = monitor->snapshot();

    // All four calls pass the value the monitor already has. A restart would show up as a second
    // request or as a schedule that is gone.
    monitor->setVisible(true);
    monitor->setEnabled(true);
    monitor->setSuspended(false);
    monitor->configure(SystemStatsSettings(capacities, SystemStatsInterval::five));
    EXPECT_EQ(reads->requests.size(), 1u);  // no restart, no new reading
    EXPECT_EQ(monitor->snapshot(), published);
    EXPECT_EQ(wakeUp->delay, 5.0);  // the running schedule is untouched
}

TEST_F(MonitorTest, WhatEmptiesTheSnapshotAndWhatKeepsIt) {
    struct Case {
        const char* what;
        std::function<void(SystemStatsMonitor&)> change;
        bool emptied;
        bool keepsSampling;
    };
    const Case cases[] = {
        {"hiding", [](SystemStatsMonitor& m) { m.setVisible(false); }, false, false},
        {"disabling", [](SystemStatsMonitor& m) { m.setEnabled(false); }, true, false},
        {"suspending", [](SystemStatsMonitor& m) { m.setSuspended(true); }, true, false},
        {"a new interval",
         [](SystemStatsMonitor& m) { m.configure(SystemStatsSettings(capacities, SystemStatsInterval::one)); }, true,
         true},
        {"new metrics",
         [](SystemStatsMonitor& m) {
             m.configure(SystemStatsSettings({SystemMetric::disk}, SystemStatsInterval::five));
         },
         true, true},
    };
    for (const auto& c : cases) {
        // Requests are shared by all monitors of the fixture, so the list is cleared to let index
        // 0 be the first request of this case.
        reads->requests.clear();
        auto monitor = makeMonitor(capacities);
        monitor->setEnabled(true);
        complete(0, 1);
        const auto published = monitor->snapshot();
        c.change(*monitor);
        EXPECT_EQ(monitor->snapshot() == SystemStatsSnapshot::empty(), c.emptied) << c.what;
        // Hiding keeps the last figures, so that there is something to show when the card comes
        // back; being empty is not enough to test for, the figures must be the same.
        if (!c.emptied) {
            EXPECT_EQ(monitor->snapshot(), published) << c.what;
        }
        EXPECT_EQ(monitor->isSampling(), c.keepsSampling) << c.what;
        // A change that keeps sampling starts a new run with an immediate request, the second one
        // here. Otherwise the list stays at one.
        EXPECT_EQ(reads->requests.size(), c.keepsSampling ? 2u : 1u) << c.what;
        // This holds even where sampling goes on: the request of the new run is still unanswered,
        // and the next wake-up is set once its reading arrives.
        EXPECT_EQ(wakeUp->fire != nullptr, false) << c.what;  // the old schedule is cancelled
    }
}

TEST_F(MonitorTest, AReadingThatArrivesAfterAChangeIsNeverPublished) {
    struct Case {
        const char* what;
        std::function<void(SystemStatsMonitor&)> change;
    };
    // The last case ends in the state it began with, visible and enabled. Checking the current
    // state is therefore not enough to reject the reading; the monitor has to know that it belongs
    // to an earlier run.
    const Case cases[] = {
        {"hidden", [](SystemStatsMonitor& m) { m.setVisible(false); }},
        {"disabled", [](SystemStatsMonitor& m) { m.setEnabled(false); }},
        {"reconfigured",
         [](SystemStatsMonitor& m) { m.configure(SystemStatsSettings(capacities, SystemStatsInterval::ten)); }},
        {"hidden and shown again",
         [](SystemStatsMonitor& m) {
             m.setVisible(false);
             m.setVisible(true);
         }},
    };
    for (const auto& c : cases) {
        reads->requests.clear();
        auto monitor = makeMonitor(capacities);
        monitor->setEnabled(true);
        ASSERT_EQ(reads->requests.size(), 1u);
        const auto before = monitor->snapshot();
        c.change(*monitor);
        // Index 0 is the request from before the change. Where the change started a new run, that
        // run's own request stays unanswered, so whatever is published now could come from the
        // stale reading alone.
        complete(0, 1);  // the stale reading lands now
        EXPECT_EQ(monitor->snapshot(), before) << c.what;
    }
}

TEST_F(MonitorTest, ShowingAgainStartsAFreshRunThatWaitsForItsBaseline) {
    auto monitor = makeMonitor({SystemMetric::cpu, SystemMetric::memory});
    monitor->setEnabled(true);
    complete(0, 1);
    fireWakeUp();
    // The second reading completes the first run, with 50 busy ticks against 100 idle ones, a
    // share of one third.
    complete(1, 1.2, 50);
    const auto shown = monitor->snapshot();
    ASSERT_TRUE(shown.cpu);

    monitor->setVisible(false);
    monitor->setVisible(true);
    EXPECT_EQ(monitor->snapshot(), shown);  // the old figures stay until the new run publishes
    ASSERT_EQ(reads->requests.size(), 3u);
    // This reading has a memory figure that could be shown right away, but the snapshot is
    // published as a whole and waits for the processor's second reading.
    complete(2, 30);
    EXPECT_EQ(monitor->snapshot(), shown);  // a new accumulator: this is only the baseline
    EXPECT_EQ(wakeUp->delay, SystemStatsMonitor::baselineDelay);
}

TEST_F(MonitorTest, APreviewMonitorNeverSamples) {
    SystemStatsSnapshot preview(0.25, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    auto monitor = makeMonitor(capacities, preview);
    EXPECT_TRUE(monitor->isPreview());
    monitor->setEnabled(true);
    // On an ordinary monitor, suspending empties the snapshot. A preview has to keep its own
    // through this and still ask for nothing.
    monitor->setSuspended(true);
    monitor->setSuspended(false);
    monitor->configure(SystemStatsSettings({SystemMetric::cpu}, SystemStatsInterval::one));
    EXPECT_TRUE(reads->requests.empty());
    EXPECT_EQ(monitor->snapshot(), preview);
    // The settings and the enabled state are taken over as usual; what a preview leaves out is the
    // sampling.
    EXPECT_EQ(monitor->settings(), SystemStatsSettings({SystemMetric::cpu}, SystemStatsInterval::one));
    EXPECT_TRUE(monitor->isEnabled());
}
