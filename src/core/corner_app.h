#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace perchlight {

// The eight cards the corner can show. The declaration order is the order of
// every list, menu and switching cycle, so sets of cards iterate in it too.
enum class CornerApp { media, pomodoro, reminders, aiUsage, agents, systemStats, calendar, timer };

inline constexpr std::array<CornerApp, 8> allCornerApps{
    CornerApp::media,  CornerApp::pomodoro,    CornerApp::reminders, CornerApp::aiUsage,
    CornerApp::agents, CornerApp::systemStats, CornerApp::calendar,  CornerApp::timer,
};

// The stored value ("media", "aiUsage", ...), also used as a menu identifier.
std::string_view toString(CornerApp app);
// Exactly the eight stored values, case-sensitive; nullopt for anything else.
std::optional<CornerApp> cornerAppFromString(std::string_view text);

std::string_view cornerAppName(CornerApp app);  // "AI Usage"
std::string_view cornerAppSymbol(CornerApp app);  // icon name
std::string_view cornerAppSummary(CornerApp app);  // one line for the settings
// The same line naming where the Reminders read: the desktop's calendars or
// the calendar folder.
std::string_view cornerAppSummary(CornerApp app, bool desktopCalendars);

// JSON form: the stored value as a string; any other value fails to decode.
void to_json(nlohmann::json& json, CornerApp app);
void from_json(const nlohmann::json& json, CornerApp& app);

}  // namespace perchlight
