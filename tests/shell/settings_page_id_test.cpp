/*
 * Checks that page titles lead back to their pages, and that corner apps and their settings pages
 * map to each other.
 */
#include <gtest/gtest.h>

#include "core/settings_page_id.h"

namespace perchlight {
namespace {

TEST(SettingsPageID, TitlesRoundTripAndCardPagesMapByPosition) {
    for (SettingsPageID page : allSettingsPages) EXPECT_EQ(settingsPageFromTitle(settingsPageTitle(page)), page);
    EXPECT_EQ(settingsPageTitle(SettingsPageID::players), "Media");
    // Lookup goes by the exact title: the enumerator is players but its title is "Media", and
    // "general" fails on its lower-case first letter.
    EXPECT_EQ(settingsPageFromTitle("Players"), std::nullopt);
    EXPECT_EQ(settingsPageFromTitle("general"), std::nullopt);

    // These two pages belong to no card.
    EXPECT_EQ(settingsPageCornerApp(SettingsPageID::general), std::nullopt);
    EXPECT_EQ(settingsPageCornerApp(SettingsPageID::appearance), std::nullopt);
    for (CornerApp app : allCornerApps) {
        EXPECT_EQ(settingsPageCornerApp(settingsPageFor(app)), app);
        EXPECT_EQ(settingsPageTitle(settingsPageFor(app)), cornerAppName(app));
    }
    EXPECT_EQ(settingsPageSymbol(SettingsPageID::systemStats), "gauge.with.dots.needle.50percent");
}

}  // namespace
}  // namespace perchlight
