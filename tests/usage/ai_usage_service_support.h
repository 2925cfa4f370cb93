/*
 * Lets tests drive the usage service step by step, without real accounts or waiting. The rig
 * builds the service over a fake reader and a manual executor, scheduler and clock. A test stores
 * its records first, calls make, then moves queued work along with settle or runOne. Readings take
 * their date from the clock, which make and advance keep in step with the reader. Folder and tool
 * answers are looked up when asked for, so a test may change them after make.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "manual_scheduler.h"
#include "widgets_application.h"
#include "platform/executor.h"
#include "platform/key_value_store.h"
#include "usage/ai_usage_service.h"

namespace usage_test {

// A reader whose answers the test sets per account; it records every call.
class FakeUsageReader final : public perchlight::UsageReading {
public:
    using Snapshot = perchlight::AIUsageSnapshot;
    using Account = perchlight::AIUsageAccount;

    // What read/connect answer for an account id; none means a reading
    // dated `readingDate`.
    std::map<perchlight::Uuid, perchlight::AIUsageError> readFailures;
    // Unlike read failures, these two are not tied to an account: once set, they apply to every
    // later call until the test clears them.
    std::optional<perchlight::AIUsageError> connectFailure;
    std::optional<perchlight::AIUsageError> disconnectFailure;
    perchlight::Date readingDate;
    std::string identity = "reader@example.com";
    // When set, the window's reset, this many seconds after the reading.
    std::optional<double> resetsAfter;

    // A call is recorded before the cancellation check and before a set failure is thrown, so
    // these lists also count cancelled and failed attempts.
    std::vector<perchlight::Uuid> reads, connects, disconnects;
    std::vector<std::set<perchlight::Uuid>> orphanCalls;

    Snapshot read(const Account& account, const perchlight::UsageCancellation& cancellation) override {
        reads.push_back(account.id);
        perchlight::checkCancellation(cancellation);
        if (const auto failure = readFailures.find(account.id); failure != readFailures.end())
            throw perchlight::AIUsageFailure(failure->second);
        return reading();
    }
    Snapshot connect(const Account& account, const perchlight::UsageCancellation& cancellation) override {
        connects.push_back(account.id);
        perchlight::checkCancellation(cancellation);
        if (connectFailure) throw perchlight::AIUsageFailure(*connectFailure);
        return reading();
    }
    void disconnect(const Account& account) override {
        disconnects.push_back(account.id);
        if (disconnectFailure) throw perchlight::AIUsageFailure(*disconnectFailure);
    }
    void disconnectOrphans(const std::set<perchlight::Uuid>& stored) override { orphanCalls.push_back(stored); }

    Snapshot reading() const {
        std::optional<perchlight::Date> resetsAt;
        if (resetsAfter) resetsAt = readingDate.adding(*resetsAfter);
        // 42.5 lies halfway between two whole percents, which lets the page tests see the
        // rounding: they expect "43% used".
        auto window = perchlight::AIUsageWindow::make("5h", "5h", 42.5, resetsAt);
        return Snapshot::make(identity, "pro", {*window}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, readingDate);
    }
};

// A service over the fake reader, a manual executor, scheduler and clock.
struct ServiceRig {
    perchlight::InMemoryKeyValueStore store;
    perchlight::KeyValueStore* storeInUse = nullptr;  // the service's store when set; else `store`
    std::shared_ptr<FakeUsageReader> reader = std::make_shared<FakeUsageReader>();
    // The executor and scheduler are owned by the service through its environment. These pointers
    // are null until make and are replaced when make runs again.
    perchlight::ManualExecutor* executor = nullptr;
    perchlight::testing::ManualScheduler* scheduler = nullptr;
    perchlight::testing::ManualClock clock;
    std::set<std::string> folders;  // the folders that exist
    // Declared after the store, clock and folders so that it is destroyed before them.
    std::unique_ptr<perchlight::AIUsageService> service;
    std::map<perchlight::AIProvider, perchlight::UsageCLI> tools;
    int detections = 0;

    ServiceRig() { ensureWidgetsApplication(); }

    // The service loads its records while it is constructed, so storeAccounts and storeInUse have
    // to come before this call.
    perchlight::AIUsageService& make(bool preview = false, bool detect = true) {
        perchlight::AIUsageService::Environment environment;
        auto manual = std::make_unique<perchlight::ManualExecutor>();
        executor = manual.get();
        environment.executor = std::move(manual);
        auto delays = std::make_unique<perchlight::testing::ManualScheduler>();
        scheduler = delays.get();
        environment.scheduler = std::move(delays);
        environment.now = clock.function();
        // This callback and the folder one hold the rig's address, so the rig must stay in place
        // while the service lives.
        environment.detectTool = [this](perchlight::AIProvider provider,
                                        const perchlight::UsageCancellation&) -> std::optional<perchlight::UsageCLI> {
            ++detections;
            const auto found = tools.find(provider);
            if (found == tools.end()) return std::nullopt;
            return found->second;
        };
        environment.isFolder = [this](const std::string& path) { return folders.count(path) != 0; };
        reader->readingDate = clock.date;
        service = std::make_unique<perchlight::AIUsageService>(storeInUse ? *storeInUse : store, reader, preview,
                                                               detect, std::move(environment));
        return *service;
    }

    // Runs the queued work, then delivers its results to the main thread.
    void settle() {
        // Finished work leaves its results posted to the main thread, so the jobs must run before
        // the events are sent. In the other order the results would stay queued.
        executor->runAll();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Runs one queued job and delivers its result.
    void runOne() {
        executor->runNext();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Ages the readings already held and dates later ones at the new time. Scheduled ticks do not
    // fire from this; a test fires them itself.
    void advance(double seconds) {
        clock.date = clock.date.adding(seconds);
        reader->readingDate = clock.date;
    }

    // Each call draws a new random id, so two accounts made from equal arguments are still
    // different accounts.
    static perchlight::AIUsageAccount account(perchlight::AIProvider provider, const std::string& label,
                                              const std::string& directory) {
        return perchlight::AIUsageAccount::make(perchlight::Uuid::random(), provider, label, directory, false,
                                                "/home/u");
    }
    // Writes to the rig's own store even when storeInUse is set, and makes each account's folder
    // exist.
    void storeAccounts(const std::vector<perchlight::AIUsageAccount>& accounts) {
        store.setRecord(perchlight::AIUsageService::accountsKey, nlohmann::json(accounts));
        for (const auto& account : accounts) folders.insert(account.directory);
    }
};

}  // namespace usage_test
