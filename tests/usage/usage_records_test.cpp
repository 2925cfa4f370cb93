/*
 * Exercises the usage value types: factories that validate or tidy their input, the JSON forms,
 * the error type, the cancellation token and the account selection. Record tests go in through a
 * make function and compare the resulting fields; the JSON tests then send such values through
 * nlohmann's conversions and back. Selection tests pass a list of accounts to each call and check
 * how the stored choice is repaired or moved against it. The tests share constant ids, and one
 * changes HOME for the whole process and sets it again at its end.
 */
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "usage/usage_records.h"
#include "usage/usage_selection.h"

using namespace perchlight;
using nlohmann::json;

namespace {
// Uuid::parse gives an optional, so dereferencing it relies on these texts being valid ids. The
// upper-case spelling is also the one the JSON test expects back.
const Uuid idA = *Uuid::parse("00000000-0000-4000-8000-00000000000A");
const Uuid idB = *Uuid::parse("00000000-0000-4000-8000-00000000000B");
const Uuid idC = *Uuid::parse("00000000-0000-4000-8000-00000000000C");
const Uuid idD = *Uuid::parse("00000000-0000-4000-8000-00000000000D");

// Gives each id a folder of its own. Passing false for the default-configuration flag keeps it
// from being worked out from the path.
AIUsageAccount account(Uuid id, AIProvider provider) {
    return AIUsageAccount::make(id, provider, "Account", "/home/someone/.x-" + id.text(), false, "/home/someone");
}
}  // namespace

TEST(UsageRecordsTest, WindowAcceptsOnlyShareWithinZeroToHundred) {
    struct Case {
        double percent;
        bool made;
    };
    // Both ends of the range belong to it. NaN needs its own row because every ordering comparison
    // with it is false: a check written as "below 0 or above 100" would let it through.
    const Case cases[] = {{0, true},
                          {100, true},
                          {42.5, true},
                          {100.0001, false},
                          {-0.1, false},
                          {std::nan(""), false},
                          {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) EXPECT_EQ(AIUsageWindow::make("w", "W", c.percent).has_value(), c.made) << c.percent;
    // A reset time that is not finite makes the whole window fail; it is not merely left out.
    EXPECT_FALSE(AIUsageWindow::make("w", "W", 5, Date{std::numeric_limits<double>::infinity()}));
}

TEST(UsageRecordsTest, WindowIsCurrentUntilItsResetAndSnapshotStaleAfter900Seconds) {
    const Date now{1000};
    // Without a reset time a window counts as current. With one, it stops being current at the
    // very moment of the reset, so a reset equal to now is already over.
    EXPECT_TRUE(AIUsageWindow::make("a", "A", 1)->isCurrent(now));
    EXPECT_FALSE(AIUsageWindow::make("a", "A", 1, now)->isCurrent(now));
    EXPECT_TRUE(AIUsageWindow::make("a", "A", 1, now.adding(0.001))->isCurrent(now));

    // One window was reset a second ago, one resets in a minute and one has no reset time. Only
    // the first is dropped, and the other two keep their order.
    const auto snapshot = AIUsageSnapshot::make(
        "x", std::nullopt,
        {*AIUsageWindow::make("old", "Old", 1, now.adding(-1)), *AIUsageWindow::make("new", "New", 2, now.adding(60)),
         *AIUsageWindow::make("open", "Open", 3)},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, now);
    const auto current = snapshot.currentWindows(now);
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].id, "new");
    EXPECT_EQ(current[1].id, "open");
    // Unlike the window's reset, this limit is inclusive: at exactly 900 seconds the snapshot is
    // still fresh.
    EXPECT_FALSE(snapshot.isStale(now.adding(900)));
    EXPECT_TRUE(snapshot.isStale(now.adding(900.001)));
}

TEST(UsageRecordsTest, CreditsDescription) {
    struct Case {
        std::optional<std::string> balance;
        bool unlimited;
        bool hasCredits;
        std::string text;
    };
    // Unlimited wins over a balance, a usable balance wins over hasCredits, and hasCredits decides
    // between the last two texts. The balance is rounded to three decimals and trailing zeros go:
    // in 9.9996 the fourth decimal lifts .999 to 1.000, which carries into 10.
    const Case cases[] = {
        {"12.34567", false, true, "12.346 credits"},
        {"0.0005", false, false, "0.001 credits"},  // the half goes away from zero
        {"1.0005", false, false, "1.001 credits"},  // exact decimal, not binary rounding
        {"9.9996", false, false, "10 credits"},
        {"5", false, false, "5 credits"},
        {"5.000", false, false, "5 credits"},
        {"007.50", false, false, "7.5 credits"},
        {"1e3", false, true, "Credits available"},
        {std::string(41, '1'), false, false, "No credits available"},
        {"1,000", false, false, "No credits available"},
        {"12.5", true, true, "Unlimited credits"},
        {std::nullopt, false, true, "Credits available"},
        {std::nullopt, false, false, "No credits available"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIUsageCredits::make(c.balance, c.unlimited, c.hasCredits).description(), c.text)
            << c.balance.value_or("-");
    // Forty characters are still kept unchanged, while the 41 in the table above are refused.
    EXPECT_EQ(AIUsageCredits::make(std::string(40, '1'), false, false).balance, std::string(40, '1'));
    // An unusable balance is dropped when the value is made, so readers of the field find it empty
    // and never see the bad text.
    EXPECT_FALSE(AIUsageCredits::make("1e3", false, true).balance);
}

TEST(UsageRecordsTest, AccountNormalisesLabelAndFolder) {
    const std::string home = "/home/someone";
    // Passing nullopt asks make to work out the default-configuration flag. It comes out true
    // although the folder is written with a tilde and a trailing slash.
    const auto work = AIUsageAccount::make(idA, AIProvider::codex, "  Work\n", "~/.codex/", std::nullopt, home);
    EXPECT_EQ(work.label, "Work");
    // Every Unicode space and line break goes, also the rarer space separators.
    for (const char* space :
         {"\u1680", "\u2000", "\u2005", "\u200A", "\u202F", "\u205F", "\u3000", "\u2028", "\u00A0"}) {
        // The right end mixes a plain space with the Unicode one, so trimming has to go on until
        // neither kind is left.
        const std::string padded = std::string(space) + "Work " + space;
        EXPECT_EQ(AIUsageAccount::make(idA, AIProvider::codex, padded, "~/.codex", std::nullopt, home).label, "Work")
            << padded;
    }
    EXPECT_EQ(work.directory, "/home/someone/.codex");
    EXPECT_TRUE(work.usesDefaultConfiguration);
    // An explicit false stands, even for the default folder.
    EXPECT_FALSE(AIUsageAccount::make(idA, AIProvider::codex, "W", "~/.codex/", false, home).usesDefaultConfiguration);
    // The other tool's default folder is not this tool's default.
    EXPECT_FALSE(
        AIUsageAccount::make(idA, AIProvider::claude, "W", "~/.codex", std::nullopt, home).usesDefaultConfiguration);
    // The single dot goes, "b/.." cancels itself out and the doubled slash at the end is removed,
    // which leaves /a/c.
    EXPECT_EQ(AIUsageAccount::make(idA, AIProvider::claude, "W", "/a/./b/../c//", std::nullopt, home).directory,
              "/a/c");
    // Links are not resolved: only the text is standardised.
    EXPECT_EQ(standardizedPath("/tmp/../x/..", home), "/");
}

TEST(UsageRecordsTest, AccountJsonRoundTripsAndWorksOutMissingFlag) {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv.
    const std::string savedHome = ::getenv("HOME") ? ::getenv("HOME") : "/";
    ::setenv("HOME", "/home/someone", 1);
    // No home is passed here, nor can one be passed when decoding, so HOME has to be set before
    // either happens for the flag to come out as expected.
    const auto stored =
        AIUsageAccount::make(idA, AIProvider::claude, "Personal", "/home/someone/.claude", std::nullopt);
    const json encoded = stored;
    // The keys are in alphabetical order because nlohmann's default object is a sorted map,
    // whatever order they are assigned in.
    EXPECT_EQ(
        encoded.dump(),
        R"({"directory":"/home/someone/.claude","id":"00000000-0000-4000-8000-00000000000A","label":"Personal","provider":"claude","usesDefaultConfiguration":true})");
    EXPECT_EQ(encoded.get<AIUsageAccount>(), stored);

    // Decoding tidies its input as make does: the padded label is trimmed and the missing flag is
    // worked out from the folder, so the result equals the stored account.
    json withoutFlag = encoded;
    withoutFlag.erase("usesDefaultConfiguration");
    withoutFlag["label"] = " Personal ";
    EXPECT_EQ(withoutFlag.get<AIUsageAccount>(), stored);

    // These four keys are required; the flag is the one key that may be missing.
    for (const char* key : {"id", "provider", "label", "directory"}) {
        json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(missing.get<AIUsageAccount>(), json::exception) << key;
    }
    // An unknown provider name fails the decoding and does not fall back to a known provider.
    json wrongProvider = encoded;
    wrongProvider["provider"] = "gemini";
    EXPECT_THROW(wrongProvider.get<AIUsageAccount>(), json::exception);
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(UsageRecordsTest, SnapshotDropsNegativeAmountsAndJsonLeavesAbsentFieldsOut) {
    // The numbers are resets, session cost, spend used and spend limit. The -1, -0.5 and NaN each
    // become empty while the snapshot itself is still made, unlike a window, where a bad share
    // fails the whole value.
    const auto snapshot =
        AIUsageSnapshot::make("me", std::nullopt, {}, std::nullopt, -1, -0.5, std::nan(""), 3, Date{10});
    EXPECT_FALSE(snapshot.availableResets);
    EXPECT_FALSE(snapshot.sessionCostUSD);
    EXPECT_FALSE(snapshot.spendUsedUSD);
    EXPECT_EQ(snapshot.spendLimitUSD, 3);
    EXPECT_FALSE(snapshot.hasMetrics());  // a spend limit alone is no metric
    // A session cost of zero counts as a metric: what matters is that the amount is present, not
    // its size.
    EXPECT_TRUE(AIUsageSnapshot::make("me", {}, {}, {}, {}, 0.0, {}, {}, Date{}).hasMetrics());

    const json encoded = snapshot;
    // Absent fields have no key at all, not even a null, but an empty windows list is written. The
    // limit passed as 3 is held as a floating-point number and so prints as 3.0.
    EXPECT_EQ(encoded.dump(), R"({"identity":"me","spendLimitUSD":3.0,"updatedAt":10.0,"windows":[]})");

    const auto full = AIUsageSnapshot::make("me", "Pro", {*AIUsageWindow::make("five_hour", "5h", 42.5, Date{99})},
                                            AIUsageCredits::make("1.5", false, true), 2, 0.25, 1.0, 10.0, Date{5});
    // With every optional field filled, a field forgotten in either direction of the conversion
    // breaks the equality.
    EXPECT_EQ(json(full).get<AIUsageSnapshot>(), full);
    // Stored readings are taken as they stand, without range checks.
    const auto outOfRange =
        json::parse(R"({"identity":"x","windows":[{"id":"a","title":"A","usedPercent":140}],"updatedAt":1})");
    EXPECT_EQ(outOfRange.get<AIUsageSnapshot>().windows.at(0).usedPercent, 140);
    // JSON true must not pass for the number 1, neither as the time here nor as a window's share
    // below.
    EXPECT_THROW(json::parse(R"({"identity":"x","windows":[],"updatedAt":true})").get<AIUsageSnapshot>(),
                 json::exception);
    EXPECT_THROW(json::parse(R"({"identity":"x","windows":[{"id":"a","title":"A","usedPercent":true}],"updatedAt":1})")
                     .get<AIUsageSnapshot>(),
                 json::exception);
}

TEST(UsageRecordsTest, ErrorSentences) {
    EXPECT_EQ(AIUsageError::cliMissing(AIProvider::claude).sentence(), "Install the Claude CLI, then try again.");
    EXPECT_EQ(AIUsageError::of(AIUsageError::Kind::unsupported).sentence(),
              "This account doesn\u2019t expose subscription usage. Open its dashboard.");
    // A cancelled run has nothing to tell the user, so callers must be ready for an empty
    // optional.
    EXPECT_FALSE(AIUsageError::of(AIUsageError::Kind::cancelled).sentence());
    // Equality compares the provider as well as the kind.
    EXPECT_NE(AIUsageError::cliMissing(AIProvider::claude), AIUsageError::cliMissing(AIProvider::codex));
    EXPECT_EQ(AIUsageError::of(AIUsageError::Kind::timedOut), AIUsageError::of(AIUsageError::Kind::timedOut));
}

TEST(UsageRecordsTest, CancellationIsSeenOnAnyThread) {
    UsageCancellation token;
    EXPECT_NO_THROW(checkCancellation(token));
    // Joining before the second thread starts puts the cancel before the check, so the result does
    // not depend on timing.
    std::thread([&] { token.cancel(); }).join();
    // The exception is caught inside the thread because one that escapes a std::thread ends the
    // process.
    std::thread([&] {
        try {
            checkCancellation(token);
            ADD_FAILURE() << "not cancelled";
        } catch (const AIUsageFailure& failure) {
            EXPECT_EQ(failure.error().kind, AIUsageError::Kind::cancelled);
        }
    }).join();
}

TEST(UsageSelectionTest, WithoutAccountsBothProvidersAreOffered) {
    AIUsageSelection selection;
    EXPECT_EQ(AIUsageSelection::providers({}), (std::vector<AIProvider>{AIProvider::codex, AIProvider::claude}));
    EXPECT_FALSE(selection.selected({}));
    // With no accounts the step goes through both providers: from codex to claude, then past the
    // end and back to codex.
    selection.browseProviders(1, {});
    EXPECT_EQ(selection.provider, AIProvider::claude);
    selection.browseProviders(1, {});
    EXPECT_EQ(selection.provider, AIProvider::codex);
}

TEST(UsageSelectionTest, NormaliseAndBrowseWrapAround) {
    const std::vector<AIUsageAccount> claudeOnly{account(idD, AIProvider::claude)};
    AIUsageSelection selection;
    // Only claude has an account, so normalize moves the provider there and records that account
    // as its choice.
    selection.normalize(claudeOnly);
    EXPECT_EQ(selection.provider, AIProvider::claude);
    EXPECT_EQ(selection.accounts.at(AIProvider::claude), idD);
    // The list offers a single provider, so a step of any of these sizes or directions lands on it
    // again.
    for (int step : {1, -1, 5}) {
        selection.browseProviders(step, claudeOnly);
        EXPECT_EQ(selection.provider, AIProvider::claude);
    }

    const std::vector<AIUsageAccount> three{account(idA, AIProvider::codex), account(idB, AIProvider::codex),
                                            account(idC, AIProvider::codex), account(idD, AIProvider::claude)};
    struct Case {
        int step;
        Uuid expected;
    };
    // Steps wrap over the three codex accounts, starting at index 1: 1 gives index 2, 2 gives 3
    // and so 0, -1 gives 0, and -4 gives -3, which wraps to 0. The claude account is not counted.
    for (const Case c : {Case{1, idC}, Case{2, idA}, Case{-1, idA}, Case{-4, idA}}) {
        AIUsageSelection fromB;
        fromB.select(three[1]);
        fromB.browseAccounts(c.step, three);
        EXPECT_EQ(fromB.selected(three)->id, c.expected) << c.step;
        EXPECT_EQ(fromB.provider, AIProvider::codex);
    }
}

TEST(UsageSelectionTest, RepairsRemovedAccountAndSelectKeepsOtherEntry) {
    const std::vector<AIUsageAccount> accounts{account(idA, AIProvider::codex), account(idB, AIProvider::codex),
                                               account(idD, AIProvider::claude)};
    AIUsageSelection selection;
    selection.accounts[AIProvider::codex] = idC;  // removed meanwhile
    // selected already answers with the provider's first account while the map holds an id that is
    // gone; normalize then writes that same answer into the map.
    EXPECT_EQ(selection.selected(accounts)->id, idA);
    selection.normalize(accounts);
    EXPECT_EQ(selection.accounts.at(AIProvider::codex), idA);

    // Choosing a claude account leaves the codex entry alone, so going back to codex finds the
    // earlier choice.
    selection.select(accounts[2]);
    EXPECT_EQ(selection.provider, AIProvider::claude);
    EXPECT_EQ(selection.accounts.at(AIProvider::codex), idA);

    AIUsageSelection none;
    none.provider = AIProvider::claude;
    // The current provider has no accounts here, so the wrap-around would have a length of zero.
    // Browsing must stop before that and record nothing.
    none.browseAccounts(1, {account(idA, AIProvider::codex)});
    EXPECT_TRUE(none.accounts.empty());
}

TEST(UsageSelectionTest, StoredFormPairsProvidersWithIds) {
    AIUsageSelection selection;
    selection.provider = AIProvider::claude;
    selection.accounts = {{AIProvider::claude, idD}, {AIProvider::codex, idA}};
    const json stored = selection;
    EXPECT_EQ(stored["provider"], "claude");
    // The map is stored as one flat list of name, id, name, id, so two entries make four elements.
    EXPECT_EQ(stored["accounts"].size(), 4u);
    EXPECT_EQ(stored.get<AIUsageSelection>(), selection);

    const auto later = json::parse(R"({"provider":"codex","accounts":["codex","00000000-0000-4000-8000-00000000000A",
                                     "codex","00000000-0000-4000-8000-00000000000B"]})");
    EXPECT_EQ(later.get<AIUsageSelection>().accounts.at(AIProvider::codex), idB);  // the later pair wins
    // In turn: a name without its id, an unknown provider, an unreadable id and no accounts key.
    // Each fails the whole decoding, and no bad pair is skipped.
    for (const char* bad :
         {R"({"provider":"codex","accounts":["codex","00000000-0000-4000-8000-00000000000A","claude"]})",
          R"({"provider":"codex","accounts":["gemini","00000000-0000-4000-8000-00000000000A"]})",
          R"({"provider":"codex","accounts":["codex","not-a-uuid"]})", R"({"provider":"codex"})"})
        EXPECT_THROW(json::parse(bad).get<AIUsageSelection>(), json::exception) << bad;
}
