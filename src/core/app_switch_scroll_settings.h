#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/app_switch_shortcut.h"

namespace perchlight {

// Which modifier key, held while scrolling over the corner, steps through all
// enabled cards and which one steps through the favourites. The two targets
// never share a key unless both are off.
class AppSwitchScrollSettings {
public:
    enum class Modifier { disabled, control, option, shift, command };
    enum class Target { apps, favorites };

    static constexpr std::array<Modifier, 5> allModifiers{Modifier::disabled, Modifier::control, Modifier::option,
                                                          Modifier::shift, Modifier::command};

    // The standard keys: Ctrl for cards, Alt for favourites.
    AppSwitchScrollSettings() = default;
    // When both targets are given the same key, favourites are turned off.
    AppSwitchScrollSettings(Modifier apps, Modifier favorites);
    static AppSwitchScrollSettings standard() { return {}; }

    Modifier apps() const { return apps_; }
    Modifier favorites() const { return favorites_; }
    Modifier modifier(Target target) const { return target == Target::apps ? apps_ : favorites_; }

    // Gives one target a key; when the other target held that key, the two swap.
    void set(Modifier modifier, Target target);

    // The target whose key the held modifiers select: apps first, then favourites.
    std::optional<Target> target(AppSwitchShortcut::Modifiers held) const;
    // Shift is ignored beside another key, so Control-Shift still matches
    // Control; two candidate keys held together match nothing.
    static bool matches(Modifier modifier, AppSwitchShortcut::Modifiers held);

    friend bool operator==(const AppSwitchScrollSettings&, const AppSwitchScrollSettings&) = default;

private:
    Modifier apps_ = Modifier::control;
    Modifier favorites_ = Modifier::option;
};

std::string_view toString(AppSwitchScrollSettings::Modifier modifier);  // "disabled", "control", ...
std::optional<AppSwitchScrollSettings::Modifier> scrollModifierFromString(std::string_view text);
std::string_view scrollModifierTitle(
    AppSwitchScrollSettings::Modifier modifier);  // "Off", "Ctrl", "Alt", "Shift", "Super"

// JSON form: {"apps": "control", "favorites": "option"}; both keys required,
// each one of the stored values. Reading applies the same-key rule.
void to_json(nlohmann::json& json, const AppSwitchScrollSettings& settings);
void from_json(const nlohmann::json& json, AppSwitchScrollSettings& settings);

}  // namespace perchlight
