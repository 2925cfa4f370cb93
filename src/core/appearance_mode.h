#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace perchlight {

// Light, dark, or whatever the desktop uses, for the corner and the app's windows.
enum class AppearanceMode { system, light, dark };

inline constexpr std::array<AppearanceMode, 3> allAppearanceModes{AppearanceMode::system, AppearanceMode::light,
                                                                  AppearanceMode::dark};

inline std::string_view toString(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light: return "light";
    case AppearanceMode::dark: return "dark";
    case AppearanceMode::system: break;
    }
    return "system";
}

inline std::optional<AppearanceMode> appearanceModeFromString(std::string_view text) {
    for (const AppearanceMode mode : allAppearanceModes) {
        if (toString(mode) == text) return mode;
    }
    return std::nullopt;
}

}  // namespace perchlight
