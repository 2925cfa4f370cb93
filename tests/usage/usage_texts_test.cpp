/*
 * Compares the complete strings that the usage text functions produce for the card, the page and
 * the account rows. Functions that depend on the time take the present as an argument, so one
 * fixed moment and readings of a chosen age give the same text on every run. The reading helper
 * makes snapshots without windows, and tests that need windows build their own. Many of the values
 * sit right at a rounding step or an age limit, so a small change in either shows up as a
 * different string.
 */
#include <gtest/gtest.h>

#include "usage/usage_texts.h"

using namespace perchlight;

TEST(UsageTextsTest, CompactDurationRoundsMinutesUp) {
    // Seconds are rounded up to whole minutes, with one minute as the least, and at most two units
    // are shown. So 3599 s is 60 minutes and reads 1h 0m, 3700 s is 61.7 minutes and reads 1h 2m,
    // and 86399 s fills up to a whole day. A huge value is held at 36500 days.
    const std::pair<double, const char*> cases[] = {
        {0, "1m"},       {-30, "1m"},     {60, "1m"},   {61, "2m"},       {40, "1m"},       {3599, "1h 0m"},
        {3600, "1h 0m"}, {3700, "1h 2m"}, {900, "15m"}, {86399, "1d 0h"}, {90000, "1d 1h"}, {1e18, "36500d 0h"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(compactDuration(seconds), text) << seconds;
}

TEST(UsageTextsTest, UsedPercentAndPlan) {
    // A half goes up. Rounding halves to the even number, as printf usually does, would give 42
    // here.
    EXPECT_EQ(usedPercentText(42.5), "43");
    EXPECT_EQ(usedPercentText(42.49), "42");
    EXPECT_EQ(usedPercentText(0), "0");
    EXPECT_EQ(usedPercentText(100), "100");
    // The first letter of each word is raised and the rest are lowered, and a hyphen starts a new
    // word just as a space does. The last row needs case mapping beyond ASCII.
    const std::pair<const char*, const char*> plans[] = {{"max", "Max"},
                                                         {"PRO plan", "Pro Plan"},
                                                         {"team-enterprise", "Team-Enterprise"},
                                                         {"", ""},
                                                         {"énorme", "Énorme"}};
    for (const auto& [plan, text] : plans) EXPECT_EQ(capitalizedPlan(plan), text) << plan;
}

namespace {

const Date now = Date::fromUnix(1'700'000'000);

// Makes a reading taken `age` seconds before now; a negative age puts it in the future. With the
// defaults it carries no metrics at all.
AIUsageSnapshot reading(double age, std::optional<std::string> plan = std::nullopt,
                        std::optional<AIUsageCredits> credits = std::nullopt,
                        std::optional<double> cost = std::nullopt) {
    return AIUsageSnapshot::make("me@example.com", std::move(plan), {}, std::move(credits), std::nullopt, cost,
                                 std::nullopt, std::nullopt, now.adding(-age));
}

}  // namespace

TEST(UsageTextsTest, CardHeadlineHintAndAccountLine) {
    const auto account = AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Work", "/w", false, "/home/u");
    struct Case {
        const char* name;
        AIUsageCardFacts facts;
        const char* account;
        const char* headline;
        const char* hint;
    };
    // The facts are given in order: provider, account, reading, error, whether a check is running,
    // the account's index and the number of accounts. A running check outranks an error in the
    // headline, but the error outranks it in the hint. The index counts from zero, so 1 of 2 shows
    // as 2/2, and a sole account gets no counter.
    const Case cases[] = {
        {"no account", {AIProvider::codex}, "AI Usage", "Connect an account", "Add Codex or Claude in Settings."},
        {"reading Claude",
         {AIProvider::claude, account, std::nullopt, std::nullopt, true, 0, 1},
         "Work",
         "Checking usage\u2026",
         "Updates when you use Claude Code."},
        {"reading with an error",
         {AIProvider::claude, account, std::nullopt, "Oops", true, 1, 2},
         "Work \u00b7 2/2",
         "Checking usage\u2026",
         "Open Settings for details."},
        {"error",
         {AIProvider::claude, account, std::nullopt, "Oops", false, 0, 3},
         "Work \u00b7 1/3",
         "Check connection",
         "Open Settings for details."},
        {"Codex waiting",
         {AIProvider::codex, account, std::nullopt, std::nullopt, false, 0, 1},
         "Work",
         "Waiting for usage",
         "Refresh or open your dashboard."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cardAccountText(c.facts), c.account);
        EXPECT_EQ(cardHeadline(c.facts), c.headline);
        EXPECT_EQ(cardHint(c.facts), c.hint);
    }
}

TEST(UsageTextsTest, CardStatusText) {
    const auto account = AIUsageAccount::make(Uuid::random(), AIProvider::codex, "Work", "/w", false, "/home/u");
    const auto credits = AIUsageCredits::make("12.5", false, true);
    struct Case {
        const char* name;
        std::optional<AIUsageAccount> account;
        std::optional<AIUsageSnapshot> reading;
        std::string text;
    };
    // Age is judged before content: at 901 s, which rounds up to 16 minutes, the text gives the
    // age and hides both plan and credits, while at 900 s the plan still shows. In a fresh
    // reading, credits and the session cost each come before the plan. A reading from the future
    // counts as fresh.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, ""},
        {"no reading", account, std::nullopt, "Usage unavailable"},
        {"901 seconds old", account, reading(901, "pro", credits), "Updated 16m ago"},
        {"900 seconds old", account, reading(900, "pro"), "Pro"},
        {"credits before the plan", account, reading(0, "pro", credits), credits.description()},
        {"session cost", account, reading(0, "max", std::nullopt, 1.234), "Session est. $1.23"},
        {"nothing reported", account, reading(0), "Credits not reported"},
        {"from the future", account, reading(-5, "team plan"), "Team Plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Facts not listed keep their default values, so the rows differ only in account and
        // reading.
        AIUsageCardFacts facts{AIProvider::codex, c.account, c.reading};
        EXPECT_EQ(cardStatusText(facts, now), c.text);
    }
}

TEST(UsageTextsTest, WindowLinesAndBadge) {
    // The result of make is dereferenced unchecked, so `used` must lie within 0 to 100.
    const auto window = [](double used, std::optional<double> resetsIn) {
        std::optional<Date> at;
        if (resetsIn) at = now.adding(*resetsIn);
        return *AIUsageWindow::make("5h", "5h", used, at);
    };
    // The time left is rounded up to minutes like any other duration, so 30 seconds read as 1m.
    EXPECT_EQ(resetLineText(window(0, 30), now), "Resets in 1m");
    EXPECT_EQ(resetLineText(window(0, 90 * 60), now), "Resets in 1h 30m");
    EXPECT_EQ(resetLineText(window(0, 50 * 3600), now), "Resets in 2d 2h");
    EXPECT_EQ(resetLineText(window(0, std::nullopt), now), "Reset time unavailable");
    EXPECT_EQ(usedLineText(window(66.5, 1)), "67% used");
    EXPECT_EQ(providerBadgeText(0, 2), "1/2");
    // As a double, 0.005 lies slightly above the half, so it goes up.
    EXPECT_EQ(fixedTwoDecimals(0.005), "0.01");
}

TEST(UsageTextsTest, PageTexts) {
    EXPECT_EQ(cliStatus(UsageCLI{AIProvider::codex, "/bin/codex", "codex-cli 0.5"}, false), "codex-cli 0.5");
    // Without a tool, the second argument tells a finished check that found nothing from one still
    // to finish.
    EXPECT_EQ(cliStatus(std::nullopt, true), "CLI not found. Install it, then check again.");
    EXPECT_EQ(cliStatus(std::nullopt, false), "Checking for the CLI\u2026");

    // The label needs something other than white space, and the folder must start with "/" or
    // "~/". The folder is not trimmed first, so a leading space is refused, as is a tilde on its
    // own.
    const std::tuple<const char*, const char*, bool> connectable[] = {
        {"Work", "/home/u/.x", true}, {"Work", "~/x", true}, {"   ", "/x", false},   {"\t\n", "/x", false},
        {"Work", "x/y", false},       {"Work", "~", false},  {"Work", " /x", false}, {"Work", "", false},
    };
    for (const auto& [label, folder, ok] : connectable) EXPECT_EQ(canConnect(label, folder), ok) << label << folder;

    const Uuid id = *Uuid::parse("ABCDEF12-3456-4789-8ABC-DEF012345678");
    // The name ends in the first six digits of the id, in lower case.
    EXPECT_EQ(suggestedFolder(AIProvider::claude, "/home/u", id), "/home/u/.perchlight-claude-abcdef");
    // A home of "/" must not lead to a doubled slash.
    EXPECT_EQ(suggestedFolder(AIProvider::codex, "/", id), "/.perchlight-codex-abcdef");
}

TEST(UsageTextsTest, RowLines) {
    // The reset is 26 hours and 5 minutes away. It reads 1d 2h, since minutes are left out once
    // days are shown.
    const auto window = *AIUsageWindow::make("5h", "5h", 10, now.adding(26 * 3600 + 300));
    const auto withWindows = [&](double age) {
        return AIUsageSnapshot::make("me@example.com", "team plus", {window}, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, now.adding(-age));
    };
    EXPECT_EQ(rowStatusLine(withWindows(40), now), "Updated 1m ago");
    // 3700 s is past the 900 s limit, so the warning is added; exactly 900 s is not.
    EXPECT_EQ(rowStatusLine(withWindows(3700), now), "Updated 1h 2m ago \u00b7 May be out of date");
    EXPECT_EQ(rowStatusLine(withWindows(900), now), "Updated 15m ago");
    // A reading without any metrics gets this text in place of its age, even when it is brand new.
    EXPECT_EQ(rowStatusLine(reading(0), now), "Connected \u00b7 no metrics yet");
    EXPECT_EQ(identityLine(withWindows(0)), "me@example.com \u00b7 Team Plus");
    EXPECT_EQ(identityLine(reading(0)), "me@example.com");
    // The calendar time is passed in as finished text, so the expected line does not depend on the
    // machine's locale or time zone.
    EXPECT_EQ(rowResetLine(window, now, "Dec 17, 2026, 1:05 PM"), "Resets in 1d 2h \u00b7 Dec 17, 2026, 1:05 PM");

    EXPECT_EQ(rowDetailLines(reading(0)), std::vector<std::string>{"Credit balance not reported by this provider"});
    // The cost of 0.125 is an exact tie in binary and comes out as $0.12, the even digit, unlike
    // the percentages above, where a half goes up.
    auto full = AIUsageSnapshot::make("me", std::nullopt, {}, AIUsageCredits::make(std::nullopt, true, true), 3, 0.125,
                                      12.5, 100, now);
    EXPECT_EQ(rowDetailLines(full), (std::vector<std::string>{"Unlimited credits", "3 usage resets available",
                                                              "Estimated cost of the last active Claude session: $0.12",
                                                              "Gateway spend budget: $12.50 / $100.00"}));
    full.spendLimitUSD.reset();
    EXPECT_EQ(rowDetailLines(full).size(), 3u);  // spend needs both amounts
}
