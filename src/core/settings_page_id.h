#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/corner_app.h"

namespace perchlight {

// The pages of the settings window, in the order of listing them all (the
// sidebar shows them in its own order). Called "ID" because the settings kit's
// page widget is `SettingsPage`.
enum class SettingsPageID {
    general,
    apps,
    appearance,
    players,
    pomodoro,
    reminders,
    aiUsage,
    agents,
    systemStats,
    calendar,
    timer,
};

inline constexpr std::array<SettingsPageID, 11> allSettingsPages{
    SettingsPageID::general,     SettingsPageID::apps,      SettingsPageID::appearance, SettingsPageID::players,
    SettingsPageID::pomodoro,    SettingsPageID::reminders, SettingsPageID::aiUsage,    SettingsPageID::agents,
    SettingsPageID::systemStats, SettingsPageID::calendar,  SettingsPageID::timer,
};

// The page's title, which is also its stored value ("Media" for `players`).
std::string_view settingsPageTitle(SettingsPageID page);
// Exactly one of the eleven titles; nullopt for anything else.
std::optional<SettingsPageID> settingsPageFromTitle(std::string_view title);
std::string_view settingsPageSymbol(SettingsPageID page);
// The card a page configures: the card at the page's position minus 3; none
// for General, Apps and Appearance.
std::optional<CornerApp> settingsPageCornerApp(SettingsPageID page);
// The page that configures a card (the reverse of the above).
SettingsPageID settingsPageFor(CornerApp app);

}  // namespace perchlight
