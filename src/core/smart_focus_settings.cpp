/*
 * Looks up the Smart Focus choice for a card and carries the settings to and from JSON. mode
 * combines the fixed list of supported cards with the stored entries, while SmartFocusMode has its
 * own pair of JSON functions built on smartFocusModeTexts. Reading a record is all or nothing:
 * from_json fills a separate one and hands it over only at the end.
 */
#include "core/smart_focus_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"

namespace perchlight {

namespace {
constexpr EnumTexts<SmartFocusMode, 2> smartFocusModeTexts{
    {{SmartFocusMode::off, "off"}, {SmartFocusMode::peek, "peek"}}};
}  // namespace

std::string_view toString(SmartFocusMode mode) { return enumText(smartFocusModeTexts, mode); }

std::optional<SmartFocusMode> smartFocusModeFromString(std::string_view text) {
    return enumFromText(smartFocusModeTexts, text);
}

std::string_view smartFocusModeTitle(SmartFocusMode mode) { return mode == SmartFocusMode::off ? "Off" : "Peek"; }

void to_json(nlohmann::json& json, SmartFocusMode mode) { enumToJson(smartFocusModeTexts, json, mode); }

void from_json(const nlohmann::json& json, SmartFocusMode& mode) {
    const auto text = json.get<std::string>();
    // The text table has no entry for this word, so it must be caught before enumFromJson sees it.
    if (text == "indicator") {
        mode = SmartFocusMode::off;  // an older setting that no longer exists
        return;
    }
    mode = enumFromJson(smartFocusModeTexts, json, "Unknown Smart Focus mode");
}

bool SmartFocusSettings::isSupported(CornerApp app) {
    return std::find(supportedApps.begin(), supportedApps.end(), app) != supportedApps.end();
}

SmartFocusMode SmartFocusSettings::mode(CornerApp app) const {
    // Tested first, so an entry stored for an unsupported card has no effect. enabled plays no
    // part in this result.
    if (!isSupported(app)) return SmartFocusMode::off;
    const auto stored = modes.find(std::string(toString(app)));
    return stored == modes.end() ? SmartFocusMode::peek : stored->second;
}

void to_json(nlohmann::json& json, const SmartFocusSettings& settings) {
    json = nlohmann::json::object();
    json["enabled"] = settings.enabled;
    json["modes"] = nlohmann::json::object();
    for (const auto& [app, mode] : settings.modes) json["modes"][app] = mode;
    if (settings.heldApp) json["heldApp"] = *settings.heldApp;
    json["peekTimerWarning"] = settings.peekTimerWarning;
    json["excludedMediaSources"] = settings.excludedMediaSources;
}

namespace {

// Expects json to be an object. The reference points into it, and a null value counts as found, so
// the caller's get or type test is what rejects it.
const nlohmann::json& required(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end())
        throw nlohmann::json::out_of_range::create(403, std::string("key '") + key + "' not found", &json);
    return *found;
}

}  // namespace

void from_json(const nlohmann::json& json, SmartFocusSettings& settings) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "Smart Focus settings must be an object", &json);
    SmartFocusSettings read;
    read.enabled = required(json, "enabled").get<bool>();

    const auto& modes = required(json, "modes");
    if (!modes.is_object()) throw nlohmann::json::type_error::create(302, "modes must be an object", &json);
    // Keys are taken as they stand, even when they name no card, and to_json writes them back.
    // Each value must be readable as a mode, or the whole read fails.
    for (const auto& [app, mode] : modes.items()) read.modes[app] = mode.get<SmartFocusMode>();

    if (const auto held = json.find("heldApp"); held != json.end() && !held->is_null()) {
        read.heldApp = held->get<CornerApp>();
    }
    read.peekTimerWarning = required(json, "peekTimerWarning").get<bool>();

    const auto& sources = required(json, "excludedMediaSources");
    if (!sources.is_array())
        throw nlohmann::json::type_error::create(302, "excludedMediaSources must be an array", &json);
    // The set folds repeated sources into one.
    for (const auto& source : sources) read.excludedMediaSources.insert(source.get<std::string>());

    settings = std::move(read);
}

}  // namespace perchlight
