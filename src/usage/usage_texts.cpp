/*
 * Turns usage records into the short strings that a card and a settings page display. No state is
 * kept: the current time, counts and formatted dates come in as arguments. The line builders share
 * a few formatters for money, percentages, durations and plan names, and where several facts could
 * fill one line, the order of the tests decides which one wins.
 */
#include "usage/usage_texts.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "core/unicode_text.h"

namespace perchlight {

std::string fixedTwoDecimals(double value) {
    // to_chars ignores the process locale, which Qt sets from the user's.
    char text[400];
    // No error check is needed: the largest double has 309 digits before the point, so with sign,
    // point and two decimals it takes 313 characters of the 400.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

std::string usedPercentText(double usedPercent) {
    return std::to_string(static_cast<long long>(std::round(usedPercent)));
}

std::string compactDuration(double seconds) {
    constexpr double cap = 52'560'000;  // minutes in 100 years of 365 days
    // Infinity of either sign and NaN become the cap, because the clamp and the integer cast below
    // cannot handle NaN. Rounding up makes 61 seconds 2 minutes.
    const double rounded = std::isfinite(seconds) ? std::ceil(seconds / 60) : cap;
    // Clamped while still a double, since casting a value outside the range of long long is
    // undefined.
    const long long m = static_cast<long long>(std::clamp(rounded, -cap, cap));
    // Minutes are dropped once days are shown: 1501 minutes is 1 day with 61 minutes left, hence
    // "1d 1h".
    if (m >= 1440) return std::to_string(m / 1440) + "d " + std::to_string((m % 1440) / 60) + "h";
    if (m >= 60) return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
    // Zero and negative durations also end here and read "1m", so a time that has just passed
    // still gives a usable text.
    return std::to_string(std::max(m, 1LL)) + "m";
}

std::string capitalizedPlan(const std::string& plan) {
    std::string result;
    bool wordStart = true;
    for (const char32_t c : unicode::decode(plan)) {
        const std::u32string one(1, c);
        // The separator itself stays in the output and only marks the next character as a word
        // start, so "PRO_max" becomes "Pro_Max".
        const bool space = c == U' ' || c == U'\t' || c == U'\n' || c == U'-' || c == U'_';
        result += wordStart ? unicode::upper(unicode::encode(one)) : unicode::lower(unicode::encode(one));
        wordStart = space;
    }
    return result;
}

}  // namespace perchlight

namespace perchlight {

std::string cardAccountText(const AIUsageCardFacts& facts) {
    if (!facts.account) return "AI Usage";
    if (facts.providerAccountCount < 2) return facts.account->label;
    return facts.account->label + " \u00b7 " + std::to_string(facts.accountIndex + 1) + "/" +
           std::to_string(facts.providerAccountCount);
}

std::string cardHeadline(const AIUsageCardFacts& facts) {
    if (!facts.account) return "Connect an account";
    // Tested before the error, so a retry after a failure shows as a check in progress.
    if (facts.loading) return "Checking usage\u2026";
    if (facts.error) return "Check connection";
    return "Waiting for usage";
}

std::string cardHint(const AIUsageCardFacts& facts) {
    if (!facts.account) return "Add Codex or Claude in Settings.";
    if (facts.error) return "Open Settings for details.";
    return facts.provider == AIProvider::claude ? "Updates when you use Claude Code."
                                                : "Refresh or open your dashboard.";
}

std::string cardStatusText(const AIUsageCardFacts& facts, Date now) {
    if (!facts.reading) return facts.account ? "Usage unavailable" : "";
    const AIUsageSnapshot& reading = *facts.reading;
    // Staleness comes first so that an old balance or cost is not shown as current. A reading
    // stamped later than now counts as age zero, which compactDuration prints as "1m".
    if (reading.isStale(now)) return "Updated " + compactDuration(std::max(0.0, now.since(reading.updatedAt))) + " ago";
    if (reading.credits) return reading.credits->description();
    if (reading.sessionCostUSD) {
        return "Session est. $" + fixedTwoDecimals(*reading.sessionCostUSD);
    }
    if (reading.plan) return capitalizedPlan(*reading.plan);
    return "Credits not reported";
}

std::string resetLineText(const AIUsageWindow& window, Date now) {
    if (!window.resetsAt) return "Reset time unavailable";
    return "Resets in " + compactDuration(window.resetsAt->since(now));
}

std::string usedLineText(const AIUsageWindow& window) { return usedPercentText(window.usedPercent) + "% used"; }

std::string providerBadgeText(std::size_t providerIndex, std::size_t providerCount) {
    return std::to_string(providerIndex + 1) + "/" + std::to_string(providerCount);
}

}  // namespace perchlight

namespace perchlight {

std::string cliStatus(const std::optional<UsageCLI>& installed, bool didDetect) {
    if (installed) return installed->version;
    return didDetect ? "CLI not found. Install it, then check again." : "Checking for the CLI\u2026";
}

bool canConnect(const std::string& label, const std::string& directory) {
    // Only the text is tested, not whether the folder exists; a bare "~" and "~name/x" are
    // refused.
    return !unicode::trimmedWhiteSpace(label).empty() && (directory.starts_with("/") || directory.starts_with("~/"));
}

std::string suggestedFolder(AIProvider provider, const std::string& home, const Uuid& random) {
    const std::string name = ".perchlight-" + toString(provider) + "-" + unicode::lower(random.text().substr(0, 6));
    return (home.ends_with("/") ? home : home + "/") + name;
}

std::string identityLine(const AIUsageSnapshot& snapshot) {
    if (!snapshot.plan) return snapshot.identity;
    return snapshot.identity + " \u00b7 " + capitalizedPlan(*snapshot.plan);
}

std::string rowStatusLine(const AIUsageSnapshot& snapshot, Date now) {
    if (!snapshot.hasMetrics()) return "Connected \u00b7 no metrics yet";
    std::string line = "Updated " + compactDuration(std::max(0.0, now.since(snapshot.updatedAt))) + " ago";
    if (snapshot.isStale(now)) line += " \u00b7 May be out of date";
    return line;
}

std::string rowResetLine(const AIUsageWindow& window, Date now, const std::string& formattedResetDate) {
    // Empty, unlike the card's resetLineText, which names the missing time.
    if (!window.resetsAt) return "";
    return "Resets in " + compactDuration(window.resetsAt->since(now)) + " \u00b7 " + formattedResetDate;
}

std::string rowNoWindowsText(AIProvider provider) {
    return provider == AIProvider::claude
               ? "Waiting for usage. Use this Claude Code profile normally; limits arrive after a request."
               : "No current usage windows reported. Refresh or check the dashboard.";
}

std::vector<std::string> rowDetailLines(const AIUsageSnapshot& snapshot) {
    std::vector<std::string> lines;
    // This line is present for every snapshot; the others are added only when their values were
    // reported. Presence is tested, not size, so a reported count of 0 gives "0 usage resets
    // available".
    lines.push_back(snapshot.credits ? snapshot.credits->description()
                                     : "Credit balance not reported by this provider");
    if (snapshot.availableResets)
        lines.push_back(std::to_string(*snapshot.availableResets) + " usage resets available");
    if (snapshot.sessionCostUSD)
        lines.push_back("Estimated cost of the last active Claude session: $" +
                        fixedTwoDecimals(*snapshot.sessionCostUSD));
    // A spend without its limit, or a limit without a spend, gives no line.
    if (snapshot.spendUsedUSD && snapshot.spendLimitUSD)
        lines.push_back("Gateway spend budget: $" + fixedTwoDecimals(*snapshot.spendUsedUSD) + " / $" +
                        fixedTwoDecimals(*snapshot.spendLimitUSD));
    return lines;
}

std::string installPageURL(AIProvider provider) {
    return provider == AIProvider::codex ? "https://developers.openai.com/codex/cli"
                                         : "https://code.claude.com/docs/en/quickstart";
}

}  // namespace perchlight
