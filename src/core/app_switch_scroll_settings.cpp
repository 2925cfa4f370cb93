/*
 * Decides from the held modifier keys which target a scroll steps through, and converts the choice
 * to and from JSON. The constructor and set() both keep the two targets on different keys unless
 * both are off, and target() builds on that: at most one of them can match. One table holds each
 * modifier's stored text and its shown title.
 */
#include "core/app_switch_scroll_settings.h"

#include <nlohmann/json.hpp>

#include "core/enum_texts.h"

namespace perchlight {

namespace {

using Modifier = AppSwitchScrollSettings::Modifier;
using Modifiers = AppSwitchShortcut::Modifiers;

struct ModifierInfo {
    std::string_view raw;
    std::string_view title;
};

// The rows stand in the order of the Modifier enum, since info() uses the enum value as the index.
constexpr std::array<ModifierInfo, 5> modifierInfos{{
    {"disabled", "Off"},
    {"control", "Ctrl"},
    {"option", "Alt"},
    {"shift", "Shift"},
    {"command", "Super"},
}};

constexpr auto scrollModifierTexts = enumTextsOfInfos<Modifier>(modifierInfos);

const ModifierInfo& info(Modifier modifier) { return modifierInfos[static_cast<std::size_t>(modifier)]; }

}  // namespace

AppSwitchScrollSettings::AppSwitchScrollSettings(Modifier apps, Modifier favorites)
    : apps_(apps), favorites_(favorites == apps ? Modifier::disabled : favorites) {}

void AppSwitchScrollSettings::set(Modifier modifier, Target target) {
    Modifier& chosen = target == Target::apps ? apps_ : favorites_;
    Modifier& other = target == Target::apps ? favorites_ : apps_;
    // The other target takes over the old key before it is overwritten: from the defaults,
    // set(option, apps) leaves apps on option and favourites on control.
    if (modifier != Modifier::disabled && other == modifier) other = chosen;
    chosen = modifier;
}

bool AppSwitchScrollSettings::matches(Modifier modifier, Modifiers held) {
    // Shift is dropped unless it is held alone: Control-Shift is 5 and becomes 1, which matches
    // control, while Control-Option stays 3 and matches nothing.
    const Modifiers relevant = held == Modifiers::shift() ? held : held.subtracting(Modifiers::shift());
    switch (modifier) {
    case Modifier::disabled: return false;
    case Modifier::control: return relevant == Modifiers::control();
    case Modifier::option: return relevant == Modifiers::option();
    case Modifier::command: return relevant == Modifiers::command();
    case Modifier::shift: return held == Modifiers::shift();
    }
    return false;
}

std::optional<AppSwitchScrollSettings::Target> AppSwitchScrollSettings::target(Modifiers held) const {
    if (matches(apps_, held)) return Target::apps;
    if (matches(favorites_, held)) return Target::favorites;
    return std::nullopt;
}

std::string_view toString(Modifier modifier) { return enumText(scrollModifierTexts, modifier); }

std::optional<Modifier> scrollModifierFromString(std::string_view text) {
    return enumFromText(scrollModifierTexts, text);
}

std::string_view scrollModifierTitle(Modifier modifier) { return info(modifier).title; }

void to_json(nlohmann::json& json, const AppSwitchScrollSettings& settings) {
    json = nlohmann::json{{"apps", toString(settings.apps())}, {"favorites", toString(settings.favorites())}};
}

void from_json(const nlohmann::json& json, AppSwitchScrollSettings& settings) {
    const auto read = [&json](const char* key) {
        return enumFromJson(scrollModifierTexts, json.at(key), "unknown scroll modifier");
    };
    const Modifier apps = read("apps");
    // Assigned only once both keys are read, so a missing one throws with settings unchanged.
    settings = AppSwitchScrollSettings(apps, read("favorites"));
}

}  // namespace perchlight
