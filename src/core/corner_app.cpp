#include "core/corner_app.h"

#include <nlohmann/json.hpp>

namespace perchlight {

namespace {

struct CornerAppInfo {
    std::string_view raw;
    std::string_view name;
    std::string_view symbol;
    std::string_view summary;
};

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

const CornerAppInfo& info(CornerApp app) { return cornerAppInfos[static_cast<std::size_t>(app)]; }

}  // namespace

std::string_view toString(CornerApp app) { return info(app).raw; }

std::optional<CornerApp> cornerAppFromString(std::string_view text) {
    for (const CornerApp app : allCornerApps) {
        if (info(app).raw == text) return app;
    }
    return std::nullopt;
}

std::string_view cornerAppName(CornerApp app) { return info(app).name; }
std::string_view cornerAppSymbol(CornerApp app) { return info(app).symbol; }
std::string_view cornerAppSummary(CornerApp app) { return info(app).summary; }

void to_json(nlohmann::json& json, CornerApp app) { json = std::string(toString(app)); }

void from_json(const nlohmann::json& json, CornerApp& app) {
    const auto parsed = cornerAppFromString(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown corner app: " + json.get<std::string>(), &json);
    app = *parsed;
}

}  // namespace perchlight
