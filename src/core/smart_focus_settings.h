#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/corner_app.h"

namespace perchlight {

// What Smart Focus may do for one card.
enum class SmartFocusMode { off, peek };

inline constexpr std::array<SmartFocusMode, 2> allSmartFocusModes{SmartFocusMode::off, SmartFocusMode::peek};

std::string_view toString(SmartFocusMode mode);  // "off", "peek"
// Exactly "off" and "peek"; nullopt otherwise (the stored "indicator" is a
// reading rule of the JSON form, not a raw value).
std::optional<SmartFocusMode> smartFocusModeFromString(std::string_view text);
std::string_view smartFocusModeTitle(SmartFocusMode mode);  // "Off", "Peek"

// Written as "off" or "peek". Read from "off", "peek" or the older "indicator"
// (which reads as off); any other string throws "Unknown Smart Focus mode: <value>".
void to_json(nlohmann::json& json, SmartFocusMode mode);
void from_json(const nlohmann::json& json, SmartFocusMode& mode);

// The user's Smart Focus settings; the default record is Smart Focus off.
struct SmartFocusSettings {
    bool enabled = false;
    // Per-card mode keyed by the card's stored value ("media", "agents", ...).
    std::map<std::string, SmartFocusMode> modes;
    // The card the user asked to stay on; no preview starts while it is set.
    std::optional<CornerApp> heldApp;
    bool peekTimerWarning = false;
    // Media sources whose playback starts no preview.
    std::set<std::string> excludedMediaSources;

    // The only cards that take part, in the order the settings list them.
    static constexpr std::array<CornerApp, 6> supportedApps{CornerApp::media,    CornerApp::agents,
                                                            CornerApp::timer,    CornerApp::pomodoro,
                                                            CornerApp::calendar, CornerApp::reminders};
    static bool isSupported(CornerApp app);

    // off for an unsupported card; else the stored mode; else peek.
    SmartFocusMode mode(CornerApp app) const;
    void setMode(CornerApp app, SmartFocusMode mode) { modes[std::string(toString(app))] = mode; }

    friend bool operator==(const SmartFocusSettings&, const SmartFocusSettings&) = default;
};

// Stored form: an object with "enabled", "modes", "heldApp" (left out when
// none), "peekTimerWarning" and "excludedMediaSources". Every key but
// "heldApp" is required with its JSON type; any failure throws, and the
// settings store then uses the default record. Other keys are ignored.
void to_json(nlohmann::json& json, const SmartFocusSettings& settings);
void from_json(const nlohmann::json& json, SmartFocusSettings& settings);

}  // namespace perchlight
