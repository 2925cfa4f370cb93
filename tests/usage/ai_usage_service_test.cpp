/*
 * Checks the usage service's state, the reads it starts and the records it writes, with no page
 * involved. Tests store records, build the service, act on it and then settle the queue. Looking
 * before settling shows what was queued, and looking after shows what was applied. The cases cover
 * loading, timed reads, dropped results, errors, browsing, renaming and the preview mode. Several
 * depend on the order of their steps or table rows, because one service carries its state from one
 * to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai_usage_service_support.h"

using namespace perchlight;
using usage_test::ServiceRig;

namespace {

using Kind = AIUsageError::Kind;

// Two accounts under one provider and one under the other, so a test can move within a provider as
// well as across. codexA is stored first, which makes it the account shown when no valid selection
// is stored.
struct TwoProviders : ::testing::Test {
    ServiceRig rig;
    AIUsageAccount codexA = ServiceRig::account(AIProvider::codex, "A", "/home/u/.codex");
    AIUsageAccount codexB = ServiceRig::account(AIProvider::codex, "B", "/home/u/.perchlight-codex-b");
    AIUsageAccount claude = ServiceRig::account(AIProvider::claude, "C", "/home/u/.claude");

    // Stores the accounts just before building. A test that needs another record in place, such as
    // a selection, writes it to the rig before calling this.
    AIUsageService& make() {
        rig.storeAccounts({codexA, codexB, claude});
        return rig.make();
    }
};

}  // namespace

TEST(AIUsageServiceStart, NothingStoredGivesTheEmptyState) {
    ServiceRig rig;
    AIUsageService& service = rig.make();
    EXPECT_TRUE(service.accounts().empty());
    // Both providers are listed even though neither has an account.
    EXPECT_EQ(service.providers(), (std::vector{AIProvider::codex, AIProvider::claude}));
    EXPECT_FALSE(service.selected());
    EXPECT_FALSE(service.snapshot());
    EXPECT_FALSE(service.error());
    EXPECT_FALSE(service.isLoading());
    // Both indexes fall back to zero when there is nothing to point at, so zero does not prove
    // that an account exists.
    EXPECT_EQ(service.providerIndex(), 0u);
    EXPECT_EQ(service.accountIndex(), 0u);
    EXPECT_EQ(rig.executor->pending(), 0u);  // construction starts nothing
    EXPECT_TRUE(rig.scheduler->items.empty());
}

TEST_F(TwoProviders, StaleStoredSelectionIsNormalisedToTheFirstAccount) {
    AIUsageSelection stored;
    stored.provider = AIProvider::codex;
    // The provider is valid but the random id matches no stored account, so just the account part
    // of the selection has to be corrected.
    stored.accounts[AIProvider::codex] = Uuid::random();
    rig.store.setRecord(AIUsageService::selectionKey, nlohmann::json(stored));
    AIUsageService& service = make();
    ASSERT_TRUE(service.selected());
    EXPECT_EQ(service.selected()->id, codexA.id);
}

// A missing record and an empty list both truly mean no accounts, so clean-up may run. A record
// that cannot be read also yields an empty list, but cleaning up against it would treat accounts
// that may still exist as orphans.
TEST(AIUsageServiceStart, UnreadableRecordsGiveDefaultsAndNoOrphanCleanUp) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> accounts;  // raw stored value
        bool cleansUp;
    };
    // A record is kept as a JSON string that itself holds JSON text, so "[]" here is a
    // two-character string and not an array. The plain number 12 fails one step earlier, before
    // there is text to parse.
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"empty list", nlohmann::json("[]"), true},
        {"not JSON text", nlohmann::json("{oops"), false},
        {"wrong record", nlohmann::json(R"([{"id": 3}])"), false},
        {"not a data value", nlohmann::json(12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRig rig;
        if (c.accounts) rig.store.setValue(AIUsageService::accountsKey, *c.accounts);
        // The selection is unreadable in each case, so its default is checked apart from how the
        // accounts turned out.
        rig.store.setValue(AIUsageService::selectionKey, nlohmann::json("not a selection"));
        AIUsageService& service = rig.make();
        EXPECT_TRUE(service.accounts().empty());
        EXPECT_EQ(service.selection(), AIUsageSelection{});
        EXPECT_EQ(rig.reader->orphanCalls.size(), c.cleansUp ? 1u : 0u);
    }
}

TEST_F(TwoProviders, OrphanCleanUpKeepsTheStoredAccountsAndSkipsPreview) {
    make();
    ASSERT_EQ(rig.reader->orphanCalls.size(), 1u);
    EXPECT_EQ(rig.reader->orphanCalls[0], (std::set{codexA.id, codexB.id, claude.id}));

    ServiceRig preview;
    // An account is stored here so that the missing clean-up call comes from preview mode and not
    // from an empty store.
    preview.storeAccounts({codexA});
    preview.make(/*preview=*/true);
    EXPECT_TRUE(preview.reader->orphanCalls.empty());
}

TEST_F(TwoProviders, EnablingReadsAtOnceAndTicksEverySixtySeconds) {
    AIUsageService& service = make();
    service.setEnabled(true);
    service.setEnabled(true);  // the same state again does nothing
    EXPECT_EQ(rig.detections, 0);  // detection waits on the executor
    EXPECT_TRUE(service.isLoading());
    // The first tick is scheduled at once, without waiting for the first read. One entry also
    // shows that the second enable added no timer.
    EXPECT_EQ(rig.scheduler->delays(), std::vector<double>{60});
    rig.settle();
    // Just the shown account is read; the other two stored accounts wait until they are shown.
    EXPECT_EQ(rig.reader->reads, std::vector<Uuid>{codexA.id});
    // One detection for each of the two providers.
    EXPECT_EQ(rig.detections, 2);
    EXPECT_TRUE(service.didDetect());
    ASSERT_TRUE(service.snapshot());

    // Each tick reads the shown account and schedules the next one.
    ASSERT_TRUE(rig.scheduler->fire(60));
    // The fired tick is gone and one new one stands in its place, so ticks do not pile up.
    EXPECT_EQ(rig.scheduler->delays(), std::vector<double>{60});
    rig.settle();
    EXPECT_EQ(rig.reader->reads.size(), 2u);
    // A tick while the shown account is still being read starts nothing.
    service.refresh();
    ASSERT_TRUE(rig.scheduler->fire(60));
    EXPECT_EQ(rig.executor->pending(), 1u);  // one read, not two
    rig.settle();
    EXPECT_EQ(rig.reader->reads.size(), 3u);

    service.setEnabled(false);
    EXPECT_TRUE(rig.scheduler->items.empty());  // no timer while disabled
    // Disabling also discards the readings, so enabling again starts from nothing.
    EXPECT_TRUE(service.snapshots().empty());
}

TEST_F(TwoProviders, DisablingMidReadDropsTheOldResultAndAppliesTheNewOne) {
    AIUsageService& service = make();
    service.setEnabled(true);
    // A reading copies the identity at the moment it is made, so the two names tell which read a
    // result came from.
    rig.reader->identity = "old@example.com";
    rig.executor->runAll();  // the first read finishes, its result still queued
    // Switching off and on between the work and its delivery is the point of the test: the service
    // is enabled again when the old result arrives, so a check of the enabled state alone would
    // let it through.
    service.setEnabled(false);
    service.setEnabled(true);
    // Delivers posted results without running the executor, so the second read is still waiting
    // and cannot be what fills the reading.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(service.snapshot());  // the old result was dropped
    EXPECT_TRUE(service.isLoading());
    rig.reader->identity = "new@example.com";
    rig.settle();
    ASSERT_TRUE(service.snapshot());
    EXPECT_EQ(service.snapshot()->identity, "new@example.com");
    EXPECT_FALSE(service.isLoading());
}

TEST_F(TwoProviders, FailedReadReplacesTheReadingAndSuccessClearsTheError) {
    AIUsageService& service = make();
    service.setEnabled(true);
    rig.settle();
    ASSERT_TRUE(service.snapshot());

    struct Case {
        std::optional<AIUsageError> failure;
        std::optional<std::string> error;
    };
    // The rows run in order on one service that already holds a reading. The first must remove
    // that reading, and the last, with no failure set, must clear the error left by the row before
    // it.
    const Case cases[] = {
        {AIUsageError::of(Kind::signedOut), "Sign in to this account to read its usage."},
        {AIUsageError::of(Kind::cancelled), generalUsageFailure},  // no sentence of its own
        {AIUsageError::cliMissing(AIProvider::codex), "Install the Codex CLI, then try again."},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.failure) rig.reader->readFailures[codexA.id] = *c.failure;
        else rig.reader->readFailures.clear();
        service.refresh(codexA);
        rig.settle();
        EXPECT_EQ(service.error(), c.error);
        // Once a read has settled, there is either a reading or an error, not both.
        EXPECT_EQ(service.snapshot().has_value(), !c.error);
    }
}

TEST_F(TwoProviders, RefreshIgnoresAccountsThatAreNotStoredAndWorkWhileDisabled) {
    AIUsageService& service = make();
    service.refresh(codexA);  // disabled
    EXPECT_EQ(rig.executor->pending(), 0u);
    service.setEnabled(true);
    rig.settle();
    // The account has a new random id, so it is unknown to the service although its provider is
    // one in use.
    service.refresh(ServiceRig::account(AIProvider::codex, "X", "/x"));
    EXPECT_EQ(rig.executor->pending(), 0u);
}

// The limit is strict: after 20 or 30 seconds the reading of A is kept and the count stays at two,
// while 31 seconds gives a third read.
TEST(AIUsageServiceBrowse, BrowsingBackReadsOnlyReadingsOlderThanThirtySeconds) {
    for (const double age : {20.0, 30.0, 31.0}) {
        SCOPED_TRACE(age);
        ServiceRig rig;
        const auto a = ServiceRig::account(AIProvider::codex, "A", "/a");
        const auto b = ServiceRig::account(AIProvider::codex, "B", "/b");
        rig.storeAccounts({a, b});
        AIUsageService& service = rig.make();
        service.setEnabled(true);
        rig.settle();  // A read now
        service.browseAccounts(1);
        rig.settle();  // B had no reading: read at once
        ASSERT_EQ(rig.reader->reads, (std::vector{a.id, b.id}));
        // Nothing ticks here, so a further read can come from browsing alone.
        rig.advance(age);
        service.browseAccounts(-1);
        rig.settle();
        EXPECT_EQ(rig.reader->reads.size(), age > 30 ? 3u : 2u);
        EXPECT_EQ(service.browseDirection(), -1);
        EXPECT_TRUE(service.browsingAccounts());
    }
}

TEST_F(TwoProviders, SelectingAndBrowsingSetTheDirectionAndWriteBothRecords) {
    AIUsageService& service = make();
    service.select(codexB);
    EXPECT_TRUE(service.browsingAccounts());  // same provider
    // Selecting an account directly has no direction, unlike browsing, which leaves 1 or -1.
    EXPECT_EQ(service.browseDirection(), 0);
    EXPECT_EQ(service.accountIndex(), 1u);
    service.select(claude);
    EXPECT_FALSE(service.browsingAccounts());
    EXPECT_EQ(service.providerIndex(), 1u);
    // Decoding the stored record and comparing it with the live selection shows that the two did
    // not drift apart.
    const auto stored = rig.store.recordValue(AIUsageService::selectionKey)->get<AIUsageSelection>();
    EXPECT_EQ(stored, service.selection());
    service.select(ServiceRig::account(AIProvider::codex, "Gone", "/gone"));  // not stored: ignored
    EXPECT_EQ(service.selected()->id, claude.id);
}

TEST(AIUsageServiceBrowse, ProvidersByMinusOneWithOnlyClaudeKeepsClaude) {
    ServiceRig rig;
    const auto claude = ServiceRig::account(AIProvider::claude, "C", "/home/u/.claude");
    rig.storeAccounts({claude});
    AIUsageService& service = rig.make();
    service.setEnabled(true);
    rig.settle();
    // With the record removed, finding it again below proves that browsing wrote it, even though
    // the selected account did not change.
    rig.store.remove(AIUsageService::selectionKey);
    rig.advance(45);
    service.browseProviders(-1);
    EXPECT_EQ(service.selected()->id, claude.id);
    EXPECT_EQ(service.browseDirection(), -1);
    EXPECT_FALSE(service.browsingAccounts());
    EXPECT_TRUE(rig.store.value(AIUsageService::selectionKey));
    EXPECT_TRUE(rig.store.value(AIUsageService::accountsKey));
    EXPECT_TRUE(service.isLoading());  // 45 seconds old: read again
}

// The rows build on each other: the blank name in the second expects "Work", the label left by the
// first. The last row shows that trimming also takes a no-break space and a line separator, not
// just ASCII blanks.
TEST_F(TwoProviders, RenameTrimsCutsAndIgnoresBlankNames) {
    AIUsageService& service = make();
    struct Case {
        std::string typed;
        std::string label;
    };
    const std::string seventyFive(75, 'x');
    const Case cases[] = {
        {"  Work  \n", "Work"},
        {"  \n", "Work"},  // blank after trimming: the old label stays
        {seventyFive, std::string(60, 'x')},
        {"\u00a0Caf\u00e9\u2028", "Caf\u00e9"},
    };
    for (const Case& c : cases) {
        // The fixture's copy still carries its first label, "A", so the service has to find the
        // account by id and not by comparing whole accounts.
        service.rename(codexA, c.typed);
        EXPECT_EQ(service.accounts()[0].label, c.label) << c.typed;
    }
    const auto stored = rig.store.recordValue(AIUsageService::accountsKey)->get<std::vector<AIUsageAccount>>();
    EXPECT_EQ(stored[0].label, "Caf\u00e9");
    EXPECT_EQ(rig.executor->pending(), 0u);  // renaming reads nothing
}

TEST(AIUsageServicePreview, DemoDataIsTheWholeStateAndNothingIsWritten) {
    ServiceRig rig;
    AIUsageService& service = rig.make(/*preview=*/true);
    ASSERT_EQ(service.accounts().size(), 3u);
    const auto shown = service.snapshot();
    ASSERT_TRUE(shown);
    EXPECT_EQ(service.selected()->label, "Personal");
    EXPECT_EQ(service.selected()->provider, AIProvider::codex);
    ASSERT_EQ(shown->windows.size(), 2u);
    EXPECT_EQ(shown->windows[0].usedPercent, 28);
    EXPECT_EQ(shown->windows[1].usedPercent, 46);
    EXPECT_EQ(shown->plan, "pro");
    EXPECT_EQ(shown->credits->balance, "125");
    // The second account has its own demo reading, available without being selected or read.
    EXPECT_EQ(service.snapshots().at(service.accounts()[1].id).windows[0].usedPercent, 78);
    const auto& claude = service.snapshots().at(service.accounts()[2].id);
    EXPECT_EQ(claude.sessionCostUSD, 0.42);
    EXPECT_FALSE(claude.credits);
    EXPECT_TRUE(service.didDetect());

    // In preview the calls below queue no work, set no timer and write no record. The rename still
    // shows in memory, while remove leaves all three accounts.
    service.setEnabled(true);
    service.browseProviders(1);
    service.rename(service.accounts()[0], "Renamed");
    service.remove(service.accounts()[0]);
    bool called = false;
    service.connect(service.accounts()[0], [&](bool) { called = true; });
    EXPECT_EQ(rig.executor->pending(), 0u);
    EXPECT_TRUE(rig.scheduler->items.empty());
    EXPECT_TRUE(rig.store.values().empty());
    EXPECT_EQ(service.accounts().size(), 3u);
    EXPECT_EQ(service.accounts()[0].label, "Renamed");
    // The callback is not called at all, not even with false, so a caller must not wait for it in
    // preview.
    EXPECT_FALSE(called);
}
