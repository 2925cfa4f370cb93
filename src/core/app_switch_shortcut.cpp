#include "core/app_switch_shortcut.h"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/unicode_text.h"

namespace perchlight {

namespace {

using Modifiers = AppSwitchShortcut::Modifiers;

constexpr char32_t tab = 0x09;
constexpr char32_t returnKey = 0x0D;
constexpr char32_t deleteKey = 0x7F;
constexpr char32_t backspace = 0x08;
constexpr char32_t space = 0x20;
constexpr char32_t backTab = 0x19;
constexpr char32_t firstFunctionKey = 0xF704;  // F1
constexpr char32_t lastFunctionKey = 0xF726;  // F35

// Keys by the names Linux desktops print them with (Qt's native key text).
// Backspace is stored as U+007F (U+0008 is read as Backspace too); the
// forward Delete key has a private-use code point of its own.
const std::array<std::pair<char32_t, const char*>, 18> namedKeys{{
    {tab, "Tab"},
    {returnKey, "Return"},
    {deleteKey, "Backspace"},
    {backspace, "Backspace"},
    {space, "Space"},
    {0xF700, "Up"},
    {0xF701, "Down"},
    {0xF702, "Left"},
    {0xF703, "Right"},
    {0xF727, "Ins"},
    {0xF728, "Del"},
    {0xF729, "Home"},
    {0xF72B, "End"},
    {0xF72C, "PgUp"},
    {0xF72D, "PgDown"},
    {0xF72E, "Print"},
    {0xF72F, "ScrollLock"},
    {0xF730, "Pause"},
}};

// The keys that the app's own commands and the standard editing commands
// take with Ctrl alone (Ctrl plays the part here that Command plays on other
// systems) or with Super alone: Quit is Ctrl+Q and Settings Ctrl+, in the
// app's menus, and a shortcut on one of them would silence both.
const std::u32string reservedKeys = U"qwhm,zxcva\t ";

}  // namespace

AppSwitchShortcut::AppSwitchShortcut(std::string keyText, Modifiers keyModifiers) : modifiers(keyModifiers) {
    key = keyText == unicode::encode(std::u32string(1, backTab)) ? std::string("\t") : unicode::lower(keyText);
}

AppSwitchShortcut AppSwitchShortcut::stored(std::string key, Modifiers modifiers) {
    AppSwitchShortcut shortcut;
    shortcut.key = std::move(key);
    shortcut.modifiers = modifiers;
    return shortcut;
}

AppSwitchShortcut AppSwitchShortcut::standard() { return stored("\t", Modifiers::control() | Modifiers::option()); }

std::optional<std::string> AppSwitchShortcut::validationMessage() const {
    if (unicode::graphemeCount(key) != 1 || modifiers.rawValue < 0 || modifiers.rawValue > 15) {
        return "Choose a single key with modifiers.";
    }
    const Modifiers essential = modifiers & (Modifiers::control() | Modifiers::option() | Modifiers::command());
    if (essential.isEmpty()) return "Include Ctrl, Alt, or Super.";

    const std::u32string points = unicode::decode(key);
    const bool hasControl = std::any_of(points.begin(), points.end(), unicode::isControlOrFormat);
    const bool allowedControl = points.size() == 1 && (points[0] == tab || points[0] == returnKey ||
                                                       points[0] == deleteKey || points[0] == backspace);
    if (hasControl && !allowedControl) return "That key cannot be used as a shortcut.";

    const bool alone = essential == Modifiers::control() || essential == Modifiers::command();
    if (alone && points.size() == 1 && reservedKeys.find(points[0]) != std::u32string::npos) {
        return "That shortcut is already used by a standard app command.";
    }
    return std::nullopt;
}

std::string AppSwitchShortcut::displayName() const {
    // The order Qt's native key text uses here: "Ctrl+Alt+Shift+Tab".
    std::string text;
    if (modifiers.contains(Modifiers::command())) text += "Super+";
    if (modifiers.contains(Modifiers::control())) text += "Ctrl+";
    if (modifiers.contains(Modifiers::option())) text += "Alt+";
    if (modifiers.contains(Modifiers::shift())) text += "Shift+";

    const std::u32string points = unicode::decode(key);
    if (!points.empty() && points[0] >= firstFunctionKey && points[0] <= lastFunctionKey) {
        return text + "F" + std::to_string(points[0] - (firstFunctionKey - 1));
    }
    if (points.size() == 1) {
        for (const auto& [code, shown] : namedKeys) {
            if (points[0] == code) return text + shown;
        }
    }
    return text + unicode::upper(key);
}

void to_json(nlohmann::json& json, Modifiers modifiers) { json = modifiers.rawValue; }

void from_json(const nlohmann::json& json, Modifiers& modifiers) {
    if (!json.is_number_integer()) throw nlohmann::json::type_error::create(302, "modifiers must be an integer", &json);
    const auto value = json.get<long long>();
    // Anything out of range stays out of range (and so fails validation) without overflowing.
    modifiers.rawValue = static_cast<int>(std::clamp<long long>(value, -1, 1 << 16));
}

void to_json(nlohmann::json& json, const AppSwitchShortcut& shortcut) {
    json = nlohmann::json{{"key", shortcut.key}, {"modifiers", shortcut.modifiers}};
}

void from_json(const nlohmann::json& json, AppSwitchShortcut& shortcut) {
    shortcut = AppSwitchShortcut::stored(json.at("key").get<std::string>(), json.at("modifiers").get<Modifiers>());
}

}  // namespace perchlight
