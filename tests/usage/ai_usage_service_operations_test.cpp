/*
 * Tests how the usage service connects and removes accounts and detects tools, with a fake reader,
 * an in-memory store and an executor that runs work only when told to. A request queues work on
 * the executor, and the result comes back as a posted Qt event. Settling the rig carries out both
 * halves, while running the executor and sending posted events separately lets a test cancel,
 * remove or destroy something in between. The checks then compare the service's list, the stored
 * list, the reader's connects and disconnects, and the completion calls.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai_usage_service_support.h"
#include "hostile_strings.h"

using namespace perchlight;
using usage_test::ServiceRig;

namespace {

using Kind = AIUsageError::Kind;

// Records each completion call in order, so a test can tell "never called" (empty) from "called
// with false" and notice a second call. The callback holds a pointer to this object, which must
// stay in place as long as a completion may still arrive.
struct Outcomes {
    std::vector<bool> calls;
    std::function<void(bool)> completion() {
        return [this](bool ok) { calls.push_back(ok); };
    }
};

// Shared setup for the connection tests, with one Claude account whose folder exists but which is
// stored only if a test passes it to make().
struct Connections : ::testing::Test {
    ServiceRig rig;
    Outcomes outcomes;
    AIUsageAccount claudeDefault = ServiceRig::account(AIProvider::claude, "Personal", "/home/u/.claude");

    // Accounts and folder are put in place before the service is built. Enabling and settling
    // finishes the first reads, so whatever is pending or recorded afterwards comes from the
    // test's own request.
    AIUsageService& make(std::vector<AIUsageAccount> stored = {}) {
        rig.storeAccounts(stored);
        rig.folders.insert(claudeDefault.directory);
        AIUsageService& service = rig.make();
        service.setEnabled(true);
        rig.settle();
        return service;
    }
};

}  // namespace

TEST_F(Connections, ConnectingAStoredFolderAgainKeepsItsIdAndLabel) {
    AIUsageService& service = make({claudeDefault});
    // The same folder under a fresh id and another label.
    const auto again = AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Other", "/home/u/.claude", false);
    // The stored account wins over the one passed in: the service recognises the folder and
    // carries on with the old id. The reader is therefore asked to connect claudeDefault.id, not
    // the fresh one, and the label stays "Personal".
    service.connect(again, outcomes.completion());
    EXPECT_TRUE(service.isConnecting());
    rig.settle();
    EXPECT_EQ(outcomes.calls, std::vector<bool>{true});
    ASSERT_EQ(service.accounts().size(), 1u);
    EXPECT_EQ(service.accounts()[0].id, claudeDefault.id);
    EXPECT_EQ(service.accounts()[0].label, "Personal");
    EXPECT_EQ(rig.reader->connects, std::vector<Uuid>{claudeDefault.id});
    EXPECT_FALSE(service.isConnecting());
}

TEST_F(Connections, ANewAccountIsAppendedShownAndStoredWithItsReading) {
    const auto codex = ServiceRig::account(AIProvider::codex, "Work", "/home/u/.codex");
    AIUsageService& service = make({codex});
    // The Codex account is shown before this call. Connecting appends the new account behind it
    // and moves the selection there, and the connection itself brings the reading, which is why
    // nothing is left pending at the end.
    service.connect(claudeDefault, outcomes.completion());
    rig.settle();
    EXPECT_EQ(outcomes.calls, std::vector<bool>{true});
    ASSERT_EQ(service.accounts().size(), 2u);
    EXPECT_EQ(service.accounts()[1].id, claudeDefault.id);
    EXPECT_EQ(service.selected()->id, claudeDefault.id);
    EXPECT_TRUE(service.snapshot());
    const auto stored = rig.store.recordValue(AIUsageService::accountsKey)->get<std::vector<AIUsageAccount>>();
    EXPECT_EQ(stored, service.accounts());
    EXPECT_EQ(rig.executor->pending(), 0u);  // no further read
}

// Two different endings: a refused connection reports false at once, before anything is settled,
// while an ignored one doesn't report at all. A caller can't count on its completion being called.
TEST_F(Connections, IgnoredAndRefusedConnections) {
    AIUsageService& service = make();
    // A folder that does not exist: the sentence, false, no attempt.
    service.connect(ServiceRig::account(AIProvider::codex, "X", "/missing"), outcomes.completion());
    EXPECT_EQ(outcomes.calls, std::vector<bool>{false});
    EXPECT_EQ(service.connectionError(), signInFirstSentence);
    EXPECT_FALSE(service.isConnecting());
    EXPECT_EQ(rig.executor->pending(), 0u);

    // A connection while another runs is ignored and never completes.
    service.connect(claudeDefault, outcomes.completion());
    EXPECT_FALSE(service.connectionError());  // cleared by the new attempt
    Outcomes second;
    service.connect(claudeDefault, second.completion());
    rig.settle();
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(rig.reader->connects.size(), 1u);
}

// A folder named in bytes that are not UTF-8 could be connected but never
// stored: it is refused before the tool's files change, and the stored list
// stays whole.
TEST_F(Connections, AFolderWhoseNameCannotBeStoredIsRefusedUpFront) {
    const auto codex = ServiceRig::account(AIProvider::codex, "Work", "/home/u/.codex");
    for (const auto& hostile : test_support::hostileStrings()) {
        SCOPED_TRACE(hostile.name);
        // Hides the fixture's rig, so each string starts with an untouched store, reader and
        // account list.
        ServiceRig rig;
        rig.storeAccounts({codex});
        const auto before = rig.store.value(AIUsageService::accountsKey);
        AIUsageService& service = rig.make();
        const auto account = ServiceRig::account(AIProvider::claude, "Personal", "/home/u/" + hostile.text);
        rig.folders.insert(account.directory);
        Outcomes outcomes;
        service.connect(account, outcomes.completion());
        rig.settle();
        // The utf8 flag decides the whole expectation: a valid name, however odd, connects and is
        // stored as the second account, and an invalid one gives false without the reader being
        // asked.
        EXPECT_EQ(outcomes.calls, std::vector<bool>{hostile.utf8});
        if (hostile.utf8) {
            EXPECT_EQ(service.accounts().size(), 2u);
            EXPECT_EQ(rig.store.recordValue(AIUsageService::accountsKey)->size(), 2u);
            continue;
        }
        EXPECT_TRUE(rig.reader->connects.empty());
        EXPECT_EQ(service.connectionError(), unstorableFolderSentence);
        EXPECT_EQ(service.accounts(), std::vector<AIUsageAccount>{codex});
        EXPECT_EQ(rig.store.value(AIUsageService::accountsKey), before);
    }
}

// A store that takes nothing: a new account connected but not stored would
// be taken for a leftover at the next launch, so the connection is undone.
TEST_F(Connections, ANewAccountThatCannotBeStoredIsDisconnectedAgain) {
    // Reads pass through to the real in-memory store, so the service still loads the Codex
    // account, but every write reports failure.
    struct RefusingStore final : KeyValueStore {
        InMemoryKeyValueStore* kept;
        explicit RefusingStore(InMemoryKeyValueStore& store) : kept(&store) {}
        std::optional<nlohmann::json> value(const std::string& key) const override { return kept->value(key); }
        void remove(const std::string& key) override { kept->remove(key); }
        bool write(const std::string&, const nlohmann::json&, const std::string&) override { return false; }
    };
    const auto codex = ServiceRig::account(AIProvider::codex, "Work", "/home/u/.codex");
    rig.storeAccounts({codex});
    const auto before = rig.store.value(AIUsageService::accountsKey);
    RefusingStore refusing(rig.store);
    // Has to be set before make() builds the service, which works with the store it is given then.
    rig.storeInUse = &refusing;
    AIUsageService& service = make({codex});
    service.connect(claudeDefault, outcomes.completion());
    rig.settle();
    EXPECT_EQ(outcomes.calls, std::vector<bool>{false});
    // The reader had already connected the account when the write failed, so the undo must reach
    // the reader as well as the list. The selection also goes back to Codex.
    EXPECT_EQ(rig.reader->disconnects, std::vector<Uuid>{claudeDefault.id});
    EXPECT_EQ(service.accounts(), std::vector<AIUsageAccount>{codex});
    EXPECT_EQ(service.selected()->id, codex.id);
    EXPECT_EQ(service.connectionError(), unsavedAccountSentence);
    EXPECT_EQ(rig.store.value(AIUsageService::accountsKey), before);
}

// A failed connect is undone with one disconnect when the account is new. When it was already
// stored there are none, since a disconnect would take away the bridge the kept account still
// relies on.
TEST_F(Connections, FailuresUndoOnlyANewAccountsBridge) {
    struct Case {
        const char* name;
        bool stored;
        std::size_t disconnects;
    };
    // Each case builds its own rig, so the disconnect count starts from zero: 1 for the new
    // account, 0 for the reconnect.
    for (const Case c : {Case{"new", false, 1}, Case{"reconnect", true, 0}}) {
        SCOPED_TRACE(c.name);
        ServiceRig rig;
        rig.reader->connectFailure = AIUsageError::of(Kind::invalidSettings);
        rig.storeAccounts(c.stored ? std::vector{claudeDefault} : std::vector<AIUsageAccount>{});
        rig.folders.insert(claudeDefault.directory);
        AIUsageService& service = rig.make();
        Outcomes outcomes;
        service.connect(claudeDefault, outcomes.completion());
        rig.settle();
        EXPECT_EQ(outcomes.calls, std::vector<bool>{false});
        EXPECT_EQ(rig.reader->disconnects.size(), c.disconnects);
        EXPECT_EQ(service.accounts().size(), c.stored ? 1u : 0u);
        EXPECT_EQ(service.connectionError(),
                  "Claude\u2019s settings couldn\u2019t be safely updated. Check its settings.json.");
    }
}

// The work and the delivery of its result are run separately here, which puts the cancel exactly
// between them. A cancelled connection calls no completion and leaves no error, unlike a failed
// one.
TEST_F(Connections, ACancelledNewConnectionLeavesNothingBehind) {
    AIUsageService& service = make();
    service.connect(claudeDefault, outcomes.completion());
    rig.executor->runAll();  // the reader finished before the cancel arrived...
    service.cancelConnection();
    EXPECT_FALSE(service.isConnecting());
    QCoreApplication::sendPostedEvents();
    // ...so the obsolete result disconnects the account it half connected.
    EXPECT_EQ(rig.reader->disconnects, std::vector<Uuid>{claudeDefault.id});
    EXPECT_TRUE(service.accounts().empty());
    EXPECT_TRUE(outcomes.calls.empty());
    EXPECT_FALSE(service.connectionError());
}

// The cancel comes before the work starts this time, yet the outcome is the same as when it comes
// after: one disconnect, no account and no completion.
TEST_F(Connections, ALastMomentCancelCountsAsCancelled) {
    AIUsageService& service = make();
    service.connect(claudeDefault, outcomes.completion());
    service.cancelConnection();  // the token is cancelled before the worker runs
    rig.settle();
    EXPECT_TRUE(service.accounts().empty());
    EXPECT_TRUE(outcomes.calls.empty());
    EXPECT_EQ(rig.reader->disconnects, std::vector<Uuid>{claudeDefault.id});
}

TEST_F(Connections, AConnectionOutlivingTheServiceIsUndone) {
    make();
    rig.service->connect(claudeDefault, outcomes.completion());
    auto reader = rig.reader;
    rig.executor->runAll();  // only the result is pending when the service goes
    // Destroys the service while the result is still a posted event. Delivering it must still
    // disconnect the account, without the service and without calling the completion.
    rig.service.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reader->disconnects, std::vector<Uuid>{claudeDefault.id});
    EXPECT_TRUE(outcomes.calls.empty());
}

// Switching the service off ends a running connection as a cancel does: isConnecting() drops at
// once, before the queued work has run, and the completion stays silent.
TEST_F(Connections, DisablingCancelsTheConnection) {
    AIUsageService& service = make();
    service.connect(claudeDefault, outcomes.completion());
    service.setEnabled(false);
    EXPECT_FALSE(service.isConnecting());
    rig.settle();
    EXPECT_TRUE(service.accounts().empty());
    EXPECT_TRUE(outcomes.calls.empty());
}

TEST(AIUsageServiceRemoval, RemovingTheShownAccountShowsTheNextAndReadsIt) {
    ServiceRig rig;
    const auto a = ServiceRig::account(AIProvider::codex, "A", "/a");
    const auto b = ServiceRig::account(AIProvider::codex, "B", "/b");
    const auto c = ServiceRig::account(AIProvider::claude, "C", "/c");
    rig.storeAccounts({a, b, c});
    AIUsageService& service = rig.make();
    service.setEnabled(true);
    rig.settle();

    // The next account of the same provider is preferred, so removing A shows B although C is
    // stored too. Only when B goes does the selection cross over to Claude.
    service.remove(a);
    EXPECT_EQ(service.selected()->id, b.id);
    EXPECT_TRUE(service.isLoading());  // B has no reading: read at once
    rig.settle();
    service.remove(b);  // no Codex account left: Claude is shown
    EXPECT_EQ(service.selected()->id, c.id);
    EXPECT_TRUE(service.isLoading());
    // Checked without settling after the second removal: the reader is told to disconnect within
    // remove() itself, in the order of the calls.
    EXPECT_EQ(rig.reader->disconnects, (std::vector{a.id, b.id}));
    const auto stored = rig.store.recordValue(AIUsageService::accountsKey)->get<std::vector<AIUsageAccount>>();
    EXPECT_EQ(stored, std::vector{c});
}

TEST(AIUsageServiceRemoval, RemovalMidReadDropsTheLateResult) {
    ServiceRig rig;
    const auto a = ServiceRig::account(AIProvider::codex, "A", "/a");
    const auto b = ServiceRig::account(AIProvider::codex, "B", "/b");
    rig.storeAccounts({a, b});
    AIUsageService& service = rig.make();
    service.setEnabled(true);  // A's read is queued
    rig.executor->runNext();  // ...and finished, its result not yet applied
    service.remove(a);
    // Delivers A's finished reading after A is gone. It must bring back neither a snapshot nor a
    // loading entry, as no account would be left to own them.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(service.snapshots().count(a.id));
    EXPECT_FALSE(service.loading().count(a.id));
}

TEST(AIUsageServiceRemoval, ARefusedRemovalKeepsTheAccountAndShowsWhy) {
    ServiceRig rig;
    const auto c = ServiceRig::account(AIProvider::claude, "C", "/c");
    rig.storeAccounts({c});
    AIUsageService& service = rig.make();
    service.setEnabled(true);
    rig.settle();
    rig.reader->disconnectFailure = AIUsageError::of(Kind::settingsChanged);
    // The reader's refusal stops the removal before anything is dropped, so both the account and
    // its last reading stay and only the error is new.
    service.remove(c);
    EXPECT_EQ(service.accounts(), std::vector{c});
    EXPECT_TRUE(service.snapshot());
    EXPECT_EQ(service.connectionError(), "Claude\u2019s status line changed. Reconnect to restore usage updates.");
}

// Each detection reports the tools present when its work ran, not when its result is applied. The
// first sees only Codex, the second only Claude, and the results arrive in that order. The later
// one replaces the earlier as a whole; merging them would leave two entries, not one.
TEST(AIUsageServiceDetection, OverlappingDetectionsEndWithTheLaterToFinish) {
    ServiceRig rig;
    AIUsageService& service = rig.make();
    rig.tools[AIProvider::codex] = UsageCLI{AIProvider::codex, "/bin/codex", "codex 1"};
    service.detect();
    rig.executor->runNext();  // the first finishes with Codex only...
    rig.tools[AIProvider::claude] = UsageCLI{AIProvider::claude, "/bin/claude", "2.0"};
    rig.tools.erase(AIProvider::codex);
    service.detect();
    rig.settle();  // ...and the second with Claude only, applied last
    EXPECT_TRUE(service.didDetect());
    ASSERT_EQ(service.installed().size(), 1u);
    EXPECT_EQ(service.installed().at(AIProvider::claude).version, "2.0");
}
