#include <gtest/gtest.h>

#include "usage/usage_texts.h"

using namespace perchlight;

TEST(UsageTextsTest, CompactDurationRoundsMinutesUp) {
    const std::pair<double, const char*> cases[] = {
        {0, "1m"},          {-30, "1m"},         {60, "1m"},          {61, "2m"},
        {40, "1m"},         {3599, "1h 0m"},     {3600, "1h 0m"},     {3700, "1h 2m"},
        {900, "15m"},       {86399, "1d 0h"},    {90000, "1d 1h"},    {1e18, "36500d 0h"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(compactDuration(seconds), text) << seconds;
}

TEST(UsageTextsTest, UsedPercentAndPlan) {
    EXPECT_EQ(usedPercentText(42.5), "43");
    EXPECT_EQ(usedPercentText(42.49), "42");
    EXPECT_EQ(usedPercentText(0), "0");
    EXPECT_EQ(usedPercentText(100), "100");
    const std::pair<const char*, const char*> plans[] = {
        {"max", "Max"}, {"PRO plan", "Pro Plan"}, {"team-enterprise", "Team-Enterprise"}, {"", ""}, {"énorme", "Énorme"}};
    for (const auto& [plan, text] : plans) EXPECT_EQ(capitalizedPlan(plan), text) << plan;
}
