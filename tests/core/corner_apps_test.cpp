/*
 * Exercises a set of enabled corner cards and the one card selected among them. Construction
 * repairs a selection that is not enabled, and setEnabled, select and cycle carry on from there.
 * Reading JSON and unnormalized skip that repair, so the tests also start from selections outside
 * the set.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/corner_apps.h"

using namespace perchlight;

namespace {
using enum CornerApp;
}

TEST(CornerAppsTest, NormalisesTheSelectionOnConstruction) {
    struct Case {
        std::set<CornerApp> enabled;
        std::optional<CornerApp> selected;
        std::optional<CornerApp> expected;
    };
    // Agents comes before timer in card order, so the disabled media falls back to agents; an
    // empty set leaves nothing to select.
    const Case cases[] = {
        {{timer, agents}, media, agents},
        {{timer, agents}, timer, timer},
        {{timer, agents}, std::nullopt, agents},
        {{}, media, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CornerApps(c.enabled, c.selected).selected, c.expected);
    EXPECT_EQ(CornerApps({timer, media, calendar}, std::nullopt).ordered(), (std::vector{media, calendar, timer}));
    EXPECT_EQ(CornerApps::standard(), CornerApps({media, pomodoro}, media));
}

TEST(CornerAppsTest, EnablingDisablingSelectingAndCycling) {
    CornerApps apps({media, reminders, timer}, reminders);
    apps.setEnabled(reminders, false);
    EXPECT_EQ(apps.selected, media);
    apps.select(pomodoro);
    EXPECT_EQ(apps.selected, media);
    apps.setEnabled(calendar, true);
    EXPECT_EQ(apps.selected, media);
    // Timer is last of media, calendar, timer, so cycling wraps to media and then reaches
    // calendar.
    apps.select(timer);
    apps.cycle();
    EXPECT_EQ(apps.selected, media);
    apps.cycle();
    EXPECT_EQ(apps.selected, calendar);

    apps.setEnabled(media, false);
    apps.setEnabled(calendar, false);
    apps.setEnabled(timer, false);
    EXPECT_TRUE(apps.enabled.empty());
    EXPECT_EQ(apps.selected, std::nullopt);
    apps.cycle();
    EXPECT_EQ(apps.selected, std::nullopt);

    // With nothing selected, turning a card on selects the first enabled card.
    CornerApps stale = CornerApps::unnormalized({media}, std::nullopt);
    stale.setEnabled(timer, true);
    EXPECT_EQ(stale.selected, media);

    CornerApps single({agents}, agents);
    single.cycle();
    EXPECT_EQ(single.selected, agents);
    // Media has no place in the enabled set to step from, so cycle lands on the first enabled
    // card.
    CornerApps outside = CornerApps::unnormalized({agents, timer}, media);
    outside.cycle();
    EXPECT_EQ(outside.selected, agents);
}

TEST(CornerAppsTest, JsonFormRoundTripsAndKeepsAStoredSelection) {
    const CornerApps samples[] = {CornerApps::standard(), CornerApps({timer, aiUsage, systemStats}, timer),
                                  CornerApps(), CornerApps::unnormalized({media}, timer)};
    for (const auto& apps : samples) {
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(apps).dump()).get<CornerApps>(), apps);
    }
    EXPECT_EQ(nlohmann::json(CornerApps::standard()),
              nlohmann::json::parse(R"({"enabled":["media","pomodoro"],"selected":"media"})"));
    EXPECT_FALSE(nlohmann::json(CornerApps()).contains("selected"));

    // Reading keeps the stored timer although only media is enabled; repairing it here would break
    // the round trip of the last sample above.
    const auto stored = nlohmann::json::parse(R"({"enabled":["media"],"selected":"timer"})").get<CornerApps>();
    EXPECT_EQ(stored.selected, timer);
    EXPECT_EQ(stored.enabled, std::set{media});
    // The repeated timer collapses in the set, and a missing selection stays empty instead of
    // becoming media.
    EXPECT_EQ(nlohmann::json::parse(R"({"enabled":["timer","media","timer"]})").get<CornerApps>(),
              CornerApps::unnormalized({media, timer}, std::nullopt));

    // Unknown names, a missing or non-array enabled and a non-object all throw; a bad entry is not
    // skipped.
    for (const char* text : {R"({"enabled":["media","Music"]})", R"({"selected":"media"})", R"({"enabled":"media"})",
                             R"({"enabled":["media"],"selected":"nope"})", R"([])"}) {
        EXPECT_THROW((void)nlohmann::json::parse(text).get<CornerApps>(), nlohmann::json::exception) << text;
    }
}
