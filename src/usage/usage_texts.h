#pragma once

#include <optional>
#include <string>
#include <vector>

#include "usage/usage_records.h"
#include "usage/usage_tools.h"

namespace perchlight {

// The texts the AI Usage card, the mark and the settings page show; pure, so
// that the views only draw them.

// A used share rounded to a whole number, halves away from zero ("43" for 42.5).
std::string usedPercentText(double usedPercent);

// "$%.2f"'s digits in the C locale, whatever locale the process runs in.
std::string fixedTwoDecimals(double value);

// A short duration: whole minutes rounded up (at least one), then "2h 5m" or
// "3d 4h"; capped at 100 years.
std::string compactDuration(double seconds);

// A plan with each word's first letter in upper case and the rest in lower case.
std::string capitalizedPlan(const std::string& plan);

}  // namespace perchlight

namespace perchlight {

// What the AI Usage card shows of the service at one moment.
struct AIUsageCardFacts {
    AIProvider provider = AIProvider::codex;
    std::optional<AIUsageAccount> account;  // the shown account
    std::optional<AIUsageSnapshot> reading;  // its reading
    std::optional<std::string> error;  // its last error
    bool loading = false;  // a read of it runs
    std::size_t accountIndex = 0;  // within its provider
    std::size_t providerAccountCount = 0;
};

// "AI Usage" without an account; the label, with " · 2/3" when the provider
// has more than one account.
std::string cardAccountText(const AIUsageCardFacts& facts);
std::string cardHeadline(const AIUsageCardFacts& facts);
std::string cardHint(const AIUsageCardFacts& facts);
// The status row: age of a stale reading, credits, session cost, plan.
std::string cardStatusText(const AIUsageCardFacts& facts, Date now);
// "Resets in 2h 5m", or "Reset time unavailable".
std::string resetLineText(const AIUsageWindow& window, Date now);
// "43% used".
std::string usedLineText(const AIUsageWindow& window);
// "1/2": the provider's place among the offered providers.
std::string providerBadgeText(std::size_t providerIndex, std::size_t providerCount);

}  // namespace perchlight

namespace perchlight {

// --- The settings page

// The tool's version when found, else whether detection has finished.
std::string cliStatus(const std::optional<UsageCLI>& installed, bool didDetect);
// A name that is not blank and a folder that begins with "/" or "~/".
bool canConnect(const std::string& label, const std::string& directory);
// "<home>/.perchlight-<provider>-<6 lower-case hex digits>".
std::string suggestedFolder(AIProvider provider, const std::string& home, const Uuid& random);
// The identity, with " · " and the capitalised plan when there is one.
std::string identityLine(const AIUsageSnapshot& snapshot);
// "Updated 1m ago", with " · May be out of date" past 900 seconds, or
// "Connected · no metrics yet".
std::string rowStatusLine(const AIUsageSnapshot& snapshot, Date now);
// "Resets in 1d 2h · " and the reset date as `formatDate` writes it.
std::string rowResetLine(const AIUsageWindow& window, Date now, const std::string& formattedResetDate);
std::string rowNoWindowsText(AIProvider provider);
// The optional lines under the windows: credits, resets, session cost, spend.
std::vector<std::string> rowDetailLines(const AIUsageSnapshot& snapshot);
// The page's link for a missing tool.
std::string installPageURL(AIProvider provider);

}  // namespace perchlight
