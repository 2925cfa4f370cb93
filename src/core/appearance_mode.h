/*
 * Ties each appearance mode to its lower-case text, with one table serving both directions so that
 * writing and reading cannot drift apart.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/enum_texts.h"

namespace perchlight {

// Light, dark, or whatever the desktop uses, for the corner and the app's windows.
enum class AppearanceMode { system, light, dark };

inline constexpr std::array<AppearanceMode, 3> allAppearanceModes{AppearanceMode::system, AppearanceMode::light,
                                                                  AppearanceMode::dark};

// A new mode needs a row here and an entry in allAppearanceModes, with both array sizes raised to
// match.
inline constexpr EnumTexts<AppearanceMode, 3> appearanceModeTexts{
    {{AppearanceMode::system, "system"}, {AppearanceMode::light, "light"}, {AppearanceMode::dark, "dark"}}};

inline std::string_view toString(AppearanceMode mode) { return enumText(appearanceModeTexts, mode); }

inline std::optional<AppearanceMode> appearanceModeFromString(std::string_view text) {
    return enumFromText(appearanceModeTexts, text);
}

}  // namespace perchlight
