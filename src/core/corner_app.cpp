/*
 * Holds the fixed texts of the corner's cards and looks them up by enumerator. One table feeds
 * everything: the names, symbols and summaries are read from it by index, and the text table used
 * for string and JSON conversion is built from it at compile time. All of it is constant, so the
 * functions keep no state and the returned views of these literals stay valid for the whole run.
 */
#include "core/corner_app.h"

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"

namespace perchlight {

namespace {

struct CornerAppInfo {
    std::string_view raw;
    std::string_view name;
    std::string_view symbol;
    std::string_view summary;
};

// Rows must follow the declaration order of CornerApp, because info() uses the enumerator's value
// as the index. Swapping two rows would give both cards the other's name, symbol and summary.
constexpr std::array<CornerAppInfo, 8> cornerAppInfos{{
    {"media", "Media", "waveform", "Music and browser playback."},
    {"pomodoro", "Pomodoro", "timer", "Focus and break timers."},
    {"reminders", "Reminders", "checklist", "Lists and tasks from your calendar folder."},
    {"aiUsage", "AI Usage", "chart.bar", "Codex and Claude account usage."},
    {"agents", "Agents", "terminal", "Agent status and replies through Kestrix."},
    {"systemStats", "System Stats", "gauge.with.dots.needle.50percent",
     "CPU, memory, disk space, and network activity."},
    {"calendar", "Calendar", "calendar", "Calendar events, overlaps, and meeting links."},
    {"timer", "Timer", "stopwatch", "A kitchen timer with a silent warning light."},
}};

constexpr auto cornerAppTexts = enumTextsOfInfos<CornerApp>(cornerAppInfos);

// Needs a declared enumerator: calendar has the value 6 and reads the seventh row.
const CornerAppInfo& info(CornerApp app) { return cornerAppInfos[static_cast<std::size_t>(app)]; }

}  // namespace

std::string_view toString(CornerApp app) { return enumText(cornerAppTexts, app); }

std::optional<CornerApp> cornerAppFromString(std::string_view text) { return enumFromText(cornerAppTexts, text); }

std::string_view cornerAppName(CornerApp app) { return info(app).name; }
std::string_view cornerAppSymbol(CornerApp app) { return info(app).symbol; }
std::string_view cornerAppSummary(CornerApp app) { return info(app).summary; }

std::string_view cornerAppSummary(CornerApp app, bool desktopCalendars) {
    // Reminders is the one card whose line depends on the flag.
    if (app == CornerApp::reminders && desktopCalendars) return "Lists and tasks from your desktop calendars.";
    return cornerAppSummary(app);
}

void to_json(nlohmann::json& json, CornerApp app) { enumToJson(cornerAppTexts, json, app); }

void from_json(const nlohmann::json& json, CornerApp& app) {
    app = enumFromJson(cornerAppTexts, json, "unknown corner app");
}

}  // namespace perchlight
